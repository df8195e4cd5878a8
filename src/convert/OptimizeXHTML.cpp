#include "convert/OptimizeXHTML.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/ElementBalance.h"
#include "convert/PageText.h"
#include "convert/TextMemo.h"
#include "markup/RuleTables.h"
#include "markup/TagScan.h"
#include "platform/LargeMemory.h"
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
    // A value that opens with a single quote (href='#x', as many generators write them)
    // is the same value in double quotes: its single quotes become double ones and a
    // double quote inside it becomes &quot;, so the link or class arrives unchanged.
    std::string current;
    bool inQuotes = false;
    bool inSingleQuotes = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = tagText[i];
        if (c == '\r' || c == '\n') {
            list.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < n && tagText[i + 1] == '\n') ++i;
            continue;
        }
        if (inSingleQuotes) {
            if (c == '\'') {
                inSingleQuotes = false;
                current += '"';
            } else if (c == '"') {
                current += "&quot;";
            } else {
                current += c;
            }
        } else if (c == '\'' && !inQuotes && !current.empty() && current.back() == '=') {
            inSingleQuotes = true;
            current += '"';
        } else if (c == '"') {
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
    if (tag.size() < 5 || (tag[0] | 0x20) != 's' || !SameText(tag.substr(0, 5), "style")) return false;
    if (tag.size() > 5 && static_cast<unsigned char>(tag[5]) > 32 && tag[5] != '/') return false;
    return tag.back() != '/';
}

const char kDoctype[] = "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n";

// Zero-based [from, to) ranges in increasing order.
class Ranges {
public:
    void Add(std::size_t from, std::size_t to) { list_.emplace_back(from, to); }
    bool Overlaps(std::size_t from, std::size_t to) const {
        // The first range that ends after from.
        auto it = std::upper_bound(list_.begin(), list_.end(), from,
                                   [](std::size_t at, const auto& r) { return at < r.second; });
        return it != list_.end() && it->first < to;
    }
    const std::vector<std::pair<std::size_t, std::size_t>>& List() const { return list_; }

private:
    std::vector<std::pair<std::size_t, std::size_t>> list_;
};

// What the pass blanks and takes out of the html element's text before it reads it: the
// script elements, then the meta elements (each from its start to its end, searched
// ignoring case, in the text with the scripts already blanked), then every "</meta>".
class HiddenParts {
public:
    // The places of "<script", "<meta" and "</meta>" in the text, in order, as found by
    // FindLowerCaseNeedlePlaces.
    struct Places {
        std::vector<std::size_t> scripts, metas, metaEnds;
    };

    HiddenParts(std::string_view text, const Places& places) : text_(text) {
        BlankElements("<script", &places.scripts, "</script>", scripts_);
        BlankElements("<meta", &places.metas, ">", metas_);
        FindMetaEnds(places.metaEnds);
    }

    // The blanked ranges in order, overlapping ones joined.
    std::vector<std::pair<std::size_t, std::size_t>> Blanked() const {
        if (metas_.List().empty()) return scripts_.List();
        if (scripts_.List().empty()) return metas_.List();
        std::vector<std::pair<std::size_t, std::size_t>> all;
        all.reserve(scripts_.List().size() + metas_.List().size());
        std::merge(scripts_.List().begin(), scripts_.List().end(), metas_.List().begin(), metas_.List().end(),
                   std::back_inserter(all));
        std::vector<std::pair<std::size_t, std::size_t>> joined;
        for (const auto& r : all) {
            if (!joined.empty() && r.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, r.second);
            else
                joined.push_back(r);
        }
        return joined;
    }
    // The offsets of the "</meta>" taken out, in order.
    const std::vector<std::size_t>& MetaEnds() const { return metaEnds_; }

private:
    bool IsBlanked(std::size_t from, std::size_t to) const {
        return scripts_.Overlaps(from, to) || metas_.Overlaps(from, to);
    }

    // FindText(needle, text, start, Match::IgnoringCase) in the text as blanked so far
    // (one-based, 0 for none): no needle holds a blank, so a match in the blanked text is
    // a match in the text that touches nothing blanked. With the needle's places known,
    // they are looked up instead of searched for.
    long long Find(std::string_view needle, const std::vector<std::size_t>* places, long long start) const {
        const long long last = static_cast<long long>(text_.size()) - static_cast<long long>(needle.size()) + 1;
        long long s = std::max<long long>(std::min(start, last), 1);
        if (s > last) return 0;
        std::size_t from = static_cast<std::size_t>(s - 1);
        if (places) {
            for (auto it = std::lower_bound(places->begin(), places->end(), from); it != places->end(); ++it)
                if (!IsBlanked(*it, *it + needle.size())) return static_cast<long long>(*it) + 1;
            return 0;
        }
        while (true) {
            const std::size_t at = FindLowerCaseNeedle(text_, needle, from);
            if (at == std::string_view::npos) return 0;
            if (!IsBlanked(at, at + needle.size())) return static_cast<long long>(at) + 1;
            from = at + 1;
        }
    }

    // Blanks every element that starts with `open` (found at its places) and ends with
    // `close`. An element that starts at the very first character stops the step, as does
    // an element whose end is missing, which is blanked to the end of the text.
    void BlankElements(std::string_view open, const std::vector<std::size_t>* openPlaces, std::string_view close,
                       Ranges& blanked) {
        long long i = Find(open, openPlaces, 1);
        while (i > 1) {
            const long long j = Find(close, nullptr, i + 1);
            if (j < i) {
                blanked.Add(static_cast<std::size_t>(i - 1), text_.size());
                return;
            }
            const std::size_t end = std::min(static_cast<std::size_t>(j - 1) + close.size(), text_.size());
            blanked.Add(static_cast<std::size_t>(i - 1), end);
            const long long next = Find(open, openPlaces, j + 1);
            if (next <= i) return;
            i = next;
        }
    }

    // Every "</meta>" (at its places) that touches nothing blanked.
    void FindMetaEnds(const std::vector<std::size_t>& places) {
        constexpr std::size_t kMetaEnd = 7;  // "</meta>"
        std::size_t from = 0;
        for (const std::size_t at : places) {
            if (at < from || IsBlanked(at, at + kMetaEnd)) continue;
            metaEnds_.push_back(at);
            from = at + kMetaEnd;
        }
    }

    std::string_view text_;
    Ranges scripts_, metas_;
    std::vector<std::size_t> metaEnds_;
};

// The document as the pass reads it: the html element's part of the text with its script
// and meta elements blanked, every "</meta>" taken out and five blanks after it. It is
// read where it lies, as pieces: the parts of the text between what is blanked or taken
// out, and blanks.
class WorkingText {
public:
    struct Piece {
        std::string_view text;
        std::size_t start;     // offset in the working text
        bool joined = false;   // follows a piece of the text with a "</meta>" taken out between
    };

    WorkingText(const WorkingText&) = delete;  // its pieces may lie in its own blanks
    WorkingText& operator=(const WorkingText&) = delete;

    explicit WorkingText(const std::string& document) {
        // The working text runs from "<html" to the end of "</html>". Everything the steps
        // below look for is found in one pass over the document.
        const std::vector<std::vector<std::size_t>> places =
            FindLowerCaseNeedlePlaces(document, {"<html", "</html>", "<script", "<meta", "</meta>"});
        // One-based positions, 0 for none, as FindText gives them.
        const auto find = [](const std::vector<std::size_t>& at, std::size_t from) -> long long {
            const auto it = std::lower_bound(at.begin(), at.end(), from);
            return it == at.end() ? 0 : static_cast<long long>(*it) + 1;
        };
        const long long s = find(places[0], 0);
        const long long e = find(places[1], static_cast<std::size_t>(s));
        std::size_t from = 0, count = document.size();
        if (e > s) {
            from = s > 0 ? static_cast<std::size_t>(s - 1) : 0;
            count = std::min(count - from, static_cast<std::size_t>(e - s + 7));
        }
        const std::string_view text = std::string_view(document).substr(from, count);
        // The places that lie wholly inside the text, counted from its start.
        const auto inside = [from, count](const std::vector<std::size_t>& at, std::size_t size) {
            std::vector<std::size_t> kept;
            for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end() && *it + size <= from + count; ++it)
                kept.push_back(*it - from);
            return kept;
        };
        const HiddenParts hidden(text, {inside(places[2], 7), inside(places[3], 5), inside(places[4], 7)});
        const auto blanked = hidden.Blanked();
        // A document of countless scripts or meta elements is read from a copy with them
        // blanked: a piece for each would cost more than the copy.
        copied_ = blanked.size() + hidden.MetaEnds().size() > kMostPieces;
        if (copied_) copy_.reserve(text.size() + 5);
        std::size_t longest = 5;
        for (const auto& r : blanked) longest = std::max(longest, r.second - r.first);
        blanks_.assign(longest, ' ');

        std::size_t at = 0, b = 0;
        bool cut = false;  // a "</meta>" was taken out right before `at`
        const std::vector<std::size_t>& metaEnds = hidden.MetaEnds();
        std::size_t m = 0;
        while (at < text.size()) {
            const std::size_t blankAt = b < blanked.size() ? blanked[b].first : text.size();
            const std::size_t cutAt = m < metaEnds.size() ? metaEnds[m] : text.size();
            const std::size_t stop = std::min(blankAt, cutAt);
            if (stop > at) Add(text.substr(at, stop - at), cut);
            if (stop == text.size()) break;
            if (blankAt <= cutAt) {
                Add(std::string_view(blanks_).substr(0, blanked[b].second - blankAt), false);
                at = blanked[b++].second;
                cut = false;
            } else {
                at = cutAt + 7;
                ++m;
                cut = true;  // what comes next joins what came before
            }
        }
        Add(std::string_view(blanks_).substr(0, 5), false);
        if (copied_) pieces_.push_back({copy_, 0, false});
    }

    std::size_t Size() const { return size_; }

    // The piece that holds offset i (< Size()). Offsets asked for mostly grow, so the
    // last answer is tried first.
    const Piece& PieceAt(std::size_t i) const {
        const Piece* p = &pieces_[last_];
        if (i >= p->start + p->text.size() && last_ + 1 < pieces_.size() &&
            i < pieces_[last_ + 1].start + pieces_[last_ + 1].text.size())
            p = &pieces_[++last_];  // the next piece
        if (i < p->start || i >= p->start + p->text.size()) {
            const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), i,
                                             [](std::size_t at, const Piece& piece) { return at < piece.start; });
            last_ = static_cast<std::size_t>(it - pieces_.begin()) - 1;
            p = &pieces_[last_];
        }
        return *p;
    }
    char At(std::size_t i) const {
        const Piece& p = PieceAt(i);
        return p.text[i - p.start];
    }

    // [from, to) as one view: where it lies, or copied into scratch when it spans pieces.
    std::string_view View(std::size_t from, std::size_t to, std::string& scratch) const {
        const Piece& p = PieceAt(from);
        if (to <= p.start + p.text.size()) return p.text.substr(from - p.start, to - from);
        scratch.clear();
        AppendTo(scratch, from, to);
        return scratch;
    }

    void AppendTo(std::string& out, std::size_t from, std::size_t to) const {
        while (from < to) {
            const Piece& p = PieceAt(from);
            const std::size_t end = std::min(to, p.start + p.text.size());
            out.append(p.text.substr(from - p.start, end - from));
            from = end;
        }
    }

    // Zero-based offset of the first occurrence of needle (lower case, no blanks) at or
    // after from, ignoring case; npos when there is none. An occurrence may span pieces
    // where a "</meta>" was taken out between them.
    std::size_t Find(std::string_view needle, std::size_t from) const {
        std::string around;
        while (from < size_) {
            const Piece& p = PieceAt(from);
            const std::size_t end = p.start + p.text.size();
            const std::size_t at = FindLowerCaseNeedle(p.text, needle, from - p.start);
            if (at != std::string_view::npos) return p.start + at;
            if (end >= size_) break;
            // An occurrence that starts in this piece and ends in the next ones: only
            // where text joins text across a "</meta>" taken out (no needle holds a blank).
            if (!PieceAt(end).joined) {
                from = end;
                continue;
            }
            const std::size_t spanFrom = std::max(from, end - std::min(end, needle.size() - 1));
            const std::size_t spanTo = std::min(size_, end + needle.size() - 1);
            around.clear();
            AppendTo(around, spanFrom, spanTo);
            const std::size_t span = FindLowerCaseNeedle(around, needle, 0);
            if (span != std::string_view::npos && spanFrom + span < end) return spanFrom + span;
            from = end;
        }
        return std::string_view::npos;
    }

private:
    void Add(std::string_view text, bool joined) {
        if (text.empty()) return;
        if (copied_)
            copy_.append(text);
        else
            pieces_.push_back({text, size_, joined});
        size_ += text.size();
    }

    static constexpr std::size_t kMostPieces = 256;
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
    std::string blanks_;
    bool copied_ = false;
    std::string copy_;
    mutable std::size_t last_ = 0;
};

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

// A change of the page text: `remove` bytes at `at` give way to `insert`.
struct TextEdit {
    std::size_t at = 0, remove = 0;
    std::string insert;
};

// Gives the page the title: in place of the document's own, or in a title element of its
// own right after the head start tag, or in a head element of its own (after the html
// start tag, or at `start` when there is none). With keepOwnTitle a page whose title
// element is whole keeps it as it is.
TextEdit TitleEdit(const std::string& page, const std::string& title, std::size_t start, bool keepOwnTitle) {
    const std::size_t titleEnd = FindStartTagEnd(page, "title");
    if (titleEnd != std::string::npos) {
        const int u = FindText("</title>", page, static_cast<int>(titleEnd) + 1, Match::IgnoringCase);
        if (u > 0 && static_cast<std::size_t>(u - 1) >= titleEnd) {
            if (keepOwnTitle) return {};
            return {titleEnd, static_cast<std::size_t>(u - 1) - titleEnd, title};
        }
        return {titleEnd, 0, title + "</title>"};
    }
    const std::size_t headEnd = FindStartTagEnd(page, "head");
    if (headEnd != std::string::npos) return {headEnd, 0, "\r\n<title>" + title + "</title>"};
    std::size_t htmlEnd = FindStartTagEnd(page, "html");
    if (htmlEnd == std::string::npos) htmlEnd = start;
    return {htmlEnd, 0, "<head>\r\n<title>" + title + "</title>\r\n</head>"};
}

// Makes the edit in memory, whose text begins at textStart. The title sits near the
// front of a page, so the text before the edit moves (into the room before the text,
// keeping `keep` bytes of it) rather than all the text after it.
void ApplyEdit(std::string& memory, std::size_t& textStart, std::size_t keep, const TextEdit& edit) {
    if (edit.remove == 0 && edit.insert.empty()) return;
    char* const m = memory.data();
    if (edit.insert.size() > edit.remove) {
        const std::size_t grow = edit.insert.size() - edit.remove;
        if (textStart < keep + grow) {
            memory.replace(edit.at, edit.remove, edit.insert);
            return;
        }
        std::memmove(m + textStart - grow, m + textStart, edit.at - textStart);
        textStart -= grow;
    } else {
        const std::size_t shrink = edit.remove - edit.insert.size();
        std::memmove(m + textStart + shrink, m + textStart, edit.at - textStart);
        textStart += shrink;
    }
    std::memcpy(m + edit.at + edit.remove - edit.insert.size(), edit.insert.data(), edit.insert.size());
}

// RewriteTag depends on the tag text alone: each distinct tag is rewritten once. The
// answer: whether anything of the tag stays (a tag rewritten to blanks or nothing leaves
// nothing), and RewriteTag's text in its angle brackets.
class RewrittenTags {
public:
    MemoAnswer Of(std::string_view tag) { return memo_.Of(tag, Rewrite); }

private:
    static std::pair<bool, std::string> Rewrite(std::string_view tag) {
        const std::string text = RewriteTag(std::string(tag));
        if (Trim(text).empty()) return {false, {}};
        return {true, "<" + text + ">"};
    }

    TextMemo memo_;
};

}  // namespace

namespace {

inline bool IsMarkupCharacter(char c) { return c == '<' || c == '>' || c == '&' || c == ';'; }

// Offset of the first "<", ">", "&" or ";" in s[from, to), or to.
std::size_t FindMarkupCharacter(const char* s, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&'),
                  semicolon = _mm_set1_epi8(';');
    while (from + 16 <= to) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + from));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, semicolon)));
        const int bits = _mm_movemask_epi8(hit);
        if (bits != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        from += 16;
    }
#endif
    while (from < to && !IsMarkupCharacter(s[from])) ++from;
    return from;
}

// The number a character reference's text ("#233", "eacute") stands for, as the pass
// writes it after "&#"; empty when the text is no reference. A book repeats the same few
// references thousands of times: each distinct text is classified once.
class ReferenceMemo {
public:
    std::string_view Number(std::string_view candidate) {
        // The answer: whether the reference is numeric, and a named one's number.
        const MemoAnswer a = memo_.Of(candidate, [](std::string_view text) -> std::pair<bool, std::string> {
            std::string_view name;
            switch (ClassifyReference(text, name)) {
                case ReferenceKind::Numeric:
                    return {true, {}};
                case ReferenceKind::Named:
                    return {false, std::string(EntityNumber(name))};
                case ReferenceKind::None:
                    break;
            }
            return {false, {}};
        });
        // A number's digits are the reference's own (after its "#", when it has one).
        return a.flag ? candidate.substr(candidate.front() == '#' ? 1 : 0) : a.text;
    }

private:
    TextMemo memo_;
};

// The markup pass: reads the working text once and writes the page text into out, each
// tag as RewriteTag makes it, named and numeric references as numbers, loose "&" as
// "&amp;", and blanks beside tags in the body as no-break spaces. Style rules pass as
// they are.
class MarkupPass {
public:
    MarkupPass(const WorkingText& w, std::string& out) : w_(w), out_(out), n_(w.Size()) {
        FindBody();
    }

    void Run() {
        std::size_t p = 1;  // one-based, as the positions below
        while (p <= n_) {
            const WorkingText::Piece* piece = nullptr;
            p = CopyOrdinary(p, piece);
            if (p > n_) break;
            const std::size_t k = p - 1 - piece->start;
            const char c = piece->text[k];
            const char next = k + 1 < piece->text.size() ? piece->text[k + 1] : (p < n_ ? w_.At(p) : '\0');
            switch (c) {
                case ' ':
                    Blank(p, next);
                    break;
                case '<':
                    if (next != '<') {
                        tagStart_ = p;
                        tagOut_ = out_.size();
                    }
                    out_ += '<';
                    break;
                case '>':
                    if (next != '>' && tagStart_ > 0) {
                        if (TagEnd(p)) continue;
                    } else {
                        out_ += '>';
                    }
                    break;
                case '&':
                    // Written as "&amp;" until a ";" in reach shows a character reference.
                    entStart_ = p;
                    entOut_ = out_.size();
                    out_.append("&amp;", 5);
                    break;
                case ';':
                    Semicolon(p);
                    break;
            }
            ++p;
        }
    }

private:
    // The body's range, one-based and inclusive: b1..b2.
    void FindBody() {
        const std::size_t body = w_.Find("<body>", 0);
        b1_ = (body == std::string_view::npos ? 0 : static_cast<long long>(body) + 1) + 6;
        const std::size_t end = w_.Find("</body>", static_cast<std::size_t>(b1_ - 1));
        b2_ = (end == std::string_view::npos ? 0 : static_cast<long long>(end) + 1) - 1;
    }

    // Copies the run of characters from p on that need no look; answers the position of
    // the first one that does: "<", ">", "&", ";", and a blank beside a tag (and, in at,
    // the piece that holds it).
    std::size_t CopyOrdinary(std::size_t p, const WorkingText::Piece*& at) {
        while (p <= n_) {
            const WorkingText::Piece& piece = w_.PieceAt(p - 1);
            at = &piece;
            const char* const s = piece.text.data();
            const std::size_t first = p - 1 - piece.start;  // in the piece
            const std::size_t length = piece.text.size();
            if (s[first] == ' ' && p > 1 && (first > 0 ? s[first - 1] : w_.At(p - 2)) == '>') return p;
            std::size_t stop = FindMarkupCharacter(s, first, length);
            if (stop > first && s[stop - 1] == ' ') {
                const bool tagAfter = stop < length ? s[stop] == '<' : piece.start + length < n_ && w_.At(piece.start + length) == '<';
                if (tagAfter) --stop;
            }
            out_.append(s + first, stop - first);
            p += stop - first;
            if (stop < length) return p;
            // The piece is done: on with the next.
        }
        return p;
    }

    // A blank beside a tag: a no-break space in the body.
    void Blank(std::size_t p, char next) {
        const long long pos = static_cast<long long>(p);
        const bool inBody = b1_ <= pos && pos <= b2_;
        if (inBody && (next == '<' || (p > 1 && w_.At(p - 2) == '>')))
            out_.append("&#160;", 6);
        else
            out_ += ' ';
    }

    // The ">" at p ends the tag that began at the pending "<": the tag as RewriteTag makes
    // it replaces what was written since. A style start tag takes its rules along as they
    // are; then p moves to their end and the answer is true.
    bool TagEnd(std::size_t& p) {
        const std::string_view tag = w_.View(tagStart_, p - 1, scratch_);
        const MemoAnswer r = rewritten_.Of(tag);
        if (out_.size() > tagOut_) out_.resize(tagOut_);
        if (r.flag) out_ += r.text;
        tagStart_ = 0;
        if (!IsStyleStartTag(tag)) return false;
        // Style rules are no text of the page: they pass as they are.
        const std::size_t end = w_.Find("</style", p);
        const std::size_t stop = end == std::string_view::npos ? n_ : end;
        w_.AppendTo(out_, p, stop);
        p = stop + 1;
        entStart_ = 0;
        return true;
    }

    // A ";" twelve or more places after the "&" converts nothing; a later one is even
    // farther, so the candidate is spent until the next "&".
    void Semicolon(std::size_t p) {
        if (entStart_ > 0 && p - entStart_ < 12) {
            const std::string_view candidate = w_.View(entStart_, p - 1, scratch_);
            const std::string_view number = references_.Number(candidate);
            if (!number.empty()) {
                if (out_.size() > entOut_) out_.resize(entOut_);
                out_.append("&#", 2);
                out_ += number;
            }
            entStart_ = 0;
        }
        out_ += ';';
    }

    const WorkingText& w_;
    std::string& out_;
    const std::size_t n_;
    ReferenceMemo references_;
    long long b1_ = 0, b2_ = 0;
    RewrittenTags rewritten_;
    std::string scratch_;                   // a tag or reference that spans pieces
    std::size_t tagStart_ = 0, tagOut_ = 0; // one-based position of the pending "<"
    std::size_t entStart_ = 0, entOut_ = 0; // one-based position of the pending "&"
};

}  // namespace

void OptimizeDocument(const std::string& text, const std::string& title, std::string& output, bool keepOwnTitle) {
    if (text.empty()) return;
    // output may be the same string as text or title: both are read before it is written.
    const std::string pageTitle = EscapeTitleText(title);
    const WorkingText w(text);

    // One piece of memory serves the page twice: the markup pass writes the page text
    // behind some room, and the balanced, finished page is written from the front of the
    // same memory while that text is read.
    const std::size_t n = w.Size();
    const std::size_t room = sizeof kDoctype - 1 + n / 16;
    std::string memory;
    ReserveLargeText(memory, room + n + n / 4 + 256);
    memory.assign(room, ' ');
    MarkupPass(w, memory).Run();
    std::size_t textStart = room;
    ApplyEdit(memory, textStart, sizeof kDoctype - 1, TitleEdit(memory, pageTitle, room, keepOwnTitle));
    BalanceElementsAndFinishLines(memory, textStart, std::string_view(kDoctype, sizeof kDoctype - 1), output);
}

}  // namespace quillory
