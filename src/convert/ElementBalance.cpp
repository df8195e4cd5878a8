#include "convert/ElementBalance.h"

#include <string_view>
#include <vector>

#include "text/TextUtils.h"

namespace quillory {

namespace {

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsNameChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const std::string_view n : names)
        if (name == n) return true;
    return false;
}

bool IsEmptyElementName(std::string_view name) {
    return IsOneOf(name, {"area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex", "link",
                          "meta", "param", "wbr"});
}

// Does a start tag of `opening` end the element `open` that HTML leaves open?
bool EndsOpenElement(std::string_view opening, std::string_view open) {
    if (open == "p")
        return IsOneOf(opening, {"address", "blockquote", "center", "dd", "dir", "div", "dl", "dt", "fieldset",
                                 "form", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li", "listing", "menu", "ol",
                                 "p", "pre", "table", "td", "th", "tr", "ul", "xmp"});
    if (open == "li") return opening == "li";
    if (open == "dt" || open == "dd") return opening == "dt" || opening == "dd";
    if (open == "td" || open == "th") return opening == "td" || opening == "th" || opening == "tr";
    if (open == "tr") return opening == "tr";
    if (open == "option") return opening == "option";
    if (open == "head") return opening == "body";
    return false;
}

std::size_t FindFolded(const std::string& text, const char* needle, std::size_t from) {
    const int at = FindText(needle, text, static_cast<int>(from) + 1, Match::IgnoringCase);
    return at > 0 ? static_cast<std::size_t>(at - 1) : std::string::npos;
}

// One attribute of a start tag, as views into the tag.
struct Attribute {
    std::string_view name, value;
};

// The attributes of a start tag (the text between its name and its ">" or "/>") written
// as XML wants them: names in lower case, every value in double quotes, a name without value given its own
// name as value, a repeated name left out. Answers false when they are fine as written.
bool RewriteAttributes(std::string_view text, std::string& out, std::vector<Attribute>& attributes) {
    attributes.clear();
    bool changed = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t b = i;
        while (i < n && !IsBlank(text[i]) && text[i] != '=') ++i;
        Attribute a{text.substr(b, i - b), {}};
        std::size_t j = i;
        while (j < n && IsBlank(text[j])) ++j;
        if (j < n && text[j] == '=') {
            ++j;
            while (j < n && IsBlank(text[j])) ++j;
            if (j < n && (text[j] == '"' || text[j] == '\'')) {
                const char quote = text[j];
                const std::size_t close = text.find(quote, j + 1);
                const std::size_t end = close == std::string_view::npos ? n : close;
                a.value = text.substr(j + 1, end - j - 1);
                if (quote != '"' || close == std::string_view::npos) changed = true;
                i = close == std::string_view::npos ? n : close + 1;
            } else {
                std::size_t e = j;
                while (e < n && !IsBlank(text[e])) ++e;
                a.value = text.substr(j, e - j);
                changed = true;
                i = e;
            }
        } else {
            a.value = a.name;
            changed = true;
        }
        bool valid = !a.name.empty() && IsLetter(a.name[0]);
        for (char c : a.name) valid = valid && IsNameChar(c);
        if (!valid) {
            changed = true;
            continue;
        }
        bool repeated = false;
        for (const Attribute& other : attributes) repeated = repeated || other.name == a.name;
        if (repeated) {
            changed = true;
            continue;
        }
        attributes.push_back(std::move(a));
    }
    if (!changed) return false;
    out.clear();
    for (const Attribute& a : attributes) {
        out += ' ';
        for (char c : a.name) out += Lower(c);
        out += "=\"";
        for (char c : a.value) {
            if (c == '"') out += "&#34;";
            else if (c == '<') out += "&#60;";
            else out += c;
        }
        out += '"';
    }
    return true;
}

}  // namespace

void BalanceElements(std::string& page, std::size_t from) {
    std::string scratch;
    BalanceElements(page, from, scratch);
}

void BalanceElements(std::string& page, std::size_t from, std::string& scratch) {
    if (from >= page.size()) return;
    std::string& out = scratch;
    out.clear();
    out.reserve(page.size() + page.size() / 16 + 64);
    out.append(page, 0, from);
    std::vector<std::string> open;
    std::vector<Attribute> attributeList;  // reused from tag to tag
    const auto closeTop = [&] {
        out += "</";
        out += open.back();
        out += '>';
        open.pop_back();
    };

    const std::size_t n = page.size();
    // The first ">" at or after a position. The positions asked for only grow, so the last
    // answer serves while it lies ahead: a page of "<" without ">" costs one search, not
    // one per "<".
    std::size_t knownGt = 0;
    bool gtKnown = false;
    const auto nextGt = [&](std::size_t at) {
        if (!gtKnown || (knownGt != std::string::npos && knownGt < at)) {
            knownGt = page.find('>', at);
            gtKnown = true;
        }
        return knownGt;
    };
    std::size_t i = from;
    while (i < n) {
        const std::size_t lt = page.find('<', i);
        if (lt == std::string::npos) {
            out.append(page, i, n - i);
            break;
        }
        out.append(page, i, lt - i);
        i = lt;
        const char next = lt + 1 < n ? page[lt + 1] : '\0';

        if (next == '!') {
            if (page.compare(lt, 4, "<!--") == 0) {
                // A comment goes whole; one that never ends goes to the next ">".
                const std::size_t close = page.find("-->", lt + 4);
                const std::size_t gt = close == std::string::npos ? nextGt(lt) : std::string::npos;
                i = close != std::string::npos ? close + 3 : (gt == std::string::npos ? n : gt + 1);
                continue;
            }
            if (page.compare(lt, 9, "<![CDATA[") == 0) {
                const std::size_t end = page.find("]]>", lt + 9);
                if (end != std::string::npos) {
                    out.append(page, lt, end + 3 - lt);
                    i = end + 3;
                    continue;
                }
            }
            // A declaration (a second DOCTYPE) has no place inside the page.
            const std::size_t gt = nextGt(lt);
            if (gt == std::string::npos) {
                out += "&lt;";
                ++i;
            } else {
                i = gt + 1;
            }
            continue;
        }
        if (next == '?') {
            const std::size_t gt = nextGt(lt);
            if (gt == std::string::npos) {
                out += "&lt;";
                ++i;
                continue;
            }
            // A processing instruction stays, an XML declaration inside the page goes.
            if (!(page.compare(lt, 5, "<?xml") == 0 && lt + 5 < n && IsBlank(page[lt + 5])))
                out.append(page, lt, gt + 1 - lt);
            i = gt + 1;
            continue;
        }

        const bool endTag = next == '/';
        const std::size_t nameAt = lt + (endTag ? 2 : 1);
        const std::size_t gt = nextGt(lt);
        if (nameAt >= n || !IsLetter(page[nameAt]) || gt == std::string::npos) {
            out += "&lt;";  // a "<" that starts no tag is a character of the text
            ++i;
            continue;
        }
        std::size_t nameEnd = nameAt;
        while (nameEnd < gt && IsNameChar(page[nameEnd])) ++nameEnd;
        std::string name = page.substr(nameAt, nameEnd - nameAt);
        for (char& c : name) c = Lower(c);
        i = gt + 1;

        if (endTag) {
            std::size_t k = open.size();
            while (k > 0 && open[k - 1] != name) --k;
            if (k == 0) continue;  // nothing of that name is open
            while (open.size() > k) closeTop();
            closeTop();
            continue;
        }

        const bool selfClosed = page[gt - 1] == '/' && gt - 1 >= nameEnd;
        const std::size_t attributesEnd = selfClosed ? gt - 1 : gt;
        while (!open.empty() && EndsOpenElement(name, open.back())) closeTop();
        const std::string_view attributeText(page.data() + nameEnd, attributesEnd - nameEnd);
        std::string attributes;
        const bool rewritten = RewriteAttributes(attributeText, attributes, attributeList);
        const bool empty = selfClosed || IsEmptyElementName(name);
        out += '<';
        out += name;
        if (rewritten) {
            out += attributes;
            out += empty ? " />" : ">";
        } else {
            out += attributeText;
            out += selfClosed ? "/>" : (empty ? " />" : ">");
        }
        if (empty) continue;
        if (name == "style") {
            // Style rules pass as they are, up to the end of the element.
            std::size_t end = FindFolded(page, "</style", i);
            if (end == std::string::npos) end = n;
            out.append(page, i, end - i);
            out += "</style>";
            const std::size_t endGt = end < n ? page.find('>', end) : std::string::npos;
            i = endGt == std::string::npos ? n : endGt + 1;
            continue;
        }
        open.push_back(std::move(name));
    }
    if (open.empty()) {
        page.swap(out);
        return;
    }
    // Elements still open close before the page's last line break.
    std::size_t tail = out.size();
    while (tail > from && (out[tail - 1] == '\r' || out[tail - 1] == '\n')) --tail;
    const std::string ending = out.substr(tail);
    out.resize(tail);
    while (!open.empty()) closeTop();
    out += ending;
    page.swap(out);
}

}  // namespace quillory
