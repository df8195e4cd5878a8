#include "convert/TextToXhtml.h"

#include <cctype>

#include "convert/PageText.h"
#include "markup/RuleTables.h"
#include "text/TextUtils.h"

namespace quillory {

void TextToXhtml(std::string& text, const std::string& title) {
    if (FindText("<html>", text, 1, 0) > 0) return;  // already a page

    static const char kHead[] =
        "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n<html>\r\n<head>\r\n<title>";
    static const char kBodyStart[] =
        "</title>\r\n</head>\r\n<body>\r\n"
        "<span style=\"font-family:'sans-serif';font-size:small;\">\r\n";
    static const char kBodyEnd[] = "\r\n</span>\r\n</body>\r\n</html>\r\n";

    const std::string pageTitle = EscapeTitleText(title);
    std::string page;
    page.reserve(sizeof kHead + pageTitle.size() + sizeof kBodyStart + text.size() +
                 text.size() / 4 + sizeof kBodyEnd);
    page += kHead;
    page += pageTitle;
    page += kBodyStart;

    // One pass does the line breaks, the tabs, the blank pairs and the loose ampersands.
    // The replacements never produce a pair of blanks, so pairing the blanks of the text
    // itself gives the same result as pairing them after the other replacements.
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            page += "<br />\r\n";
            i += 2;
        } else if (c == '\t') {
            page += "&#160; &#160; &#160;";
            ++i;
        } else if (c == ' ') {
            std::size_t run = 0;
            while (i < n && text[i] == ' ') {
                ++run;
                ++i;
            }
            for (std::size_t k = 0; k < run / 2; ++k) page += "&#160; ";
            if (run % 2) page += ' ';
        } else if (c == '&') {
            const std::size_t ref = ReferenceLengthAt(text, i);
            if (ref > 0) {
                page.append(text, i, ref);
                i += ref;
            } else {
                page += "&amp;";
                ++i;
            }
        } else if (c == '<') {
            // A tag the author typed (of an element the conversion knows) stays markup as
            // written; any other "<" is text: "<https://fsf.org/>", "<year>".
            const std::size_t tag = KnownTagLengthAt(text, i);
            if (tag > 0) {
                std::string typed = EscapeLooseAmpersands(std::string_view(text).substr(i, tag));
                // "<br>" is closed as the page's XHTML wants: "<br />".
                std::size_t nameEnd = 1;
                while (nameEnd < typed.size() && std::isalnum(static_cast<unsigned char>(typed[nameEnd]))) ++nameEnd;
                if (IsEmptyElement(std::string_view(typed).substr(1, nameEnd - 1)) && typed.size() >= 2 &&
                    typed[typed.size() - 2] != '/')
                    typed.insert(typed.size() - 1, typed[typed.size() - 2] == ' ' ? "/" : " /");
                page += typed;
                i += tag;
            } else {
                page += "&lt;";
                ++i;
            }
        } else if (c == '>') {
            page += "&gt;";  // closes no tag: the tags above took their own ">"
            ++i;
        } else {
            std::size_t j = i + 1;
            while (j < n && text[j] != '\r' && text[j] != '\t' && text[j] != ' ' && text[j] != '&' && text[j] != '<' &&
                   text[j] != '>')
                ++j;
            page.append(text, i, j - i);
            i = j;
        }
    }

    page += kBodyEnd;
    FinishLines(page, 0, false);
    text.swap(page);
}

}  // namespace quillory
