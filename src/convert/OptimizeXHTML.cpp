#include "convert/OptimizeXHTML.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "convert/ElementBalance.h"
#include "convert/PageText.h"
#include "markup/RuleTables.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Removes one double quote from the end and then one from the start, each if present.
std::string StripQuotes(std::string s) {
    if (!s.empty() && s.back() == '"') s.pop_back();
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    return s;
}

// The name of an attribute item: its text before the first "=" (empty without one).
std::string_view AttributeName(std::string_view item) {
    const std::size_t eq = item.find('=');
    return eq == std::string_view::npos ? std::string_view() : item.substr(0, eq);
}

bool IsStyleItem(std::string_view item) { return SameText(AttributeName(item), "style"); }

// Point size of a font size value (quotes already removed).
const char* PointSize(const std::string& size) {
    static const std::array<const char*, 7> points = {"8", "10", "12", "14", "18", "24", "36"};
    if (size.size() == 1 && size[0] >= '1' && size[0] <= '7') return points[size[0] - '1'];
    return "10";
}

const char* FontFamily(const std::string& face) {
    if (face == "times new roman") return "serif";
    if (face == "courier new") return "monospace";
    return "sans-serif";  // arial and every other face or list of faces
}

}  // namespace

void SplitTag(const std::string& tagText, StringList& items) {
    if (tagText.empty()) return;
    std::size_t n = tagText.size();
    if (tagText[n - 1] == '/') --n;
    items.Clear();
    std::vector<std::string>& list = items.Lines();

    // Items end at a blank outside quotes and at every line break, inside quotes too.
    std::string current;
    bool inQuotes = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = tagText[i];
        if (c == '\r' || c == '\n') {
            list.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < n && tagText[i + 1] == '\n') ++i;
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
            current += c;
        } else if (inQuotes) {
            current += c;
        } else if (c == ' ') {
            list.push_back(std::move(current));
            current.clear();
        } else {
            current += Fold(c);
        }
    }
    list.push_back(std::move(current));

    // Blank items go; an attribute's value is put in double quotes.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string& item = list[i];
        bool blank = true;
        for (char c : item)
            if (static_cast<unsigned char>(c) > 32) {
                blank = false;
                break;
            }
        if (blank) continue;
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) {
            if (item.find("=\"") == std::string::npos) item.insert(eq + 1, 1, '"');
            if (item.back() != '"') item += '"';
        }
        if (kept != i) list[kept] = std::move(item);
        ++kept;
    }
    list.resize(kept);
}

bool IsAttributeAllowed(const std::string& tagName, const std::string& attribute) {
    const std::string_view names = AllowedAttributeNames(tagName);
    if (names.empty()) return false;
    const std::string_view name = AttributeName(attribute);
    if (name.empty()) return false;
    std::size_t from = 0;
    while (from <= names.size()) {
        std::size_t bar = names.find('|', from);
        if (bar == std::string_view::npos) bar = names.size();
        if (SameText(names.substr(from, bar - from), name)) return true;
        from = bar + 1;
    }
    return false;
}

namespace {

// The style attribute of a div whose align is center, left or right: the alignment first,
// then the tag's own style. Empty when the div has no align.
std::string DivAlignStyle(const StringList& items) {
    const std::string align = items.Value("align");
    if (align.empty()) return {};
    std::string style = StripQuotes(items.Value("style"));
    const std::string alignment = StripQuotes(LowerCase(align));
    if (alignment == "center" || alignment == "left" || alignment == "right")
        style.insert(0, "text-align:" + alignment + ";");
    return "style=\"" + style + "\"";
}

// The style attribute a font tag's span gets: family, size and colour from its face, size
// and color, then the tag's own style.
std::string FontStyle(const StringList& items) {
    std::string attribute = "style=\"";
    const std::string face = items.Value("face");
    if (!face.empty()) {
        // A generic family, so written without quotes (quoted it names a font).
        attribute += "font-family:";
        attribute += FontFamily(StripQuotes(LowerCase(face)));
        attribute += ";";
    }
    const std::string size = items.Value("size");
    if (!size.empty()) {
        attribute += "font-size:";
        attribute += PointSize(StripQuotes(size));
        attribute += "pt;";
    }
    const std::string color = items.Value("color");
    if (!color.empty()) {
        attribute += "color:";
        if (color.size() >= 2) attribute.append(color, 1, color.size() - 2);
        attribute += ";";
    }
    attribute += StripQuotes(items.Value("style"));
    attribute += "\"";
    return attribute;
}

// What a tag keeps of its attributes, and the style that goes into its replacement's.
struct KeptAttributes {
    std::string text;      // the attributes, each followed by a blank
    std::string ownStyle;  // the tag's style, when it merges into the replacement's
    bool hasOwnStyle = false;
};

// The attributes the rules allow on the tag, after the attribute built from its others
// (a div's alignment, a font's style) when there is one. A style attribute is left out
// where the built one or the replacement's style already holds it.
KeptAttributes KeepAllowedAttributes(const std::string& name, const StringList& items, std::string built,
                                     bool mergeStyle) {
    KeptAttributes kept;
    kept.text = std::move(built);
    const bool hasBuilt = !kept.text.empty();
    bool first = true;
    for (std::size_t k = 1; k < items.Count(); ++k) {
        const std::string& item = items[k];
        if (!IsAttributeAllowed(name, item)) continue;
        if ((hasBuilt || mergeStyle) && IsStyleItem(item)) {
            if (mergeStyle && !kept.hasOwnStyle) {
                kept.ownStyle = StripQuotes(item.substr(item.find('=') + 1));
                kept.hasOwnStyle = true;
            }
            continue;
        }
        if (hasBuilt && first) kept.text += ' ';
        first = false;
        kept.text += item;
        kept.text += ' ';
    }
    return kept;
}

// The tag text from its name (or replacement) and what it keeps.
std::string AssembleTag(const std::string& name, const std::string* replacement, const KeptAttributes& kept,
                        const StringList& items) {
    std::string result;
    if (replacement) {
        if (kept.hasOwnStyle) {
            // One style attribute: the replacement's declarations, then the tag's own.
            const std::size_t close = replacement->rfind('"');
            result.append(*replacement, 0, close);
            result += kept.ownStyle;
            result.append(*replacement, close, std::string::npos);
        } else {
            result = *replacement;
        }
        if (!kept.text.empty()) {
            result += ' ';
            result += kept.text;
        }
    } else if (IsEmptyElement(name)) {
        result = name + " " + kept.text + " /";
    } else if (name == "a" && !items.Value("name").empty()) {
        result = name + " " + (" " + kept.text + " /");
    } else {
        result = kept.text.empty() ? name : name + " " + kept.text;
    }
    return result;
}

}  // namespace

std::string RewriteTag(const std::string& tagText) {
    if (tagText.empty()) return {};
    StringList items;
    SplitTag(tagText, items);
    if (items.Empty()) return {};  // only blanks or a slash: no tag at all
    items[0] = LowerCase(items[0]);
    std::string name = items[0];

    if (IsVerbatimTag(name)) return tagText;
    if (IsDroppedTag(name)) return {};
    const std::string* replacement = TagReplacement(name);
    if (tagText[0] == '/' && !replacement) return EscapeLooseAmpersands(LowerCase(tagText));

    // The replacement's own style attribute, into which the tag's style is merged.
    const bool mergeStyle = replacement && replacement->find("style=\"") != std::string::npos;
    KeptAttributes kept;
    if (items.Count() > 1 && !AllowedAttributeNames(name).empty()) {
        std::string built;
        if (name == "div") built = DivAlignStyle(items);
        if (name == "font") {
            name = "span";
            built = FontStyle(items);
        }
        kept = KeepAllowedAttributes(name, items, std::move(built), mergeStyle);
    } else if (name == "font") {
        // A font tag without attributes is a span too, like its closing tag.
        name = "span";
    }
    const std::string result = AssembleTag(name, replacement, kept, items);
    if (result.find('&') != std::string::npos) return EscapeLooseAmpersands(result);
    return result;
}

namespace {

// Is the tag text (what stood between "<" and ">") the start tag of a style element with
// content ("style" or "style ...", not "style/")?
bool IsStyleStartTag(std::string_view tag) {
    if (tag.size() < 5 || !SameText(tag.substr(0, 5), "style")) return false;
    if (tag.size() > 5 && static_cast<unsigned char>(tag[5]) > 32 && tag[5] != '/') return false;
    return tag.back() != '/';
}

const char kDoctype[] = "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n";

// Overwrites the zero-based range [from, to) of text with blanks.
void Blank(std::string& text, std::size_t from, std::size_t to) {
    to = std::min(to, text.size());
    if (from < to) std::fill(text.begin() + static_cast<std::ptrdiff_t>(from),
                             text.begin() + static_cast<std::ptrdiff_t>(to), ' ');
}

// Blanks every element that starts with `open` and ends with `close` (both searched
// ignoring case). An element that starts at the very first character stops the step, as
// does an element whose end is missing, which is blanked to the end of the text.
void BlankElements(std::string& text, const std::string& open, const std::string& close) {
    int i = FindText(open, text, 1, Match::IgnoringCase);
    while (i > 1) {
        const int j = FindText(close, text, i + 1, Match::IgnoringCase);
        if (j < i) {
            Blank(text, static_cast<std::size_t>(i - 1), text.size());
            return;
        }
        const std::size_t end = static_cast<std::size_t>(j - 1) + close.size();
        Blank(text, static_cast<std::size_t>(i - 1), end);
        const int next = FindText(open, text, j + 1, Match::IgnoringCase);
        if (next <= i) return;
        i = next;
    }
}

// Finds a start tag "<name>" or "<name ...>" (name ignoring case). Answers the zero-based
// offset just past its ">" or npos.
std::size_t FindStartTagEnd(const std::string& text, const std::string& name) {
    const std::string open = "<" + name;
    int from = 1;
    while (true) {
        const int p = FindText(open, text, from, Match::IgnoringCase);
        if (p == 0 || p < from) return std::string::npos;
        const std::size_t after = static_cast<std::size_t>(p - 1) + open.size();
        if (after < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[after]);
            if (c == '>') return after + 1;
            if (c <= 32) {
                const std::size_t gt = text.find('>', after);
                return gt == std::string::npos ? std::string::npos : gt + 1;
            }
        }
        from = p + 1;
    }
}

// Gives the page the title: in place of the document's own, or in a title element of its
// own right after the head start tag, or in a head element of its own (after the html
// start tag, or at `start` when there is none). With keepOwnTitle a page whose title
// element is whole keeps it as it is.
void SetTitle(std::string& page, const std::string& title, std::size_t start, bool keepOwnTitle) {
    const std::size_t titleEnd = FindStartTagEnd(page, "title");
    if (titleEnd != std::string::npos) {
        const int u = FindText("</title>", page, static_cast<int>(titleEnd) + 1, Match::IgnoringCase);
        if (u > 0 && static_cast<std::size_t>(u - 1) >= titleEnd) {
            if (!keepOwnTitle) page.replace(titleEnd, static_cast<std::size_t>(u - 1) - titleEnd, title);
        } else {
            page.insert(titleEnd, title + "</title>");
        }
        return;
    }
    const std::size_t headEnd = FindStartTagEnd(page, "head");
    if (headEnd != std::string::npos) {
        page.insert(headEnd, "\r\n<title>" + title + "</title>");
        return;
    }
    std::size_t htmlEnd = FindStartTagEnd(page, "html");
    if (htmlEnd == std::string::npos) htmlEnd = start;
    page.insert(htmlEnd, "<head>\r\n<title>" + title + "</title>\r\n</head>");
}

// A tag as the page gets it: RewriteTag's text, and whether anything of it stays.
struct RewrittenTag {
    std::string text;
    bool kept = false;
};

// RewriteTag depends on the tag text alone, and old documents repeat the same few tags
// thousands of times (every paragraph's <P ALIGN=... CLASS=... STYLE=...>, every run's
// <FONT FACE=... SIZE=...>): each distinct tag of ordinary length is rewritten once.
class RewrittenTags {
public:
    const RewrittenTag& Of(std::string_view tag) {
        if (tag.size() > kLongestRemembered) {
            once_ = Rewrite(std::string(tag));
            return once_;
        }
        const auto it = known_.find(tag);
        if (it != known_.end()) return it->second;
        if (known_.size() >= kMostRemembered) known_.clear();
        std::string key(tag);
        RewrittenTag r = Rewrite(key);
        return known_.emplace(std::move(key), std::move(r)).first->second;
    }

private:
    static RewrittenTag Rewrite(const std::string& tag) {
        RewrittenTag r{RewriteTag(tag), false};
        r.kept = !Trim(r.text).empty();
        return r;
    }

    static constexpr std::size_t kLongestRemembered = 512;
    static constexpr std::size_t kMostRemembered = 4096;
    std::unordered_map<std::string, RewrittenTag, StringViewHash, std::equal_to<>> known_;
    RewrittenTag once_;
};

}  // namespace

void OptimizeDocument(const std::string& text, const std::string& title, std::string& output, bool keepOwnTitle) {
    if (text.empty()) return;
    // output may be the same string as text or title: both are read before it is written.
    const std::string pageTitle = EscapeTitleText(title);

    // The working text runs from "<html" to the end of "</html>".
    // Room for the five blanks added below, so that they cause no second copy.
    std::string w;
    {
        const int s = FindText("<html", text, 1, Match::IgnoringCase);
        const int e = FindText("</html>", text, s + 1, Match::IgnoringCase);
        std::size_t from = 0, count = text.size();
        if (e > s) {
            from = s > 0 ? static_cast<std::size_t>(s - 1) : 0;
            count = std::min(count - from, static_cast<std::size_t>(e - s + 7));
        }
        // w later holds the page while its elements are balanced: room for that too, so
        // that the memory touched once serves both.
        const std::size_t pageRoom = (count + 5) + (count + 5) / 4 + 256;
        w.reserve(std::max(count + 5, pageRoom + pageRoom / 16 + 64));
        w.append(text, from, count);
    }
    BlankElements(w, "<script", "</script>");
    BlankElements(w, "<meta", ">");
    ReplaceText("</meta>", "", w, Match::IgnoringCase, Replace::All);
    w.append(5, ' ');

    // Body range, one-based and inclusive: b1..b2.
    const long long b1 = FindText("<body>", w, 1, Match::IgnoringCase) + 6;
    const long long b2 = static_cast<long long>(FindText("</body>", w, static_cast<int>(b1), Match::IgnoringCase)) - 1;

    // Characters that need a look; every other one is copied as it is. A blank needs one
    // only beside a tag.
    std::array<bool, 256> special{};
    special['<'] = special['>'] = special['&'] = special[';'] = true;

    const std::size_t n = w.size();
    // The page is built behind its DOCTYPE line, so that it needs no copy to put it in front.
    std::string out;
    out.reserve(n + n / 4 + 256);
    out += kDoctype;
    const std::size_t prefix = out.size();
    RewrittenTags rewritten;
    std::size_t tagStart = 0, tagOut = 0;  // one-based position of the pending "<"
    std::size_t entStart = 0, entOut = 0;  // one-based position of the pending "&"

    std::size_t p = 1;
    while (p <= n) {
        // Copy the run of ordinary characters at once.
        std::size_t q = p;
        while (q <= n) {
            const char ch = w[q - 1];
            if (special[static_cast<unsigned char>(ch)]) break;
            if (ch == ' ' && ((q < n && w[q] == '<') || (q > 1 && w[q - 2] == '>'))) break;
            ++q;
        }
        if (q > p) {
            out.append(w, p - 1, q - p);
            p = q;
            if (p > n) break;
        }
        const char c = w[p - 1];
        const char next = p < n ? w[p] : '\0';
        switch (c) {
            case ' ': {
                const long long pos = static_cast<long long>(p);
                const bool inBody = b1 <= pos && pos <= b2;
                if (inBody && (next == '<' || (p > 1 && w[p - 2] == '>')))
                    out += "&#160;";
                else
                    out += ' ';
                break;
            }
            case '<':
                if (next != '<') {
                    tagStart = p;
                    tagOut = out.size();
                }
                out += '<';
                break;
            case '>':
                if (next != '>' && tagStart > 0) {
                    const std::string_view tag(w.data() + tagStart, p - tagStart - 1);
                    const RewrittenTag& r = rewritten.Of(tag);
                    if (out.size() > tagOut) out.resize(tagOut);
                    if (r.kept) {
                        out += '<';
                        out += r.text;
                        out += '>';
                    }
                    tagStart = 0;
                    if (IsStyleStartTag(tag)) {
                        // Style rules are no text of the page: they pass as they are.
                        const int end = FindText("</style", w, static_cast<int>(p) + 1, Match::IgnoringCase);
                        const std::size_t stop = end > 0 ? static_cast<std::size_t>(end) - 1 : n;
                        out.append(w, p, stop - p);
                        p = stop + 1;
                        entStart = 0;
                        continue;
                    }
                } else {
                    out += '>';
                }
                break;
            case '&':
                // Written as "&amp;" until a ";" in reach shows a character reference.
                entStart = p;
                entOut = out.size();
                out += "&amp;";
                break;
            case ';':
                // A ";" twelve or more places after the "&" converts nothing; a later
                // one is even farther, so the candidate is spent until the next "&".
                if (entStart > 0 && p - entStart < 12) {
                    const std::string_view candidate(w.data() + entStart, p - entStart - 1);
                    std::string_view name;
                    const ReferenceKind kind = ClassifyReference(candidate, name);
                    std::string_view number;
                    if (kind == ReferenceKind::Numeric) number = name;
                    else if (kind == ReferenceKind::Named) number = EntityNumber(name);
                    if (!number.empty()) {
                        if (out.size() > entOut) out.resize(entOut);
                        out += "&#";
                        out += number;
                    }
                    entStart = 0;
                }
                out += ';';
                break;
        }
        ++p;
    }
    SetTitle(out, pageTitle, prefix, keepOwnTitle);
    // Balanced, with blanks shrunk and blank lines dropped, behind the DOCTYPE line.
    w.assign(out, 0, prefix);
    BalanceElementsAndFinishLines(std::string_view(out).substr(prefix), w);
    output.swap(w);
}

}  // namespace quillory
