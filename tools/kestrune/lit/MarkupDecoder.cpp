/*
 * Turns LIT binary markup into either XML text or calls on a MarkupHandler. The markup is a UTF-8
 * stream in which a zero code point introduces a tag. One Decoder template reads the stream and
 * enforces its structure: one root, balanced tags, known codes, unique attributes and an output
 * size limit. The output class it is given, XmlText or HandedOver, decides how text, names and
 * values are spelled and where they go. Tag and attribute codes are looked up in tables built once
 * from CodeTables. href and src values that name manifest items become relative paths through
 * RelativeHref. NextCodePoint is the UTF-8 reader used throughout.
 */
#include "MarkupDecoder.h"

#include <cctype>
#include <set>
#include <unordered_map>
#include <vector>

#include "CodeTables.h"
#include "text/Utf8.h"

namespace quillory::kestrune::lit {

namespace {

// Tag flag bits: open, close (both together mean an empty element), and names through an atom
// table. kCustomName means the name is spelled inline. kNumberValue marks a numeric attribute
// value. kEnd lies above 0x10FFFF, so no code point can equal it.
constexpr std::uint32_t kOpen = 0x01;
constexpr std::uint32_t kClose = 0x02;
constexpr std::uint32_t kAtom = 0x10;
constexpr std::uint32_t kCustomName = 0x8000;
constexpr std::uint32_t kNumberValue = 0xFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFF;

// Names by code, read once from the format's tables.
struct NameTables {
    std::unordered_map<std::uint32_t, const char*> pageTags, pageAttributes, packageTags, packageAttributes;
    // Tag-specific attribute names keyed by tag and code together. Where a code repeats,
    // operator[] keeps the later entry.
    std::unordered_map<std::uint64_t, const char*> tagAttributes;  // (tag << 32) | code
    NameTables() {
        for (std::size_t i = 0; i < kPageTagCount; ++i) pageTags[kPageTags[i].code] = kPageTags[i].name;
        for (std::size_t i = 0; i < kPageAttributeCount; ++i)
            pageAttributes[kPageAttributes[i].code] = kPageAttributes[i].name;
        for (std::size_t i = 0; i < kTagAttributeCount; ++i)
            tagAttributes[(std::uint64_t{kTagAttributes[i].tag} << 32) | kTagAttributes[i].code] = kTagAttributes[i].name;
        for (std::size_t i = 0; i < kPackageTagCount; ++i) packageTags[kPackageTags[i].code] = kPackageTags[i].name;
        for (std::size_t i = 0; i < kPackageAttributeCount; ++i)
            packageAttributes[kPackageAttributes[i].code] = kPackageAttributes[i].name;
    }
};

// Built on first use and shared by every decode after that.
const NameTables& Tables() {
    static const NameTables tables;
    return tables;
}

// An XML name with at most one prefix: letters (any beyond ASCII), digits, ".", "-", "_",
// not beginning with a digit, "." or "-"; a colon only between two such parts.
bool IsXmlName(std::string_view name) {
    if (name.empty()) return false;
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos)
        return colon > 0 && name.find(':', colon + 1) == std::string_view::npos && IsXmlName(name.substr(0, colon)) &&
               IsXmlName(name.substr(colon + 1));
    const auto first = static_cast<unsigned char>(name[0]);
    if ((first >= '0' && first <= '9') || first == '.' || first == '-') return false;
    for (unsigned char c : name)
        if (c < 0x80 && !std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// These names are written self-closed when empty; any other empty page element gets an explicit
// end tag.
bool IsVoid(std::string_view name) {
    static const char* const kVoid[] = {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img",
                                        "input", "link", "meta", "param", "wbr"};
    for (const char* v : kVoid)
        if (name == v) return true;
    return false;
}

// The character XML holds for cp (a vertical tab as a line end); false for one XML cannot
// hold, which is left out.
bool XmlHolds(std::uint32_t& cp) {
    if (cp == 0x0B) cp = '\n';
    return !((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
             cp == 0xFFFF);
}

// A character as XML text: markup characters escaped, characters XML cannot hold left out.
void AppendXmlChar(std::string& out, std::uint32_t cp, bool inAttribute) {
    if (!XmlHolds(cp)) return;
    switch (cp) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"':
        out += inAttribute ? "&quot;" : "\"";
        return;
    case '\r': out += "&#13;"; return;
    case '\n':
    case '\t':
        if (inAttribute) out += cp == '\n' ? "&#10;" : "&#9;";
        else out += static_cast<char>(cp);
        return;
    default: break;
    }
    AppendUtf8(out, cp);
}

// How a string of the markup is spelled out: as it stands (names), as an XML parser
// hands it over (characters XML cannot hold left out), or escaped for an attribute value.
enum class Spelling { AsItStands, AsXmlReads, XmlEscaped };

// The XML text of the markup: what DecodeMarkup gives.
class XmlText {
public:
    // Values are fully escaped. Text bytes that must be escaped stop SpanOfText so that Char
    // writes them.
    static constexpr Spelling kValues = Spelling::XmlEscaped;
    // Text whose bytes stand as they are in the output goes to Span at once; markup
    // characters and line ends written as references do not.
    static constexpr bool StandsAsItIs(unsigned char c) { return c != '&' && c != '<' && c != '>' && c != '\r'; }

    XmlText(MarkupKind kind, std::size_t reserve) : package_(kind == MarkupKind::Package) { out_.reserve(reserve); }

    std::size_t Size() const { return out_.size(); }
    void Char(std::uint32_t cp) { AppendXmlChar(out_, cp, false); }
    void Span(std::string_view text) { out_.append(text); }
    // In package mode the parent is marked as having children and each element starts on its own
    // indented line; the root is not indented.
    void Open(std::string_view name) {
        if (package_) {
            // The package document one element a line, as people write it.
            if (!parents_.empty()) parents_.back() = true;
            if (depth_ > 0) Indent(depth_);
        }
        out_ += '<';
        out_ += name;
    }
    void Attribute(std::string_view name, std::string_view value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        out_ += value;
        out_ += '"';
    }
    // Empty elements are self-closed when the name is void or in package mode, otherwise written
    // as an open and close pair. Only non-empty elements raise depth_.
    void EndOfStart(std::string_view name, bool empty) {
        if (empty) {
            if (IsVoid(name) || package_) {
                out_ += "/>";
            } else {
                out_ += "></";
                out_ += name;
                out_ += '>';
            }
            return;
        }
        out_ += '>';
        ++depth_;
        if (package_) parents_.push_back(false);
    }
    void Close(std::string_view name) {
        // The closing tag goes on its own line only for a package element that had child elements;
        // an element holding only text closes on its own line.
        if (package_ && parents_.size() == depth_ && parents_.back()) Indent(depth_ - 1);
        if (!parents_.empty()) parents_.pop_back();
        out_ += "</";
        out_ += name;
        out_ += '>';
        --depth_;
    }
    void Finish() {}
    std::string Take() { return std::move(out_); }

private:
    void Indent(std::size_t depth) {
        out_ += '\n';
        out_.append(2 * depth, ' ');
    }

    bool package_;
    std::string out_;
    std::size_t depth_ = 0;
    std::vector<bool> parents_;  // package elements open: whether each has child elements
};

// The attribute names of one element, to find one given twice: a short list looked
// through, a set beyond it.
class NamesSeen {
public:
    // Up to 16 names are searched in the vector. The 17th distinct name moves them all into the
    // set, which then handles every later insert.
    void Clear() {
        few_.clear();
        many_.clear();
    }
    bool Insert(const std::string& name) {
        if (many_.empty()) {
            for (const std::string& seen : few_)
                if (seen == name) return false;
            if (few_.size() < 16) {
                few_.push_back(name);
                return true;
            }
            many_.insert(few_.begin(), few_.end());
        }
        return many_.insert(name).second;
    }

private:
    std::vector<std::string> few_;
    std::set<std::string> many_;
};

// The markup to a MarkupHandler, text gathered into runs between tags.
class HandedOver {
public:
    // Values go to the handler as an XML parser would give them, unescaped, so every plain byte
    // can be spanned.
    static constexpr Spelling kValues = Spelling::AsXmlReads;
    static constexpr bool StandsAsItIs(unsigned char) { return true; }

    explicit HandedOver(MarkupHandler& handler) : handler_(handler) {}

    // Bytes already handed over plus pending text, which is what maxOutput is checked against.
    std::size_t Size() const { return given_ + run_.size(); }
    void Char(std::uint32_t cp) {
        if (XmlHolds(cp)) AppendUtf8(run_, cp);
    }
    void Span(std::string_view text) { run_.append(text); }
    void Open(std::string_view name) {
        // Pending text is handed over before each element event, so the handler sees text runs
        // between tags.
        Flush();
        given_ += name.size();
        handler_.OpenElement(name);
    }
    void Attribute(std::string_view name, std::string_view value) {
        given_ += name.size() + value.size();
        handler_.Attribute(name, value);
    }
    // Empty elements close at once; the others close when their closing tag is read.
    void EndOfStart(std::string_view name, bool empty) {
        if (empty) handler_.CloseElement(name);
    }
    void Close(std::string_view name) {
        Flush();
        handler_.CloseElement(name);
    }
    void Finish() { Flush(); }

private:
    void Flush() {
        if (run_.empty()) return;
        handler_.Text(run_);
        given_ += run_.size();
        run_.clear();
    }

    MarkupHandler& handler_;
    std::string run_;
    std::size_t given_ = 0;
};

template <class Out>
class Decoder {
public:
    Decoder(std::string_view in, const MarkupContext& ctx, Out& out) : in_(in), ctx_(ctx), out_(out) {}

    void Run() {
        for (;;) {
            // Checked before each code point, so the limit is caught within one step of being
            // passed.
            if (out_.Size() > ctx_.maxOutput)
                Fail("grows beyond " + std::to_string(ctx_.maxOutput) + " bytes when read back; the file is damaged or hostile");
            const std::uint32_t cp = Next();
            if (cp == kEnd) break;
            if (cp != 0) {
                // Outside the root only whitespace is allowed between elements.
                if (open_.empty() && cp != ' ' && cp != '\t' && cp != '\n' && cp != '\r')
                    Fail("holds text outside its root element");
                out_.Char(cp);
                if (!open_.empty()) SpanOfText();
                continue;
            }
            const std::uint32_t flags = Must("a tag");
            if (flags == 0) Fail("holds a tag without flags");
            if (!(flags & kOpen)) {
                if (!(flags & kClose)) Fail("holds a tag that neither opens nor closes");
                // A closing tag is its flags followed by a zero.
                if (Must("a closing tag") != 0) Fail("holds a closing tag that does not end");
                if (open_.empty()) Fail("closes more elements than it opens");
                out_.Close(open_.back());
                open_.pop_back();
                continue;
            }
            if (flags & kAtom) Fail("names its tags through an atom table, which Kestrune does not read");
            // roots_ counts each element opened with nothing open, so the second one fails.
            if (open_.empty() && roots_++ > 0) Fail("holds a second root element");
            OpenElement(flags);
        }
        if (!open_.empty()) Fail("ends before its element <" + open_.back() + "> is closed");
        if (roots_ == 0) Fail("holds no element");
        out_.Finish();
    }

private:
    // start_ is the offset of the code point being read when the failure is found.
    [[noreturn]] void Fail(const std::string& what) const {
        throw LitReadError("The book is damaged: " + ctx_.what + " " + what + " (at byte " + std::to_string(start_) + ").");
    }

    // The next code point, kEnd at the end of the stream.
    std::uint32_t Next() {
        start_ = pos_;
        if (pos_ >= in_.size()) return kEnd;
        std::uint32_t cp = 0;
        if (!NextCodePoint(in_, pos_, cp)) Fail("holds bytes that are not UTF-8");
        return cp;
    }

    // The text after the character just read, written at once up to a tag or to a
    // character the output does not take as it stands (a control, a byte that is not UTF-8
    // or spells its character too long, a character XML cannot hold, one the output
    // escapes). The span ends where the output would pass ctx.maxOutput, so that the limit
    // is found at the same character as one character at a time.
    void SpanOfText() {
        if (out_.Size() > ctx_.maxOutput) return;
        const std::size_t room = ctx_.maxOutput - out_.Size(), left = in_.size() - pos_;
        const std::size_t limit = pos_ + (room >= left ? left : room + 1);
        std::size_t end = pos_, last = start_;
        while (end < limit) {
            const auto c = static_cast<unsigned char>(in_[end]);
            if ((c >= 0x20 && c < 0x80) || c == '\t' || c == '\n' || c == '\r') {
                if (!Out::StandsAsItIs(c)) break;
                last = end++;
                continue;
            }
            // Continuation bytes and the lead bytes C0 and C1 end the span. So do three- and
            // four-byte forms that are overlong, surrogates, U+FFFE or U+FFFF. Char then drops or
            // re-encodes them.
            if (c < 0xC2 || c > 0xF4) break;
            std::size_t next = end;
            std::uint32_t cp = 0;
            if (!NextCodePoint(in_, next, cp) || next > limit) break;
            const std::size_t length = next - end;
            if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0xFFFE)) || (length == 4 && cp < 0x10000))
                break;
            last = end;
            end = next;
        }
        if (end == pos_) return;
        out_.Span(in_.substr(pos_, end - pos_));
        pos_ = end;
        // start_ moves to the span's last character so that later errors point past the text just
        // written.
        start_ = last;
    }

    std::uint32_t Must(const char* what) {
        const std::uint32_t cp = Next();
        if (cp == kEnd) Fail(std::string("ends inside ") + what);
        return cp;
    }

    // n code points as UTF-8, spelled as asked.
    std::string Chars(std::uint32_t n, Spelling spelling, const char* what) {
        std::string s;
        CharsInto(s, n, spelling, what);
        return s;
    }
    void CharsInto(std::string& s, std::uint32_t n, Spelling spelling, const char* what) {
        // Each code point takes at least one byte, so a count larger than the remaining bytes
        // cannot be met.
        if (n > in_.size() - pos_) Fail(std::string("declares ") + what + " longer than the stream");
        for (std::uint32_t i = 0; i < n; ++i) {
            // Printable ASCII is copied directly except when values are escaped. Other code points
            // are kept as they are for names, and dropped if XML cannot hold them for XML-read
            // values.
            if (spelling != Spelling::XmlEscaped) {
                // Printable ASCII stands as it is.
                const auto c = static_cast<unsigned char>(in_[pos_]);
                if (c >= 0x20 && c < 0x80) {
                    start_ = pos_++;
                    s += static_cast<char>(c);
                    continue;
                }
            }
            std::uint32_t cp = Must(what);
            if (spelling == Spelling::XmlEscaped) AppendXmlChar(s, cp, true);
            else if (spelling == Spelling::AsItStands || XmlHolds(cp)) AppendUtf8(s, cp);
        }
    }

    std::string CustomName() {
        const std::uint32_t n = Must("a name");
        // Lengths are stored plus one, so 4 means three characters and 0 is invalid.
        if (n == 0) Fail("holds a name of no length");
        std::string name = Chars(n - 1, Spelling::AsItStands, "a name");
        if (!IsXmlName(name)) Fail("holds the name \"" + name + "\", which XML cannot hold");
        return name;
    }

    void OpenElement(std::uint32_t flags) {
        const NameTables& t = Tables();
        const bool page = ctx_.kind == MarkupKind::Page;
        const std::uint32_t tag = Must("a tag");
        std::string name;
        if (tag == kCustomName) {
            name = CustomName();
        } else {
            const auto& tags = page ? t.pageTags : t.packageTags;
            const auto it = tags.find(tag);
            if (it == tags.end()) Fail("holds the unknown tag code " + std::to_string(tag));
            name = it->second;
        }
        out_.Open(name);
        seen_.Clear();
        for (;;) {
            const std::uint32_t code = Must("a tag's attributes");
            if (code == 0) break;
            std::string attr;
            bool censored = false;
            if (code == kCustomName) {
                attr = CustomName();
                // Custom package attribute names starting with '%', and table names starting with
                // '%', are read but never written or checked for duplicates.
                censored = !page && attr[0] == '%';
            } else if (page) {
                // Page attributes are looked up first under the tag and then in the general page
                // table; custom-named tags use only the general one.
                auto it = t.tagAttributes.find((std::uint64_t{tag} << 32) | code);
                if (tag == kCustomName || it == t.tagAttributes.end()) {
                    const auto g = t.pageAttributes.find(code);
                    if (g == t.pageAttributes.end())
                        Fail("holds the unknown attribute code " + std::to_string(code) + " on <" + name + ">");
                    attr = g->second;
                } else {
                    attr = it->second;
                }
            } else {
                const auto it = t.packageAttributes.find(code);
                if (it == t.packageAttributes.end())
                    Fail("holds the unknown attribute code " + std::to_string(code) + " on <" + name + ">");
                attr = it->second;
                censored = attr[0] == '%';
            }
            // Reused across attributes so that its allocation is kept.
            std::string& value = value_;
            Value(attr, value);
            if (censored) continue;
            if (!seen_.Insert(attr)) Fail("gives <" + name + "> the attribute " + attr + " twice");
            // Books keep style sheets under the older media type; packages name them
            // text/css, which is what the package check and every reader take.
            if (!page && attr == "media-type" && value == "text/x-oeb1-css") value = "text/css";
            out_.Attribute(attr, value);
        }
        // A tag that both opens and closes is empty and is never pushed onto open_.
        out_.EndOfStart(name, (flags & kClose) != 0);
        if (!(flags & kClose)) open_.push_back(std::move(name));
    }

    // An attribute's value as the output spells it; links to the book's items as relative
    // paths.
    void Value(const std::string& attr, std::string& value) {
        value.clear();
        const std::uint32_t first = Must("an attribute value");
        if (first == kNumberValue) {
            const std::uint32_t n = Must("a number");
            if (n == 0) Fail("holds a number value of no length");
            value = std::to_string(n - 1);
            return;
        }
        if (first == 0) Fail("holds an attribute value of no length");
        const std::uint32_t n = first - 1;
        if (n == 0 || (attr != "href" && attr != "src")) {
            CharsInto(value, n, Out::kValues, "an attribute value");
            return;
        }
        const std::uint32_t kind = Must("a link");
        const std::string rest = Chars(n - 1, Spelling::AsItStands, "a link");
        std::string link;
        if (kind == 2 && ctx_.hrefById) {
            const std::size_t hash = rest.find('#');
            const std::string id = rest.substr(0, hash);
            const auto it = ctx_.hrefById->find(id);
            if (it == ctx_.hrefById->end()) Fail("links to \"" + id + "\", which the book's manifest does not hold");
            link = RelativeHref(ctx_.ownHref, it->second);
            if (hash != std::string::npos) link += rest.substr(hash);
        } else if (kind == 2 || kind == 3) {
            link = rest;
        } else {
            AppendUtf8(link, kind);
            link += rest;
        }
        // Control bytes are dropped from links. When values are escaped, only &, < and " need
        // references.
        for (std::size_t i = 0; i < link.size(); ++i) {
            const char c = link[i];
            if (static_cast<unsigned char>(c) < 0x20) continue;
            if (Out::kValues != Spelling::XmlEscaped) value += c;
            else if (c == '&') value += "&amp;";
            else if (c == '<') value += "&lt;";
            else if (c == '"') value += "&quot;";
            else value += c;
        }
    }

    std::string_view in_;
    const MarkupContext& ctx_;
    Out& out_;
    std::size_t pos_ = 0, start_ = 0;
    std::vector<std::string> open_;
    int roots_ = 0;
    NamesSeen seen_;     // the attributes of the element being opened
    std::string value_;  // the value of the attribute being read, kept for its room
};

// Splits on '/' and keeps empty segments: "a/b/c.html" gives {a, b, c.html}, "x" gives {x}, and a
// trailing slash gives an empty last segment.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

// The lead byte sets how many continuation bytes follow. The call fails on a stray continuation
// byte or a lead of F8 or above, on truncation, on a bad continuation byte, or above U+10FFFF, and
// pos moves only on success. Overlong forms and surrogates pass here and are filtered by callers.
bool NextCodePoint(std::string_view s, std::size_t& pos, std::uint32_t& cp) {
    if (pos >= s.size()) return false;
    const auto c = static_cast<unsigned char>(s[pos]);
    int more;
    if (c < 0x80) { more = 0; cp = c; }
    else if ((c & 0xE0) == 0xC0) { more = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { more = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { more = 3; cp = c & 0x07; }
    else return false;
    // Needs more bytes after pos; "more >= size - pos" means fewer remain.
    if (static_cast<std::size_t>(more) >= s.size() - pos) return false;
    for (int i = 1; i <= more; ++i) {
        const auto d = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((d & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp > 0x10FFFF) return false;
    pos += static_cast<std::size_t>(more) + 1;
    return true;
}

std::string DecodeMarkup(std::string_view markup, const MarkupContext& ctx) {
    // Reserves a quarter more than the input, since escapes and indentation make the output grow.
    XmlText out(ctx.kind, markup.size() + markup.size() / 4);
    Decoder<XmlText>(markup, ctx, out).Run();
    return out.Take();
}

std::size_t DecodeMarkup(std::string_view markup, const MarkupContext& ctx, MarkupHandler& handler) {
    HandedOver out(handler);
    Decoder<HandedOver>(markup, ctx, out).Run();
    // Returns the total bytes of names, values and text handed over.
    return out.Size();
}

// The last segment of each path is a file name and is never counted as common. From
// "text/ch1.html" to "images/a.png" gives "../images/a.png"; from "a/b.html" to "a/c.html" gives
// "c.html". Then '%', '#' and '?' become %25, %23 and %3F. A fragment Value appends afterwards
// stays unencoded.
std::string RelativeHref(const std::string& from, const std::string& target) {
    const std::vector<std::string> a = Segments(from), b = Segments(target);
    std::size_t common = 0;
    while (common + 1 < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
    std::string path;
    for (std::size_t i = common; i + 1 < a.size(); ++i) path += "../";
    for (std::size_t i = common; i < b.size(); ++i) path += (i > common ? "/" : "") + b[i];
    std::string out;
    static const char* const kHex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '#' || c == '?') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace quillory::kestrune::lit
