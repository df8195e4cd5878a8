#include <gtest/gtest.h>

#include "convert/TextToXhtml.h"

namespace quillory {
namespace {

const std::string kTop =
    "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n<html>\r\n<head>\r\n<title>";
const std::string kMiddle =
    "</title>\r\n</head>\r\n<body>\r\n<span style=\"font-family:'sans-serif';font-size:small;\">\r\n";
const std::string kBottom = "</span>\r\n</body>\r\n</html>\r\n";

std::string Page(std::string text, const std::string& title = "Preface") {
    TextToXhtml(text, title);
    return text;
}

TEST(TextToXhtml, TwoLinesMakeTheTwelveLinePage) {
    EXPECT_EQ(Page("Hello\r\nWorld\r\n"),
              "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n"
              "<html>\r\n"
              "<head>\r\n"
              "<title>Preface</title>\r\n"
              "</head>\r\n"
              "<body>\r\n"
              "<span style=\"font-family:'sans-serif';font-size:small;\">\r\n"
              "Hello<br />\r\n"
              "World<br />\r\n"
              "</span>\r\n"
              "</body>\r\n"
              "</html>\r\n");
}

TEST(TextToXhtml, Lines) {
    const struct {
        const char* text;
        const char* body;  // what stands between the template's span tags
    } cases[] = {
        {"", ""},
        {"a\r\n\r\nb\r\n", "a<br />\r\n<br />\r\nb<br />\r\n"},                  // an empty line stays
        {"   \r\n", "&#160;  <br />\r\n"},                                       // blanks only
        {"a    b\r\n", "a&#160; &#160; b<br />\r\n"},
        {"a   b\r\n", "a&#160;  b<br />\r\n"},
        {"\t x\r\n", "&#160; &#160; &#160; x<br />\r\n"},                        // tabs before pairs
        {" \t \r\n", " &#160; &#160; &#160; <br />\r\n"},
        {"a\nb\rc\r\n", "a\r\nb\r\nc<br />\r\n"},                                // lone breaks
        {"a\r\r\nb", "a\r\n<br />\r\nb\r\n"},
        {"last line", "last line\r\n"},
        {"<b>bold</b> &amp; &lt;x&gt;\r\n", "<b>bold</b> &amp; &lt;x&gt;<br />\r\n"},  // markup stays markup
        {"Tom & Jerry; &foo; &233; &#233; &#x41; &eacute;\r\n",
         "Tom &amp; Jerry; &amp;foo; &amp;233; &#233; &#x41; &eacute;<br />\r\n"},
        {"\xE9t\xE9\r\n", "\xE9t\xE9<br />\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page(c.text), kTop + "Preface" + kMiddle + c.body + kBottom) << c.text;
}

TEST(TextToXhtml, Title) {
    EXPECT_EQ(Page("x\r\n", ""), kTop + kMiddle + "x<br />\r\n" + kBottom);
    EXPECT_EQ(Page("x\r\n", "Tom & Jerry &amp; Co"), kTop + "Tom &amp; Jerry &amp; Co" + kMiddle + "x<br />\r\n" + kBottom);
}

TEST(TextToXhtml, APageIsLeftAsItIs) {
    for (const char* text : {"<html>\r\n<body>x</body>\r\n</html>\r\n", "See the <HTML> tag.\r\n\r\n  \r\n",
                             "a <Html> b & c\tx"}) {
        EXPECT_EQ(Page(text), text);
    }
    // "<?xml version" does not make a page.
    EXPECT_EQ(Page("<?xml version=\"1.0\"?>\r\n"),
              kTop + "Preface" + kMiddle + "<?xml version=\"1.0\"?><br />\r\n" + kBottom);
}

TEST(TextToXhtml, TitleMayBeTheText) {
    std::string text = "a & b";
    TextToXhtml(text, text);
    EXPECT_EQ(text, kTop + "a &amp; b" + kMiddle + "a &amp; b\r\n" + kBottom);
}

}  // namespace
}  // namespace quillory
