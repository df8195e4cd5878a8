/*
 * Tests the XML escaping helpers: content and attribute escaping keep well-formed references,
 * escape every other '&' and angle bracket, and replace characters XML forbids with U+FFFD, the
 * attribute form also escaping double quotes. Decoding undoes only the predefined entities and
 * numeric references up to 255, one level deep.
 */
#include <gtest/gtest.h>

#include "markup/XmlEscape.h"

using namespace quillory;

TEST(XmlEscape, KeepsReferencesAndEscapesTheRest) {
    struct Case {
        std::string in, content, attribute;
    };
    const Case cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry", "Tom &amp; Jerry"},
        {"Tom &amp; Jerry", "Tom &amp; Jerry", "Tom &amp; Jerry"},
        {"Jerry&#8217;s &#xE9;t&eacute;", "Jerry&#8217;s &#xE9;t&eacute;", "Jerry&#8217;s &#xE9;t&eacute;"},
        {"&#; &1a; & b; &#12a;", "&amp;#; &amp;1a; &amp; b; &amp;#12a;", "&amp;#; &amp;1a; &amp; b; &amp;#12a;"},
        {"a &amp", "a &amp;amp", "a &amp;amp"},  // no semicolon: no reference
        {"&", "&amp;", "&amp;"},
        {"<b>\"x\"</b>", "&lt;b&gt;\"x\"&lt;/b&gt;", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;"},
        {"caf\xE9", "caf\xE9", "caf\xE9"},
        // Characters XML forbids, as references or as bytes, become U+FFFD.
        {"&#0;a&#xD800;b&#99999999;c&#xFFFE;d\x01" "e\x1F", "&#65533;a&#65533;b&#65533;c&#65533;d&#65533;e&#65533;",
         "&#65533;a&#65533;b&#65533;c&#65533;d&#65533;e&#65533;"},
        {"&#9;&#x10FFFF;\t", "&#9;&#x10FFFF;\t", "&#9;&#x10FFFF;\t"},
        {"", "", ""},
    };
    // Both escapers run on each case; the expected results differ only where the input holds a
    // double quote.
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeXmlContent(c.in), c.content) << c.in;
        EXPECT_EQ(EscapeXmlAttribute(c.in), c.attribute) << c.in;
    }
}

TEST(XmlEscape, DecodesPredefinedEntitiesAndLowNumericReferences) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'"},
        {"caf&#233; caf&#xE9; caf&#XE9;", "caf\xE9 caf\xE9 caf\xE9"},
        {"&#255;&#256;", "\xFF&#256;"},  // above 255 stays a reference: that is how 8-bit text holds it
        {"&#8217;", "&#8217;"},
        {"&#0; &#; &#x; &#12a;", "&#0; &#; &#x; &#12a;"},
        {"&#99999999999999999999;", "&#99999999999999999999;"},
        {"&eacute; &AMP; &amp", "&eacute; &AMP; &amp"},
        {"&amp;amp;", "&amp;"},  // one level only
        {"a & b &", "a & b &"},
    };
    // Named entities beyond the five predefined ones, malformed references and numbers above 255
    // are left exactly as written.
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeXmlText(in), out) << in;
}

TEST(XmlEscape, EscapeThenDecodeGivesTheTextBack) {
    // Escaping for an attribute and then decoding gives each input back, its existing numeric
    // reference included.
    for (const std::string s : {"Tom & Jerry", "1 < 2 > 0", "\"quoted\" & 'single'", "caf\xE9 &#8217;"})
        EXPECT_EQ(DecodeXmlText(EscapeXmlAttribute(s)), s) << s;
}
