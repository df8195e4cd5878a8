#include "convert/TextToXhtml.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/PageText.h"
#include "markup/RuleTables.h"
#include "platform/LargeMemory.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

// Which typed tags of the document may stay markup. A start tag needs its end tag, in
// the same letter case, further on, and an end tag a start tag kept before it: in
// "package <I> is interested" the "<I>" is the author's text, and taken as markup it
// would leave the page unclosed and its word unread.
class TypedTags {
public:
    explicit TypedTags(const std::string& text) : text_(text) {}

    // Whether the tag text[at, at + length) is kept as markup; counts it when it is.
    bool Keep(std::size_t at, std::size_t length) {
        const std::string_view tag = std::string_view(text_).substr(at, length);
        const bool endTag = tag.size() > 1 && tag[1] == '/';
        std::size_t nameEnd = endTag ? 2 : 1;
        while (nameEnd < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[nameEnd])) || tag[nameEnd] == '-'))
            ++nameEnd;
        const std::string name(tag.substr(endTag ? 2 : 1, nameEnd - (endTag ? 2 : 1)));
        // Comments, declarations, empty elements and self-closed tags close themselves.
        if (name.empty() || IsEmptyElement(name) || (!endTag && tag.size() >= 2 && tag[tag.size() - 2] == '/'))
            return true;
        int& open = open_[name];
        if (endTag) {
            if (open == 0) return false;
            --open;
            return true;
        }
        std::size_t& close = nextClose_.try_emplace(name, 0).first->second;
        if (close != std::string::npos && close < at + length) close = FindEndTag(name, at + length);
        if (close == std::string::npos) return false;
        ++open;
        return true;
    }

private:
    // The first "</name" followed by ">" or a blank at or after `from`.
    std::size_t FindEndTag(const std::string& name, std::size_t from) const {
        const std::string end = "</" + name;
        for (std::size_t at = text_.find(end, from); at != std::string::npos; at = text_.find(end, at + 1)) {
            const std::size_t after = at + end.size();
            if (after < text_.size() && (text_[after] == '>' || text_[after] == ' ' || text_[after] == '\t')) return at;
        }
        return std::string::npos;
    }

    const std::string& text_;
    std::unordered_map<std::string, std::size_t> nextClose_;  // a position no later tag looks before
    std::unordered_map<std::string, int> open_;
};

// Appends text[from, to) (no line breaks inside) as page text: tabs and blank pairs as
// no-break spaces, a loose "&" as "&amp;", a typed tag of a known element as markup
// where `tags` keeps it, any other "<" and ">" as references.
void AppendText(std::string& page, const std::string& text, std::size_t from, std::size_t to, TypedTags& tags) {
    std::size_t i = from;
    while (i < to) {
        const char c = text[i];
        if (c == '\t') {
            page += "&#160; &#160; &#160;";
            ++i;
        } else if (c == ' ') {
            std::size_t run = 0;
            while (i < to && text[i] == ' ') {
                ++run;
                ++i;
            }
            for (std::size_t k = 0; k < run / 2; ++k) page += "&#160; ";
            if (run % 2) page += ' ';
        } else if (c == '&') {
            const std::size_t ref = ReferenceLengthAt(text, i);
            if (ref > 0 && i + ref <= to) {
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
            if (tag > 0 && i + tag <= to && tags.Keep(i, tag)) {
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
            while (j < to && text[j] != '\t' && text[j] != ' ' && text[j] != '&' && text[j] != '<' && text[j] != '>') ++j;
            page.append(text, i, j - i);
            i = j;
        }
    }
}

struct Line {
    std::size_t from, to;  // the line without its CR LF
    std::size_t length;    // without trailing blanks
    bool blank;
};

// The text's lines: each ended by CR LF; a lone CR or LF stays inside its line.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        std::size_t to = end;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
        bool blank = true;
        for (std::size_t k = from; k < to && blank; ++k) blank = static_cast<unsigned char>(text[k]) <= 32;
        lines.push_back({from, end, to - from, blank});
        from = end + 2;
    }
    return lines;
}

bool IsIndented(const std::string& text, const Line& line) {
    return line.to > line.from && (text[line.from] == ' ' || text[line.from] == '\t');
}

// Does the line begin a list item ("- x", "* x", "+ x", "1. x", "2) x", "a) x")?
bool StartsListItem(const std::string& text, const Line& line) {
    std::size_t i = line.from;
    while (i < line.to && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i + 1 < line.to && (text[i] == '-' || text[i] == '*' || text[i] == '+') && text[i + 1] == ' ') return true;
    std::size_t j = i;
    while (j < line.to && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i && j < line.to && std::isalpha(static_cast<unsigned char>(text[j])) && j + 1 < line.to && text[j + 1] == ')')
        ++j;
    return j > i && j - i <= 3 && j + 1 < line.to && (text[j] == '.' || text[j] == ')') && text[j + 1] == ' ';
}

}  // namespace

std::size_t WrapColumn(const std::string& text) {
    const std::vector<Line> lines = SplitLines(text);
    std::vector<std::size_t> lengths;
    for (const Line& line : lines)
        if (!line.blank) lengths.push_back(line.length);
    if (lengths.size() < 5) return 0;
    std::vector<std::size_t> sorted = lengths;
    std::sort(sorted.begin(), sorted.end());
    // The column most lines reach: the length nine lines in ten stay within.
    const std::size_t column = sorted[(sorted.size() * 9) / 10];
    if (column < 40 || column > 100) return 0;
    // Most lines that run on into the next one end near that column.
    std::size_t inner = 0, near = 0;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k].blank || lines[k + 1].blank) continue;
        ++inner;
        if (lines[k].length * 4 >= column * 3 && lines[k].length <= column + 5) ++near;
    }
    return inner >= 3 && near * 5 >= inner * 3 ? column : 0;
}

void TextToXhtml(std::string& text, const std::string& title) {
    if (FindText("<html>", text, 1, Match::IgnoringCase) > 0) return;  // already a page

    static const char kHead[] =
        "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n<html>\r\n<head>\r\n<title>";
    static const char kBodyStart[] =
        "</title>\r\n</head>\r\n<body>\r\n"
        "<span style=\"font-family:sans-serif;font-size:small;\">\r\n";
    static const char kBodyEnd[] = "\r\n</span>\r\n</body>\r\n</html>\r\n";
    static const char kWrappedStart[] =
        "</title>\r\n</head>\r\n<body>\r\n"
        "<div style=\"font-family:sans-serif;font-size:small;\">\r\n";
    static const char kWrappedEnd[] = "\r\n</div>\r\n</body>\r\n</html>\r\n";

    const std::string pageTitle = EscapeTitleText(title);
    const std::size_t column = WrapColumn(text);
    std::string page;
    ReserveLargeText(page, sizeof kHead + pageTitle.size() + sizeof kBodyStart + text.size() + text.size() / 4 +
                               sizeof kBodyEnd);
    page += kHead;
    page += pageTitle;

    if (column > 0) {
        // Hard-wrapped: each block of lines between blank lines is a paragraph, its lines
        // joined with a blank; a line that is laid out (indented, a list item, or much
        // shorter than the column) keeps its line break.
        page += kWrappedStart;
        const std::vector<Line> lines = SplitLines(text);
        TypedTags tags(text);
        bool open = false;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Line& line = lines[k];
            if (line.blank) {
                if (open) page += "</p>\r\n";
                open = false;
                continue;
            }
            if (!open) {
                page += "<p>";
                open = true;
            } else {
                const Line& before = lines[k - 1];
                const bool joined = before.length * 5 >= column * 3 && !IsIndented(text, line) &&
                                    !StartsListItem(text, line);
                page += joined ? "\r\n" : "<br />\r\n";
            }
            AppendText(page, text, line.from, line.from + line.length, tags);
        }
        if (open) page += "</p>";
        page += kWrappedEnd;
    } else {
        // One pass does the line breaks, the tabs, the blank pairs and the loose
        // ampersands.
        page += kBodyStart;
        TypedTags tags(text);
        for (const Line& line : SplitLines(text)) {
            AppendText(page, text, line.from, line.to, tags);
            if (line.to < text.size()) page += "<br />\r\n";
        }
        page += kBodyEnd;
    }
    FinishLines(page, 0, false);
    text.swap(page);
}

}  // namespace quillory
