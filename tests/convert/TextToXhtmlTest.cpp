/*
 * Checks two functions against whole expected outputs: TextToXhtml, which rewrites a text in place
 * into a CRLF-terminated XHTML page, and WrapColumn, which reports the column a hard-wrapped text
 * breaks at (0 when it is not hard-wrapped). Page wraps the in-place call so each case can compare
 * one returned string, and kTop, kMiddle and kBottom are the template pieces that surround the
 * title and the body. The cases cover line breaks, runs of blanks and tabs, markup kept or
 * escaped, entities, texts already holding a page, and hard-wrapped text. Hard-wrapped text is
 * laid out as paragraphs in a div instead of lines in a span.
 */
#include <gtest/gtest.h>

#include "convert/TextToXhtml.h"

namespace quillory {
namespace {

// Ends inside the title element, so the title goes between kTop and kMiddle.
const std::string kTop =
    "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n<html>\r\n<head>\r\n<title>";
// Opens the span used for line-by-line output; hard-wrapped text gets a div in its place.
const std::string kMiddle =
    "</title>\r\n</head>\r\n<body>\r\n<span style=\"font-family:sans-serif;font-size:small;\">\r\n";
const std::string kBottom = "</span>\r\n</body>\r\n</html>\r\n";

// Takes the text by value because TextToXhtml overwrites its first argument; the caller's string
// stays as it was.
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
              "<span style=\"font-family:sans-serif;font-size:small;\">\r\n"
              "Hello<br />\r\n"
              "World<br />\r\n"
              "</span>\r\n"
              "</body>\r\n"
              "</html>\r\n");
}

// A lone CR or LF becomes CRLF with no "<br />", so only CRLF endings show as breaks. A final line
// without an ending gets CRLF but no "<br />".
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
        // a tag with no partner is the author's text
        {"package <I> in <T>'s list\r\n", "package &lt;I&gt; in &lt;T&gt;'s list<br />\r\n"},
        {"<i>a</I> b</i>\r\n", "<i>a&lt;/I&gt; b</i><br />\r\n"},
        {"</b> x <b>y\r\n", "&lt;/b&gt; x &lt;b&gt;y<br />\r\n"},
        {"<b>1</b> <b>2</b> <b>3\r\n", "<b>1</b> <b>2</b> &lt;b&gt;3<br />\r\n"},
        {"a<br>b<hr/>c\r\n", "a<br />b<hr/>c<br />\r\n"},
        {"Tom & Jerry; &foo; &233; &#233; &#x41; &eacute;\r\n",
         "Tom &amp; Jerry; &amp;foo; &amp;233; &#233; &#x41; &eacute;<br />\r\n"},
        {"\xE9t\xE9\r\n", "\xE9t\xE9<br />\r\n"},
    };
    // Every case uses the default title "Preface" and prints the input when it fails.
    for (const auto& c : cases)
        EXPECT_EQ(Page(c.text), kTop + "Preface" + kMiddle + c.body + kBottom) << c.text;
}

// The title is escaped like body text: a bare "&" becomes "&amp;", an existing "&amp;" is kept,
// and an empty title leaves the title element empty.
TEST(TextToXhtml, Title) {
    EXPECT_EQ(Page("x\r\n", ""), kTop + kMiddle + "x<br />\r\n" + kBottom);
    EXPECT_EQ(Page("x\r\n", "Tom & Jerry &amp; Co"), kTop + "Tom &amp; Jerry &amp; Co" + kMiddle + "x<br />\r\n" + kBottom);
}

// "<html" in any letter case anywhere in the text makes it count as a page, returned byte for
// byte, even without a body or line endings.
TEST(TextToXhtml, APageIsLeftAsItIs) {
    for (const char* text : {"<html>\r\n<body>x</body>\r\n</html>\r\n", "See the <HTML> tag.\r\n\r\n  \r\n",
                             "a <Html> b & c\tx"}) {
        EXPECT_EQ(Page(text), text);
    }
    // "<?xml version" does not make a page.
    EXPECT_EQ(Page("<?xml version=\"1.0\"?>\r\n"),
              kTop + "Preface" + kMiddle + "<?xml version=\"1.0\"?><br />\r\n" + kBottom);
}

// Text and title are the same string here; the expected page shows that the title is read before
// the text is rewritten.
TEST(TextToXhtml, TitleMayBeTheText) {
    std::string text = "a & b";
    TextToXhtml(text, text);
    EXPECT_EQ(text, kTop + "a &amp; b" + kMiddle + "a &amp; b\r\n" + kBottom);
}

// Hard-wrapped texts (licences, change logs) become paragraphs that narrow screens can
// wrap; lines that are laid out keep their breaks.
TEST(TextToXhtml, HardWrappedTextBecomesParagraphs) {
    const std::string licence =
        "Permission is hereby granted, free of charge, to any person obtaining a\r\n"
        "copy of this software and associated documentation files (the\r\n"
        "\"Software\"), to deal in the Software without restriction & limits.\r\n"
        "\r\n"
        "The above copyright notice and this permission notice shall be included\r\n"
        "in all copies or substantial portions of the Software. It is provided\r\n"
        "as is:\r\n"
        "  - without warranty of any kind, express or implied, including but\r\n"
        "    not limited to the warranties of merchantability;\r\n"
        "1. Short line\r\n"
        "Signed, the authors of this library and of all the documents around it.\r\n";
    // 71 is the column this text is wrapped at. In the expected page, lines that run up to it are
    // joined into one <p>, a blank line starts the next <p>, and the short or indented lines keep
    // "<br />".
    EXPECT_EQ(WrapColumn(licence), 71u);
    const std::string page = Page(licence);
    EXPECT_EQ(page,
              kTop + "Preface</title>\r\n</head>\r\n<body>\r\n<div style=\"font-family:sans-serif;font-size:small;\">\r\n"
                     "<p>Permission is hereby granted, free of charge, to any person obtaining a\r\n"
                     "copy of this software and associated documentation files (the\r\n"
                     "\"Software\"), to deal in the Software without restriction &amp; limits.</p>\r\n"
                     "<p>The above copyright notice and this permission notice shall be included\r\n"
                     "in all copies or substantial portions of the Software. It is provided\r\n"
                     "as is:<br />\r\n"
                     "&#160; - without warranty of any kind, express or implied, including but<br />\r\n"
                     "&#160; &#160; not limited to the warranties of merchantability;<br />\r\n"
                     "1. Short line<br />\r\n"
                     "Signed, the authors of this library and of all the documents around it.</p>\r\n"
                     "</div>\r\n</body>\r\n</html>\r\n");
}

// Each text must yield column 0, and Page must then fall back to the span layout.
TEST(TextToXhtml, WhatIsNotHardWrapped) {
    const char* texts[] = {
        // Too few lines.
        "one line that is long enough to be wrapped at some column or other\r\nand another\r\n",
        // Lines of a laid-out list: short, ragged.
        "Changes\r\n- fixed a crash\r\n- new option\r\n- faster start\r\n- docs\r\n- more tests\r\n",
        // Paragraphs on one line each: wider than any column.
        "A paragraph that runs on and on for well over a hundred characters, as a word processor writes it when asked.\r\n"
        "\r\nAnother one of those, just as long, with nothing that wraps it at any column of the text at all here.\r\n"
        "\r\nAnd a third to make the count, again far beyond the hundred characters that a wrapped file would hold.\r\n"
        "\r\nA fourth.\r\n\r\nA fifth.\r\n",
    };
    for (const char* text : texts) {
        EXPECT_EQ(WrapColumn(text), 0u) << text;
        EXPECT_NE(Page(text).find("<span style"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quillory
