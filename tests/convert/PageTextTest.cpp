#include <gtest/gtest.h>

#include "convert/PageText.h"
#include "text/TextUtils.h"

namespace quillory {
namespace {

// Finishing the lines of a page in place must give exactly what the primitives give.
const std::string kPages[] = {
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
        " \r\n \ta",
        "a \r \r\n b \n",
        std::string("a\r\0\r\nb\0\r\n\0", 9),
        "Word ",
        "Word one two  three four five six seven eight nine ten  \r\n",
};

TEST(FinishLines, SameAsThePrimitives) {
    for (const std::string& text : kPages) {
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

// Finishing while writing gives what finishing afterwards gives, however the text is cut
// into pieces; text put before the last line breaks lands where an insertion before them
// would have put it.
TEST(LineFinisher, SameAsFinishingAfterwards) {
    for (const std::string& text : kPages) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
            for (const bool closing : {false, true}) {
                std::string expected = "head  \r\n" + text;
                if (closing) {
                    std::size_t tail = expected.size();
                    while (tail > 8 && (expected[tail - 1] == '\r' || expected[tail - 1] == '\n')) --tail;
                    expected.insert(tail, "</p>");
                }
                FinishLines(expected, 8, true);

                std::string page = "head  \r\n";
                PageBuffer buffer(page);
                LineFinisher finisher(buffer);
                for (std::size_t at = 0; at < text.size(); at += piece)
                    finisher.Append(std::string_view(text).substr(at, piece));
                if (closing) finisher.PutBeforeLastBreaks("</p>");
                finisher.Finish();
                EXPECT_EQ(page, expected) << testing::PrintToString(text) << " in pieces of " << piece
                                          << (closing ? ", closed" : "");
            }
        }
    }
}

// Written into the memory its text is read from, behind the place it is read at, the page
// comes out the same however little room lies between them: where it would catch up with
// the text, it moves to memory of its own.
TEST(LineFinisher, SameInTheMemoryItsTextIsReadFrom) {
    const std::string head = "head  \r\n";
    for (const std::string& text : kPages) {
        std::string expected = head + text;
        FinishLines(expected, head.size(), true);
        for (std::size_t room = head.size(); room < head.size() + 6; ++room) {
            for (const std::size_t length : {std::size_t{3}, std::size_t{1000}}) {
                std::string memory(room, '#');
                memory += text;
                PageBuffer buffer(memory, 0, room);
                buffer.Append(head.data(), head.size());
                LineFinisher finisher(buffer);
                for (std::size_t at = room; at < memory.size(); at += length) {
                    const std::string_view piece = std::string_view(memory).substr(at, length);
                    finisher.Reading(piece.data());
                    finisher.Append(piece);
                }
                finisher.Finish();
                std::string page;
                buffer.Take(page);
                EXPECT_EQ(page, expected) << testing::PrintToString(text) << " with room " << room - head.size()
                                          << " in pieces of " << length;
            }
        }
    }
}

}  // namespace
}  // namespace quillory
