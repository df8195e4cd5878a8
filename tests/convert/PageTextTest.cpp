#include <gtest/gtest.h>

#include "convert/PageText.h"
#include "text/TextUtils.h"

namespace quillory {
namespace {

// Finishing the lines of a page in place must give exactly what the primitives give.
TEST(FinishLines, SameAsThePrimitives) {
    const std::string cases[] = {
        "",
        "   ",
        "a",
        "  a   b  ",
        "a  \r\n  b\r\n\r\n   \r\nc",
        "\t a \t  b\r\n",
        "\r\n\r\n  x  \r\n\r\n",
        "x\ny\rz\r\r\n\n",
        "a\r\n \x01\t \r\nb",
        std::string("ab  c\0  d\r\ne", 13),
        std::string("\0abc", 4),
        std::string("abc\0", 4),
        std::string("a \r\n\0 b", 7),
        std::string("a\r\0\nb", 5),
        "line one  \r\n  line  two\r\n",
        "&#160;  <br />\r\n \r\n",
    };
    for (const std::string& text : cases) {
        for (const bool collapse : {true, false}) {
            std::string expected = text;
            std::erase(expected, '\0');  // a NUL is dropped before anything else
            if (collapse) CollapseSpaces(expected);
            RemoveBlankLines(expected);
            std::string page = "head  \r\n" + text;
            FinishLines(page, 8, collapse);
            EXPECT_EQ(page, "head  \r\n" + expected) << testing::PrintToString(text) << " collapse " << collapse;
        }
    }
}

}  // namespace
}  // namespace quillory
