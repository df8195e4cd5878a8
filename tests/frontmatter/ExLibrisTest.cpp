/*
 * Tests of the Ex Libris page: WriteExLibrisPage writes it into the work folder, and
 * AddsExLibrisPage and ExLibrisPageText decide whether it is added and which lines it holds.
 * PageLines reads the written file back as numbered lines, so the tests can pin each line of
 * markup by its index. The picture cell depends only on whether the picture file exists in the
 * work folder.
 */
#include <gtest/gtest.h>

#include "book/Config.h"
#include "book/Globals.h"
#include "frontmatter/ExLibrisPage.h"
#include "support/TempDir.h"
#include "text/Encodings.h"
#include "text/StringList.h"

using namespace quillory;
using quillory::test::TempDir;

namespace {

StringList PageLines(const std::string& workFolder) {
    // A missing UTF-8 byte-order mark fails the test here, but the rest is still split into lines,
    // so the other checks still report.
    const std::string bytes = TempDir::read(workFolder + "Ex Libris.xhtml");
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    StringList l;
    l.SetText(Utf8ToAnsi(bytes.substr(3)));
    return l;
}

}  // namespace

TEST(WriteExLibrisPage, PictureCellFollowsThePictureFile) {
    TempDir work;
    Globals g;
    g.WorkFolder = work.path();
    g.ExLibrisDate = "2025";
    g.ExLibrisName = "Ann & Bob <b>Caf\xE9</b>";
    g.ExLibrisCaption = "From the library of";
    g.ExLibrisLocation = "<city> & <country>";  // no tags: the words stay

    WriteExLibrisPage(g);
    const StringList without = PageLines(work.path());
    ASSERT_EQ(without.Count(), 36u);
    EXPECT_EQ(without[8], "  <tr>");
    EXPECT_EQ(without[9], "    <td align=\"left\">&#160;</td>");
    EXPECT_EQ(without[13], "      <em>From the library of</em><br />");
    EXPECT_EQ(without[15], "      <strong>Ann &amp; Bob <b>Caf\xE9</b></strong><br />");
    EXPECT_EQ(without[17], "      <strong>&lt;city&gt; &amp; &lt;country&gt;</strong><br />");
    EXPECT_EQ(without[19], "      <strong>2025</strong><br />");
    EXPECT_EQ(without[29], "Created with the &#160;<a");
    EXPECT_EQ(without[30], std::string("href=\"") + ProductPageAddress + "\">");
    EXPECT_NE(std::string(ProductPageAddress).find("?software=Quillory"), std::string::npos);

    // Only the file's presence counts: "jpeg" is no picture, yet the cell gets an img of fixed 157
    // x 306 over two lines, so 36 lines become 37.
    work.write("Ex Libris Image.jpg", "jpeg");
    WriteExLibrisPage(g);
    const StringList with = PageLines(work.path());
    ASSERT_EQ(with.Count(), 37u);
    EXPECT_EQ(with[9], "    <td align=\"left\"><img src=\"Ex Libris Image.jpg\" border=\"0\"");
    EXPECT_EQ(with[10], "    hspace=\"4\" height=\"306\" width=\"157\" alt=\"Ex Libris picture\" /></td>");
    EXPECT_EQ(with[11], "    <td align=\"center\">");
    EXPECT_EQ(with[36], "</html>");
}

TEST(WriteExLibrisPage, PlaceholdersAreLeftOut) {
    // The page only for a name of the user's own; a location still its placeholder is
    // left out with the blank line after it.
    const struct {
        bool personalize;
        const char* name;
        const char* location;
        // Whether AddsExLibrisPage says the page is added, and whether the location line and its
        // following blank line are kept (36 lines, else 34).
        bool page;
        bool locationLine;
    } cases[] = {
        {true, "enter your name here", "Leeds", false, true},
        {true, "  enter your name here ", "Leeds", false, true},
        {false, "Ann Reader", "Leeds", false, true},
        {true, "Ann Reader", "City, State/Province  Country", true, false},
        {true, "Ann Reader", "Leeds", true, true},
    };
    for (const auto& c : cases) {
        Globals g;
        EXPECT_EQ(g.ExLibrisName, kExLibrisNamePlaceholder);
        EXPECT_EQ(g.ExLibrisLocation, kExLibrisLocationPlaceholder);
        g.PersonalizeEbook = c.personalize;
        g.ExLibrisName = c.name;
        g.ExLibrisLocation = c.location;
        EXPECT_EQ(AddsExLibrisPage(g), c.page) << c.name;
        StringList page;
        page.SetText(ExLibrisPageText(g));
        EXPECT_EQ(page.Count(), c.locationLine ? 36u : 34u) << c.location;
        // The location placeholder never reaches the text, whether the page is added or not.
        EXPECT_EQ(page.Text().find("City, State"), std::string::npos);
    }
}
