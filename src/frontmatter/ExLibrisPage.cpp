/*
 * Decides whether a personalised e-book gets an Ex Libris bookplate page, then builds that page's
 * XHTML and writes it into the work folder. AddsExLibrisPage requires the personalising switch and
 * a name that differs from its placeholder. ExLibrisPageText collects lines in a StringList, joins
 * them with Text() and leaves out a location still holding its placeholder. WriteExLibrisPage
 * converts the result to UTF-8 and saves it. The picture cell reflects whether the picture file is
 * in the work folder when the text is built.
 */
#include "frontmatter/ExLibrisPage.h"

#include "book/Config.h"
#include "markup/RuleTables.h"
#include "frontmatter/CoverImages.h"
#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

bool AddsExLibrisPage(const Globals& globals) {
    // The name is trimmed first, so the placeholder surrounded by stray spaces still counts as
    // unchanged. The comparison is exact and case-sensitive: "Enter your name here" does add a
    // page.
    return globals.PersonalizeEbook && Trim(globals.ExLibrisName) != kExLibrisNamePlaceholder;
}

std::string ExLibrisPageText(const Globals& globals) {
    StringList page;
    page.Add("<!DOCTYPE html SYSTEM \"oeb101.dtd\">");
    page.Add("<html>");
    page.Add("<head>");
    page.Add("<title>Ex Libris</title>");
    page.Add("</head>");
    page.Add("<body>");
    page.Add("<div style=\"text-align:center\">");
    page.Add("<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">");
    page.Add("  <tr>");
    if (FileExists(globals.WorkFolder + kExLibrisPicture.FileName)) {
        page.Add("    <td align=\"left\"><img src=\"Ex Libris Image.jpg\" border=\"0\"");
        // The alternative text is a fixed constant, inserted without escaping.
        page.Add("    hspace=\"4\" height=\"306\" width=\"157\" alt=\"" + std::string(kExLibrisPictureText) + "\" /></td>");
    } else {
        page.Add("    <td align=\"left\">&#160;</td>");
    }
    page.Add("    <td align=\"center\">");
    page.Add("      <span style=\"font-size:medium;font-family:sans-serif;\">");
    page.Add("      <br />");
    page.Add("      <em>" + EscapeLooseMarkup(globals.ExLibrisCaption) + "</em><br />");
    page.Add("      <br />");
    page.Add("      <strong>" + EscapeLooseMarkup(globals.ExLibrisName) + "</strong><br />");
    page.Add("      <br />");
    // The location and the blank line after it are skipped together, so an untouched location
    // leaves no extra gap between the name and the date.
    if (Trim(globals.ExLibrisLocation) != kExLibrisLocationPlaceholder) {
        page.Add("      <strong>" + EscapeLooseMarkup(globals.ExLibrisLocation) + "</strong><br />");
        page.Add("      <br />");
    }
    page.Add("      <strong>" + EscapeLooseMarkup(globals.ExLibrisDate) + "</strong><br />");
    page.Add("      <br />");
    page.Add("      <br />");
    page.Add("      <br />");
    page.Add("      </span></td>");
    page.Add("  </tr>");
    page.Add("</table>");
    page.Add("<span style=\"font-size:x-small;font-family:sans-serif;\">");
    page.Add("<br />");
    page.Add("<br />");
    page.Add("Created with the &#160;<a");
    page.Add(std::string("href=\"") + ProductPageAddress + "\">");
    page.Add("Quillory</a>.<br />");
    page.Add("The easy way for anyone to create Reader ebooks <sup>TM</sup>.</span>");
    page.Add("</div>");
    page.Add("</body>");
    page.Add("</html>");
    return page.Text();
}

void WriteExLibrisPage(const Globals& globals) {
    WriteUtf8File(globals.WorkFolder + "Ex Libris.xhtml", AnsiToUtf8(ExLibrisPageText(globals)));
}

}  // namespace quillory
