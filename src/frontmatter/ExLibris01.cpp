/*
 * Builds the Ex Libris bookplate page as XHTML text and writes it into the work folder.
 * ExLibrisPageText wraps fixed markup around the four personalisation texts from Globals. It also
 * adds a picture cell whose content depends on whether the picture file is already in the work
 * folder, so that file must be put there before the page is built. WriteExLibrisPage converts the
 * 8-bit text to UTF-8 and saves it.
 */
#include "frontmatter/ExLibris01.h"

#include "app/Config.h"
#include "convert/RuleTables.h"
#include "frontmatter/CoverImages.h"
#include "platform/FileSystem.h"
#include "text/Encodings.h"

namespace quillory {

std::string ExLibrisPageText(const Globals& globals) {
    std::string t;
    // Every line, the last included, gets its CR LF. The lambda captures t by reference, so all
    // lines build up in the one string that is returned.
    const auto line = [&t](const std::string& s) {
        t += s;
        t += "\r\n";
    };
    line("<!DOCTYPE html SYSTEM \"oeb101.dtd\">");
    line("<html>");
    line("<head>");
    line("<title>Ex Libris</title>");
    line("</head>");
    line("<body>");
    line("<div style=\"text-align:center\">");
    line("<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">");
    line("  <tr>");
    // When the picture file is absent, a cell holding only a non-breaking space keeps the table at
    // two columns, so the texts still sit in the centred right-hand cell.
    if (FileExists(globals.WorkFolder + kExLibrisPicture.FileName)) {
        line("    <td align=\"left\"><img src=\"Ex Libris Image.jpg\" border=\"0\"");
        line("    hspace=\"4\" height=\"306\" width=\"157\" /></td>");
    } else {
        line("    <td align=\"left\">&#160;</td>");
    }
    line("    <td align=\"center\">");
    line("      <span style=\"font-size:medium;font-family:'sans-serif';\">");
    line("      <br />");
    // All four texts are written even when empty, which leaves an empty em or strong element
    // followed by its breaks.
    line("      <em>" + EscapeLooseAmpersands(globals.ExLibrisCaption) + "</em><br />");
    line("      <br />");
    line("      <strong>" + EscapeLooseAmpersands(globals.ExLibrisName) + "</strong><br />");
    line("      <br />");
    line("      <strong>" + EscapeLooseAmpersands(globals.ExLibrisLocation) + "</strong><br />");
    line("      <br />");
    line("      <strong>" + EscapeLooseAmpersands(globals.ExLibrisDate) + "</strong><br />");
    line("      <br />");
    line("      <br />");
    line("      <br />");
    line("      </span></td>");
    line("  </tr>");
    line("</table>");
    line("<span style=\"font-size:x-small;font-family:'sans-serif';\">");
    line("<br />");
    line("<br />");
    line("Created with the &#160;<a");
    line(std::string("href=\"") + ProductPageAddress + "\">");
    line("Quillory</a>.<br />");
    line("The easy way for anyone to create Reader ebooks <sup>TM</sup>.</span>");
    line("</div>");
    line("</body>");
    line("</html>");
    return t;
}

void WriteExLibrisPage(const Globals& globals) {
    WriteUtf8File(globals.WorkFolder + "Ex Libris.xhtml", AnsiToUtf8(ExLibrisPageText(globals)));
}

}  // namespace quillory
