#include "epub/PageRepair.h"

#include "package/LinkDiscovery.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "epub/XmlNodes.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "text/Encodings.h"
#include "text/Percent.h"

namespace quillory {

using namespace std::string_view_literals;

namespace {

using namespace epubxml;

constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

std::string SingleBlanks(const std::string& s) {
    std::string out;
    bool blank = false;
    for (const char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            blank = !out.empty();
        } else {
            if (blank) out += ' ';
            blank = false;
            out += c;
        }
    }
    return out;
}

// Where the first character XML 1.0 cannot hold stands (a control character other than
// tab and line ends, U+FFFE, U+FFFF, a byte that is not UTF-8), or npos when there is
// none, as nearly always.
std::size_t FirstNonXmlChar(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = bytes[i];
        if (b >= 0x20 && b < 0x80) {
            ++i;
            continue;
        }
        int length = static_cast<int>(std::min<std::size_t>(text.size() - i, 4));
        const int c = xmlGetUTF8Char(bytes + i, &length);
        if (c < 0 || length <= 0 || !IsXmlCharacter(static_cast<unsigned long>(c))) return i;
        i += static_cast<std::size_t>(length);
    }
    return std::string_view::npos;
}

// The text without the characters XML 1.0 cannot hold, which the HTML parser keeps from
// an old page's bytes: written out, they would make a page or the navigation unreadable
// as XML.
std::string XmlCharsOnly(std::string_view text) {
    const std::size_t first = FirstNonXmlChar(text);
    if (first == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, first));
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = first; i < text.size();) {
        int length = static_cast<int>(std::min<std::size_t>(text.size() - i, 4));
        const int c = xmlGetUTF8Char(bytes + i, &length);
        if (c < 0 || length <= 0) {  // not UTF-8: libxml2 holds no such text
            ++i;
            continue;
        }
        if (IsXmlCharacter(static_cast<unsigned long>(c))) out.append(text.substr(i, static_cast<std::size_t>(length)));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// All the text inside a node, with only the characters XML can hold.
std::string XmlTextOf(const xmlNode* node) { return XmlCharsOnly(AllText(node)); }

bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasScheme(const std::string& value) {
    if (value.empty() || !std::isalpha(static_cast<unsigned char>(value[0]))) return false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ':') return i > 1;  // "c:" is a drive, not a scheme
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Could the text stand as an address as it is? Only the characters an address may hold
// (letters, digits, "!$&'()*+,-./:;=?@_~[]", any character beyond ASCII), "%" only before
// two hexadecimal digits, "#" once.
bool IsUrlText(const std::string& address) {
    static const std::string marks = "!$&'()*+,-./:;=?@_~[]";
    bool fragment = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c >= 0x80 || std::isalnum(c) || marks.find(static_cast<char>(c)) != std::string::npos) continue;
        if (c == '#' && !fragment) {
            fragment = true;
            continue;
        }
        if (c == '%' && i + 2 < address.size() && std::isxdigit(static_cast<unsigned char>(address[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(address[i + 2]))) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// An anchor as an XML name: letters, digits, "-", "_" and "." of ASCII, starting with a
// letter or "_".
std::string XmlNameOf(const std::string& anchor) {
    std::string out;
    for (const char c : anchor) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) && u < 0x80) || c == '-' || c == '_' || c == '.' ? c : '_';
    }
    if (out.empty() || !(std::isalpha(static_cast<unsigned char>(out[0])) || out[0] == '_')) out = "id_" + out;
    return out;
}

// A CSS value from an old attribute, without anything that could end the declaration.
std::string CssValue(const std::string& value) {
    std::string out;
    for (const char c : Trimmed(value))
        if (!std::strchr(";{}<>\"\\", c)) out += c;
    return out;
}

// "10" -> "10px", "50%" -> "50%", anything else -> empty.
std::string CssLength(const std::string& value) {
    const std::string v = Trimmed(value);
    if (IsDigits(v)) return v + "px";
    if (v.size() > 1 && v.back() == '%' && IsDigits(v.substr(0, v.size() - 1))) return v;
    return "";
}

std::string FontSize(const std::string& value) {
    const std::string v = Trimmed(value);
    if (v.empty()) return "";
    if (v[0] == '+') return "larger";
    if (v[0] == '-') return "smaller";
    static const char* sizes[] = {"x-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xx-large"};
    if (IsDigits(v)) return sizes[std::min(std::stoi(v.substr(0, 2)), 7)];
    return "";
}

std::string FontFamily(const std::string& value) {
    std::string out;
    std::size_t start = 0;
    const std::string v = CssValue(value);
    while (start <= v.size()) {
        std::size_t comma = v.find(',', start);
        if (comma == std::string::npos) comma = v.size();
        std::string family = Trimmed(v.substr(start, comma - start));
        family.erase(std::remove(family.begin(), family.end(), '\''), family.end());
        if (!family.empty()) {
            if (!out.empty()) out += ",";
            out += family.find(' ') != std::string::npos ? "'" + family + "'" : family;
        }
        start = comma + 1;
    }
    return out;
}

const std::unordered_set<std::string_view>& BlockElements() {
    static const std::unordered_set<std::string_view> set{"address", "article", "aside", "blockquote", "caption", "colgroup",
                                           "dd", "div", "dl", "dt", "fieldset", "figcaption", "figure",
                                           "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr",
                                           "li", "nav", "ol", "p", "pre", "section", "table", "tbody",
                                           "td", "tfoot", "th", "thead", "tr", "ul"};
    return set;
}

// Elements whose content must be phrasing content, with the style that keeps their look
// when they have to become a div because a block sits inside them.
const std::unordered_map<std::string_view, std::string>& PhrasingElements() {
    static const std::unordered_map<std::string_view, std::string> map{
        {"p", "margin-top:1em;margin-bottom:1em;"},
        {"h1", "font-size:2em;font-weight:bold;margin-top:0.67em;margin-bottom:0.67em;"},
        {"h2", "font-size:1.5em;font-weight:bold;margin-top:0.83em;margin-bottom:0.83em;"},
        {"h3", "font-size:1.17em;font-weight:bold;margin-top:1em;margin-bottom:1em;"},
        {"h4", "font-weight:bold;margin-top:1.33em;margin-bottom:1.33em;"},
        {"h5", "font-size:0.83em;font-weight:bold;margin-top:1.67em;margin-bottom:1.67em;"},
        {"h6", "font-size:0.67em;font-weight:bold;margin-top:2.33em;margin-bottom:2.33em;"},
        {"pre", "white-space:pre;font-family:monospace;margin-top:1em;margin-bottom:1em;"},
        {"span", ""},
        {"b", "font-weight:bold;"},
        {"strong", "font-weight:bold;"},
        {"i", "font-style:italic;"},
        {"em", "font-style:italic;"},
        {"cite", "font-style:italic;"},
        {"dfn", "font-style:italic;"},
        {"var", "font-style:italic;"},
        {"u", "text-decoration:underline;"},
        {"s", "text-decoration:line-through;"},
        {"code", "font-family:monospace;"},
        {"kbd", "font-family:monospace;"},
        {"samp", "font-family:monospace;"},
        {"small", "font-size:smaller;"},
        {"sub", "vertical-align:sub;font-size:smaller;"},
        {"sup", "vertical-align:super;font-size:smaller;"},
        {"abbr", ""},
        {"q", ""},
        {"bdo", ""},
        {"mark", ""},
        {"legend", ""},
    };
    return map;
}

// Old and foreign elements, and the element of today that takes their place with the
// style that keeps their look.
struct Replacement {
    const char* tag;
    const char* style;
};
const std::unordered_map<std::string_view, Replacement>& Replacements() {
    static const std::unordered_map<std::string_view, Replacement> map{
        {"font", {"span", ""}},
        {"basefont", {"span", ""}},
        {"center", {"div", "text-align:center;"}},
        {"tt", {"span", "font-family:monospace;"}},
        {"big", {"span", "font-size:larger;"}},
        {"strike", {"s", ""}},
        {"acronym", {"abbr", ""}},
        {"dir", {"ul", ""}},
        {"menu", {"ul", ""}},
        {"listing", {"pre", ""}},
        {"xmp", {"pre", ""}},
        {"plaintext", {"pre", ""}},
        {"nobr", {"span", "white-space:nowrap;"}},
        {"blink", {"span", ""}},
        {"marquee", {"div", ""}},
        {"main", {"div", ""}},
        {"details", {"div", ""}},
        {"summary", {"div", ""}},
        {"noscript", {"div", ""}},
        {"noframes", {"div", ""}},
        {"form", {"div", ""}},
        {"layer", {"div", ""}},
        {"ilayer", {"div", ""}},
        {"multicol", {"div", ""}},
        {"ins", {"span", "text-decoration:underline;"}},
        {"del", {"s", ""}},
        {"time", {"span", ""}},
        {"label", {"span", ""}},
        {"button", {"span", ""}},
        {"select", {"span", ""}},
        {"option", {"span", ""}},
        {"optgroup", {"span", ""}},
        {"textarea", {"span", ""}},
        {"object", {"span", ""}},
        {"applet", {"span", ""}},
        {"map", {"span", ""}},
        {"video", {"span", ""}},
        {"audio", {"span", ""}},
        {"ruby", {"span", ""}},
        {"rb", {"span", ""}},
        {"rt", {"span", ""}},
        {"rp", {"span", ""}},
        {"address", {"address", "font-style:italic;"}},
    };
    return map;
}

// Dropped with everything inside: nothing of them is text of the book.
bool IsDropped(std::string_view tag) {
    static const std::unordered_set<std::string_view> set{"script", "embed", "param", "area", "source", "track", "frame",
                                           "iframe", "canvas", "input", "spacer", "meta", "base", "link",
                                           "head", "title", "style", "wbr"};
    return set.count(tag) > 0;
}

// Local files outside the book and scripts have no place in it.
bool IsRefusedAddress(const std::string& value) {
    const std::string lower = Lower(Trimmed(value));
    for (const char* refused : {"file:", "javascript:", "vbscript:"})
        if (lower.rfind(refused, 0) == 0) return true;
    return false;
}

bool IsKept(std::string_view tag) {
    static const std::unordered_set<std::string_view> set{"a", "br", "img", "hr", "col", "article", "aside", "nav", "section",
                                           "header", "footer", "figure", "figcaption"};
    return set.count(tag) > 0 || BlockElements().count(tag) > 0 || PhrasingElements().count(tag) > 0;
}

bool IsVoid(const std::string& tag) { return tag == "br"sv || tag == "img"sv || tag == "hr"sv || tag == "col"sv; }

// Leaves out the characters XML 1.0 cannot hold from every text and attribute value of a
// written page.
void DropNonXmlChars(xmlNode* root) {
    const auto clean = [](xmlNode* text) {
        if (!text->content) return;
        const std::string_view content(reinterpret_cast<const char*>(text->content));
        if (FirstNonXmlChar(content) != std::string_view::npos) xmlNodeSetContent(text, X(XmlCharsOnly(content)));
    };
    std::vector<xmlNode*> stack{root};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) clean(node);
        if (node->type != XML_ELEMENT_NODE) continue;
        for (xmlAttr* a = node->properties; a; a = a->next)
            for (xmlNode* c = a->children; c; c = c->next)
                if (c->type == XML_TEXT_NODE) clean(c);
        for (xmlNode* c = node->children; c; c = c->next) stack.push_back(c);
    }
}

}  // namespace

const std::string* EpubNames::Href(const std::string& href) const {
    const auto it = files.find(href);
    if (it != files.end()) return &it->first;
    const std::string lower = Lower(href);
    for (const auto& entry : files)
        if (Lower(entry.first) == lower) return &entry.first;
    return nullptr;
}

std::string EpubNames::FileName(const std::string& href) const {
    const std::string* key = Href(href);
    return key ? files.at(*key) : "";
}

namespace {

struct ParserContextFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextFree>;

// Did the parser read the page to its end? It stops early without a word when it halts
// (nesting or memory beyond its limits) or takes a stray byte for the end of the input.
bool ReadToTheEnd(const xmlParserCtxt* ctxt) {
    if (ctxt->disableSAX != 0 || ctxt->instate == XML_PARSER_EOF) return false;
    return !ctxt->input || !ctxt->input->cur || ctxt->input->cur >= ctxt->input->end;
}

// How deep the elements of the tree nest (the root element is 1), counted without
// recursion.
std::size_t NestingDepth(const xmlNode* root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const xmlNode*, std::size_t>> stack;
    if (root) stack.emplace_back(root, 1);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const xmlNode* c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) stack.emplace_back(c, depth + 1);
    }
    return deepest;
}

}  // namespace

XmlDocPtr ParseBookPage(const std::string& bytes, const std::string& name) {
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A NUL is no character of a page, and the HTML parser would take it for the end of
    // the page and drop every word after it. Only a page that holds one is copied.
    std::string withoutNul;
    if (text.find('\0') != std::string_view::npos) {
        withoutNul.assign(text);
        withoutNul.erase(std::remove(withoutNul.begin(), withoutNul.end(), '\0'), withoutNul.end());
        text = withoutNul;
    }
    if (text.size() > 0x7FFFFFFF)
        throw PlatformError("The page \"" + name + "\" is larger than 2 GB; the EPUB copy cannot hold it.");
    const bool utf8 = IsValidUtf8(text);
    const char* encoding = utf8 ? "UTF-8" : "windows-1252";
    const int size = static_cast<int>(text.size());
    // The parsers' own limit on nesting (256) would cut a deep page silently: it is lifted,
    // and kMaxPageDepth below is the limit, told as an error.
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    XmlDocPtr doc;
    bool whole = true;
    if (const ParserContextPtr xml{xmlNewParserCtxt()}) {
        // UTF-8 is the XML parser's own: it reads such a page in place, without a decoder
        // copying it, and is told to pass over an encoding the page declares.
        doc.reset(xmlCtxtReadMemory(xml.get(), text.data(), size, name.c_str(), utf8 ? nullptr : encoding,
                                    XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_NOCDATA |
                                        XML_PARSE_HUGE | XML_PARSE_COMPACT | (utf8 ? XML_PARSE_IGNORE_ENC : 0)));
    }
    if (!doc) {
        if (const ParserContextPtr html{htmlNewParserCtxt()}) {
            doc.reset(htmlCtxtReadMemory(html.get(), text.data(), size, name.c_str(), encoding,
                                         HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                             HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT | XML_PARSE_HUGE));
            whole = ReadToTheEnd(html.get());
        }
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc && !whole)
        throw PlatformError("The page \"" + name +
                            "\" could not be read to its end, and the EPUB copy would lose the words after that point.");
    if (doc && NestingDepth(xmlDocGetRootElement(doc.get())) > kMaxPageDepth)
        throw PlatformError("The page \"" + name + "\" nests its elements more than " + std::to_string(kMaxPageDepth) +
                            " deep, deeper than the EPUB copy can hold.");
    return doc;
}

std::map<std::string, std::string> PageAnchors(xmlDoc* page) {
    std::map<std::string, std::string> anchors;
    UniqueNames used(false);
    std::size_t seen = 0;
    const auto add = [&](const std::string& anchor) {
        if (anchor.empty() || anchors.count(anchor)) return;
        const std::string base = XmlNameOf(anchor);
        anchors[anchor] = used.Take(base, [&base](int n) { return base + "_" + std::to_string(n); });
    };
    ForEachElement(xmlDocGetRootElement(page), [&](xmlNode* node) {
        if (++seen % 4096 == 0) StopIfRequested();
        add(Attribute(node, "id"));
        if (LowerLocalName(node) == "a"sv) add(Attribute(node, "name"));
        return Walk::Into;
    });
    return anchors;
}

namespace {

// The EPUB address of an anchor of the book's file href: its EPUB name, and the anchor's
// id when the file is a page that has the anchor.
std::string AnchorAddress(const std::string& href, const std::string& anchor, const EpubNames& names) {
    std::string result = names.files.at(href);
    const auto page = names.anchors.find(href);
    if (page != names.anchors.end()) {
        const auto id = page->second.find(anchor);
        if (id != page->second.end()) result += "#" + id->second;
    }
    return result;
}

}  // namespace

std::string EpubAddress(const std::string& value, const std::string& pageHref, const EpubNames& names) {
    const std::string address = Trimmed(value);
    if (HasScheme(address)) {
        // Local files outside the book and scripts have no place in it.
        if (IsRefusedAddress(address)) return "";
        // Words written where an address belongs ("mailto:jo at example dot org") are
        // no address: the link goes, its words stay.
        if (!IsUrlText(address)) return "";
        if (Lower(address).rfind("mailto:", 0) == 0 && address.find('@') == std::string::npos) return "";
        return address;
    }
    const std::size_t hash = address.find('#');
    std::string path = PercentDecoded(address.substr(0, std::min(hash, address.find('?'))));
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    // An address is read from the folder of the page or style sheet that writes it.
    const std::string inFolder = path.empty() ? std::string() : NameInSourceFolder(pageHref, path);
    const std::string* target = names.Href(path.empty() ? pageHref : inFolder.empty() ? path : inFolder);
    if (!target && !inFolder.empty()) target = names.Href(path);
    if (!target) return "";
    if (hash == std::string::npos || hash + 1 >= address.size()) return names.files.at(*target);
    const std::string anchor = PercentDecoded(address.substr(hash + 1));
    if (names.later && names.later->Waits(*target)) return names.later->Mark(*target, anchor);
    return AnchorAddress(*target, anchor, names);
}

void LaterAnchors::StartPage(const std::string& pageBytes) {
    prefix_ = "later-anchor-";
    while (pageBytes.find(prefix_) != std::string::npos) prefix_ += 'x';
    pageStart_ = marks_.size();
}

std::string LaterAnchors::Mark(const std::string& href, const std::string& anchor) {
    marks_.emplace_back(href, anchor);
    return prefix_ + std::to_string(marks_.size() - 1) + ".";
}

bool LaterAnchors::FindMarks(const std::string& written, std::vector<Spot>& spots) const {
    spots.clear();
    std::vector<bool> seen(marks_.size() - pageStart_, false);
    for (std::size_t at = written.find(prefix_); at != std::string::npos; at = written.find(prefix_, at + 1)) {
        std::size_t end = at + prefix_.size();
        std::size_t mark = 0;
        while (end < written.size() && written[end] >= '0' && written[end] <= '9' && end - at - prefix_.size() < 18)
            mark = mark * 10 + static_cast<std::size_t>(written[end++] - '0');
        if (end == at + prefix_.size() || end >= written.size() || written[end] != '.') return false;
        if (mark < pageStart_ || mark >= marks_.size() || seen[mark - pageStart_]) return false;
        seen[mark - pageStart_] = true;
        spots.push_back({at, end + 1 - at, mark});
    }
    return spots.size() == seen.size();
}

std::string LaterAnchors::Filled(std::string written, const std::vector<Spot>& spots, const EpubNames& names) const {
    if (spots.empty()) return written;
    std::string out;
    out.reserve(written.size() + 16 * spots.size());
    std::size_t last = 0;
    for (const Spot& spot : spots) {
        out.append(written, last, spot.at - last);
        out += AnchorAddress(marks_[spot.mark].first, marks_[spot.mark].second, names);
        last = spot.at + spot.length;
    }
    out.append(written, last, std::string::npos);
    return out;
}

std::string RenameStyleAddresses(const std::string& css, const std::string& sheetHref, const EpubNames& names) {
    // The addresses of "url(" (blanks and a quote may follow) and of "@import" with a
    // quote, in any letter case, each up to the next quote or ")". Scanned by hand: a
    // regex matcher recursing once per character overflows the stack on a long address
    // (a data: URL of a few dozen kilobytes).
    const auto startsWith = [&css](std::size_t at, const char* word) {
        const std::size_t n = std::strlen(word);
        if (css.size() - at < n) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (std::tolower(static_cast<unsigned char>(css[at + k])) != word[k]) return false;
        return true;
    };
    const auto isBlank = [&css](std::size_t at) {
        return at < css.size() && std::isspace(static_cast<unsigned char>(css[at]));
    };
    const auto isQuote = [&css](std::size_t at) { return at < css.size() && (css[at] == '\'' || css[at] == '"'); };
    std::string out;
    std::size_t last = 0;
    for (std::size_t i = 0; i < css.size(); ++i) {
        std::size_t value = std::string::npos;
        if (startsWith(i, "url(")) {
            value = i + 4;
            while (isBlank(value)) ++value;
            if (isQuote(value)) ++value;
        } else if (startsWith(i, "@import") && isBlank(i + 7)) {
            value = i + 7;
            while (isBlank(value)) ++value;
            value = isQuote(value) ? value + 1 : std::string::npos;
        }
        if (value == std::string::npos) continue;
        const std::size_t end = std::min(css.find_first_of("'\")", value), css.size());
        if (end == value) continue;
        const std::string old = css.substr(value, end - value);
        std::string renamed;  // a script or a local file outside the book: left out
        if (!IsRefusedAddress(old)) {
            const bool local = !HasScheme(Trimmed(old));
            renamed = local ? EpubAddress(old, sheetHref, names) : "";
            const std::string written = Trimmed(old).substr(0, Trimmed(old).find('#'));
            const auto isEpubName = [&names, &written] {
                for (const auto& file : names.files)
                    if (file.second == written) return true;
                return false;
            };
            if (renamed.empty() && local && !written.empty() && !isEpubName()) {
                // A file of the folder that the book does not hold (it was missing): an
                // EPUB may name no such file. Its @import rule goes; its url() is none.
                // An address that already names a file of the EPUB stays.
                std::size_t from = i;
                while (from > last && std::isspace(static_cast<unsigned char>(css[from - 1]))) --from;
                const bool imported = startsWith(i, "@import") || (from >= last + 7 && startsWith(from - 7, "@import"));
                const std::size_t stop = css.find(imported ? ';' : ')', end);
                if (stop != std::string::npos) {
                    const std::size_t cut = imported && !startsWith(i, "@import") ? from - 7 : i;
                    out.append(css, last, cut - last);
                    if (!imported) out += "none";
                    last = stop + 1;
                    i = stop;
                    continue;
                }
            }
            if (renamed.empty()) renamed = old;
        }
        out.append(css, last, value - last);
        out += renamed;
        last = end;
        i = end - 1;
    }
    out.append(css, last, std::string::npos);
    return out;
}

std::vector<EpubTocEntry> PageLinks(xmlDoc* page, const std::string& pageHref, const EpubNames& names) {
    // The EPUB names of the pages: a link to a picture or a style sheet is no entry.
    std::set<std::string> pages;
    for (const auto& entry : names.anchors) pages.insert(names.FileName(entry.first));
    std::vector<EpubTocEntry> entries;
    ForEachElement(xmlDocGetRootElement(page), [&](xmlNode* node) {
        if (LowerLocalName(node) != "a"sv || !HasAttribute(node, "href")) return Walk::Into;
        const std::string href = Attribute(node, "href");
        const std::string target = HasScheme(Trimmed(href)) ? "" : EpubAddress(href, pageHref, names);
        const std::string own = names.FileName(pageHref);
        if (!target.empty() && target.rfind(own, 0) != 0 && pages.count(target.substr(0, target.find('#'))))
            entries.push_back({target, SingleBlanks(XmlTextOf(node))});
        return Walk::Over;
    });
    return entries;
}

std::string PageTitle(xmlDoc* page) {
    std::string heading;
    std::string title;
    ForEachElement(xmlDocGetRootElement(page), [&](xmlNode* node) {
        const std::string tag = LowerLocalName(node);
        if (tag == "title"sv) {
            title = SingleBlanks(XmlTextOf(node));
            if (!title.empty()) return Walk::Stop;
        }
        if (heading.empty() && tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '3')
            heading = SingleBlanks(XmlTextOf(node));
        return Walk::Into;
    });
    if (!title.empty()) return title;
    return heading;
}

PageAccessFacts PageAccess(xmlDoc* page, const std::string& pageHref, const EpubNames& names) {
    PageAccessFacts facts;
    std::set<std::string> named;
    std::size_t seen = 0;
    ForEachElement(xmlDocGetRootElement(page), [&](xmlNode* node) {
        if (++seen % 4096 == 0) StopIfRequested();
        const std::string tag = LowerLocalName(node);
        if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') facts.headings = true;
        if (tag != "img"sv) return Walk::Into;
        const std::string source = Attribute(node, "src");
        const std::string target = EpubAddress(source, pageHref, names);
        if (target.empty() || HasScheme(target)) return Walk::Into;
        ++facts.pictures;
        if (!HasAttribute(node, "alt")) {
            if (named.insert(source).second) facts.undescribed.push_back(XmlCharsOnly(source));
        } else if (Trimmed(Attribute(node, "alt")).empty()) {
            ++facts.decorative;
        } else {
            ++facts.described;
        }
        return Walk::Into;
    });
    return facts;
}

namespace {

// Writes one page again, element by element.
class PageWriter {
public:
    PageWriter(const std::string& pageHref, const EpubNames& names) : href_(pageHref), names_(names) {
        const auto it = names.anchors.find(pageHref);
        if (it != names.anchors.end()) anchors_ = &it->second;
    }
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;
    // Style elements not yet in the head (a stopped run leaves the page half written).
    ~PageWriter() {
        for (xmlNode* style : styles_) xmlFreeNode(style);
    }

    std::string Write(xmlDoc* page, const std::string& fallbackTitle, const std::string& language) {
        XmlDocPtr out(xmlNewDoc(X("1.0")));
        xmlCreateIntSubset(out.get(), X("html"), nullptr, nullptr);
        out_ = out.get();
        xmlNode* html = xmlNewDocNode(out_, nullptr, X("html"), nullptr);
        xmlDocSetRootElement(out_, html);
        xmlSetNs(html, xmlNewNs(html, X(kXhtmlNamespace), nullptr));
        xmlNode* head = xmlNewChild(html, nullptr, X("head"), nullptr);
        xmlNode* body = xmlNewChild(html, nullptr, X("body"), nullptr);

        xmlNode* root = xmlDocGetRootElement(page);
        std::string lang = root ? Attribute(root, "lang") : "";
        if (lang.empty() && root) {
            xmlChar* xl = xmlNodeGetLang(root);
            lang = Str(xl);
            xmlFree(xl);
        }
        // The page's own language when it names one that can stand, else the book's: a
        // reading system reads every page aloud in its language.
        const auto isTag = [](const std::string& tag) {
            return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
            });
        };
        lang = Trimmed(lang);
        if (!isTag(lang)) lang = Trimmed(language);
        if (isTag(lang)) {
            xmlNewProp(html, X("lang"), X(lang));
            xmlNodeSetLang(html, X(lang));
        }

        std::string title = PageTitle(page);
        if (title.empty()) title = fallbackTitle;
        xmlNewTextChild(head, nullptr, X("title"), X(title));
        head_ = head;
        if (root) {
            CollectHead(root);
            const xmlNode* sourceBody = FindBody(root);
            if (sourceBody) CopyBodyAttributes(sourceBody, body);
            // Everything but the head is the page, also what stands outside its body.
            ConvertChildren(root, body, "body", false, true);
        }
        for (xmlNode* style : styles_) xmlAddChild(head, style);
        styles_.clear();
        DropNonXmlChars(html);

        xmlChar* buffer = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(out_, &buffer, &size, "UTF-8", 0);
        std::string text(reinterpret_cast<const char*>(buffer), size > 0 ? static_cast<std::size_t>(size) : 0);
        xmlFree(buffer);
        return text;
    }

private:
    static const xmlNode* FindBody(const xmlNode* root) {
        for (const xmlNode* c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && LowerLocalName(c) == "body"sv) return c;
        return LowerLocalName(root) == "body"sv ? root : nullptr;
    }

    // Style sheets of the head (and style elements anywhere) go to the new head.
    void CollectHead(const xmlNode* node) {
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            const std::string tag = LowerLocalName(c);
            if (tag == "link"sv && Lower(Attribute(c, "rel")).find("stylesheet") != std::string::npos) {
                const std::string target = EpubAddress(Attribute(c, "href"), href_, names_);
                if (target.empty() || HasScheme(target)) continue;
                xmlNode* link = xmlNewChild(head_, nullptr, X("link"), nullptr);
                xmlNewProp(link, X("rel"), X("stylesheet"));
                xmlNewProp(link, X("type"), X("text/css"));
                xmlNewProp(link, X("href"), X(target));
            } else if (tag == "style"sv) {
                AddStyle(c);
            } else if (tag == "head"sv) {
                CollectHead(c);
            }
        }
    }

    void AddStyle(const xmlNode* in) {
        xmlNode* style = xmlNewDocNode(out_, nullptr, X("style"), nullptr);
        xmlNewProp(style, X("type"), X("text/css"));
        xmlAddChild(style, xmlNewDocText(out_, X(RenameStyleAddresses(XmlTextOf(in), href_, names_))));
        styles_.push_back(style);
    }

    void CopyBodyAttributes(const xmlNode* from, xmlNode* to) {
        std::string style;
        const std::string bgcolor = CssValue(Attribute(from, "bgcolor"));
        if (!bgcolor.empty()) style += "background-color:" + bgcolor + ";";
        const std::string color = CssValue(Attribute(from, "text"));
        if (!color.empty()) style += "color:" + color + ";";
        style += Attribute(from, "style");
        if (!Trimmed(style).empty()) xmlNewProp(to, X("style"), X(style));
        for (const char* name : {"class", "title", "dir"}) {
            const std::string value = Attribute(from, name);
            if (!value.empty() && (std::strcmp(name, "dir") != 0 || value == "ltr"sv || value == "rtl"sv))
                xmlNewProp(to, X(name), X(value));
        }
        const std::string id = NewId(Attribute(from, "id"));
        if (!id.empty()) xmlNewProp(to, X("id"), X(id));
    }

    // The id an anchor gets; empty when it has none or an earlier element took it.
    std::string NewId(const std::string& anchor) {
        if (anchor.empty() || !anchors_) return "";
        const auto it = anchors_->find(anchor);
        if (it == anchors_->end() || !usedIds_.insert(it->second).second) return "";
        return it->second;
    }

    // Is a written element a block? A link counts as one when it holds a block. An "s" or
    // "span" holding a block has already become a div when it was closed (the page is
    // written inner elements first), so it needs no look inside: a deep nest of spans
    // is looked at once per level, not once per level for every level above it.
    static bool IsBlock(const xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE) return false;
        const std::string tag = Str(node->name);
        if (BlockElements().count(tag)) return true;
        if (tag == "a"sv) {
            for (const xmlNode* c = node->children; c; c = c->next)
                if (IsBlock(c)) return true;
        }
        return false;
    }

    static bool IsBlank(const xmlNode* node) {
        return node->type == XML_TEXT_NODE && Trimmed(Str(node->content)).empty();
    }

    // A text with its line ends as LF; most texts have no CR and are taken as they are.
    void AppendText(xmlNode* parent, std::string_view text) {
        if (text.find('\r') == std::string_view::npos) {
            if (!text.empty())
                xmlAddChild(parent, xmlNewDocTextLen(out_, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size())));
            return;
        }
        std::string clean;
        clean.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                if (i + 1 < text.size() && text[i + 1] == '\n') continue;
                clean += '\n';
            } else {
                clean += text[i];
            }
        }
        if (!clean.empty()) xmlAddChild(parent, xmlNewDocText(out_, X(clean)));
    }

    void ConvertChildren(const xmlNode* in, xmlNode* out, const std::string& outTag, bool inLink,
                         bool skipHead = false) {
        for (const xmlNode* c = in->children; c; c = c->next) {
            if (skipHead && c->type == XML_ELEMENT_NODE && LowerLocalName(c) == "head"sv) continue;
            Convert(c, out, outTag, inLink);
        }
    }

    // An element of the new page while its children are written: its node, its tag and
    // the style it gathers.
    struct OpenElement {
        xmlNode* out = nullptr;
        std::string tag;
        std::string style;
        bool link = false;
    };

    // Recursion goes through here once per level of the page: its frame stays small, the
    // work of an element is done in Open and Close.
    void Convert(const xmlNode* in, xmlNode* parent, const std::string& parentTag, bool inLink) {
        switch (in->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (in->content) AppendText(parent, reinterpret_cast<const char*>(in->content));
            return;
        case XML_ELEMENT_NODE:
            break;
        default:
            return;  // comments, processing instructions, entity references
        }
        if (++converted_ % 4096 == 0) StopIfRequested();
        if (IsPageFrame(in)) {
            ConvertChildren(in, parent, parentTag, inLink, true);
            return;
        }
        OpenElement element;
        if (!Open(in, parent, parentTag, inLink, element)) return;
        if (!IsVoid(element.tag)) ConvertChildren(in, element.out, element.tag, inLink || element.link);
        Close(in, element);
    }

    [[gnu::noinline]] static bool IsPageFrame(const xmlNode* in) {
        const std::string tag = LowerLocalName(in);
        return tag == "html"sv || tag == "body"sv;
    }

    // The element's node in the new page, or false when it writes none (or is written
    // whole, as a picture).
    [[gnu::noinline]] bool Open(const xmlNode* in, xmlNode* parent, const std::string& parentTag, bool inLink,
                                OpenElement& element) {
        const std::string oldTag = LowerLocalName(in);
        std::string tag = oldTag;
        if (tag == "style"sv) {  // a style sheet in the body moves to the head
            AddStyle(in);
            return false;
        }
        if (IsDropped(tag)) return false;

        std::string style;
        const auto replacement = Replacements().find(tag);
        if (replacement != Replacements().end()) {
            style = replacement->second.style;
            tag = replacement->second.tag;
        } else if (!IsKept(tag)) {
            tag = "span";
        }

        // Elements that only live inside their own parents.
        const bool inList = parentTag == "ul"sv || parentTag == "ol"sv;
        const bool inTable = parentTag == "table"sv || parentTag == "tbody"sv || parentTag == "thead"sv || parentTag == "tfoot"sv;
        if ((tag == "li"sv && !inList) || ((tag == "dt"sv || tag == "dd"sv) && parentTag != "dl"sv) ||
            (tag == "tr"sv && !inTable) || ((tag == "td"sv || tag == "th"sv) && parentTag != "tr"sv && !inTable) ||
            ((tag == "tbody"sv || tag == "thead"sv || tag == "tfoot"sv || tag == "caption"sv || tag == "colgroup"sv) &&
             parentTag != "table"sv) ||
            (tag == "figcaption"sv && parentTag != "figure"sv))
            tag = "div";
        if (tag == "col"sv && parentTag != "colgroup"sv && parentTag != "table"sv) return false;
        if (tag == "legend"sv) tag = "div";

        if (tag == "img"sv) {
            ConvertPicture(in, parent, style);
            return false;
        }

        xmlNode* out = xmlNewDocNode(out_, nullptr, X(tag), nullptr);
        bool link = false;
        if (tag == "a"sv && HasAttribute(in, "href")) {
            if (inLink) {
                xmlNodeSetName(out, X("span"));
                tag = "span";
            } else {
                const std::string target = EpubAddress(Attribute(in, "href"), href_, names_);
                if (!target.empty()) {
                    xmlNewProp(out, X("href"), X(target));
                    link = true;
                }
            }
        }
        std::string id = NewId(Attribute(in, "id"));
        if (id.empty() && oldTag == "a"sv) id = NewId(Attribute(in, "name"));
        if (!id.empty()) xmlNewProp(out, X("id"), X(id));

        style += PresentationStyle(in, oldTag, tag);
        CopyCommonAttributes(in, out, tag, parentTag);
        xmlAddChild(parent, out);
        element.out = out;
        element.tag = std::move(tag);
        element.style = std::move(style);
        element.link = link;
        return true;
    }

    // What an element needs once its children are written.
    [[gnu::noinline]] void Close(const xmlNode* in, OpenElement& element) {
        xmlNode* out = element.out;
        std::string& tag = element.tag;
        std::string& style = element.style;
        // A block inside an element that may hold only phrasing content: the element
        // becomes a div that keeps its look.
        const auto phrasing = PhrasingElements().find(tag);
        if (phrasing != PhrasingElements().end()) {
            bool block = false;
            for (const xmlNode* c = out->children; c && !block; c = c->next) block = IsBlock(c);
            if (block) {
                style = phrasing->second + style;
                xmlNodeSetName(out, X("div"));
                tag = "div";
            }
        }
        WrapMisfits(out, tag);
        if (tag == "table"sv) OrderTable(out);
        if (in->properties) style += Attribute(in, "style");
        if (!Trimmed(style).empty()) xmlSetProp(out, X("style"), X(style));
        if (!out->children && !IsVoid(tag)) xmlAddChild(out, xmlNewDocText(out_, X("")));
    }

    // Would words put in a picture's place run into the node beside it (an element, or text
    // that does not end, or begin, with a blank on that side)?
    static bool GluedTo(const xmlNode* beside, bool after) {
        if (!beside) return false;
        if (beside->type == XML_ELEMENT_NODE) return true;
        if (beside->type != XML_TEXT_NODE || !beside->content || !beside->content[0]) return false;
        const std::string_view text(reinterpret_cast<const char*>(beside->content));
        return !std::isspace(static_cast<unsigned char>(after ? text.front() : text.back()));
    }

    void ConvertPicture(const xmlNode* in, xmlNode* parent, std::string style) {
        const std::string source = Attribute(in, "src");
        const std::string target = EpubAddress(source, href_, names_);
        const std::string alt = Attribute(in, "alt");
        if (target.empty() || HasScheme(target)) {
            // A picture the book does not hold keeps its words, apart from the words
            // beside it as the picture stood apart from them.
            if (!alt.empty()) AppendText(parent, (GluedTo(in->prev, false) ? " " : "") + alt + (GluedTo(in->next, true) ? " " : ""));
            return;
        }
        xmlNode* out = xmlNewDocNode(out_, nullptr, X("img"), nullptr);
        xmlNewProp(out, X("src"), X(target));
        // The author's alt, an empty one too (a picture marked as decoration); a picture
        // without one is named to the author after publishing, never given one here.
        if (HasAttribute(in, "alt")) xmlNewProp(out, X("alt"), X(alt));
        std::string id = NewId(Attribute(in, "id"));
        if (!id.empty()) xmlNewProp(out, X("id"), X(id));
        for (const char* dimension : {"width", "height"}) {
            const std::string value = Trimmed(Attribute(in, dimension));
            if (IsDigits(value))
                xmlNewProp(out, X(dimension), X(value));
            else if (!CssLength(value).empty())
                style += std::string(dimension) + ":" + CssLength(value) + ";";
        }
        style += PresentationStyle(in, "img", "img");
        CopyCommonAttributes(in, out, "img", "");
        style += Attribute(in, "style");
        if (!Trimmed(style).empty()) xmlSetProp(out, X("style"), X(style));
        xmlAddChild(parent, out);
    }

    // The styles of old presentational attributes.
    // Does the element carry one of the attributes named? Most elements of a page carry
    // none of those PresentationStyle and CopyCommonAttributes read (or only a style), and
    // are told so in one look at their attributes.
    template <std::size_t N>
    static bool HasAnyAttribute(const xmlNode* in, const char* const (&names)[N]) {
        for (const xmlAttr* a = in->properties; a; a = a->next)
            for (const char* name : names)
                if (LocalNameIs(a->name, name)) return true;
        return false;
    }

    static std::string PresentationStyle(const xmlNode* in, const std::string& oldTag, const std::string& tag) {
        static constexpr const char* kRead[] = {"align",  "valign",      "bgcolor", "color", "face",   "size",   "width", "height",
                                                "border", "cellspacing", "nowrap",  "clear", "hspace", "vspace", "type"};
        std::string style;
        if (!HasAnyAttribute(in, kRead)) return style;
        const auto add = [&style](const std::string& property, const std::string& value) {
            if (!value.empty()) style += property + ":" + value + ";";
        };
        const std::string align = Lower(CssValue(Attribute(in, "align")));
        if (!align.empty()) {
            if (tag == "img"sv) {
                if (align == "left"sv || align == "right"sv)
                    add("float", align);
                else if (align == "top"sv || align == "middle"sv || align == "bottom"sv)
                    add("vertical-align", align == "absmiddle"sv || align == "middle"sv ? "middle" : align);
            } else if (tag == "table"sv) {
                if (align == "center"sv)
                    style += "margin-left:auto;margin-right:auto;";
                else if (align == "left"sv || align == "right"sv)
                    add("float", align);
            } else if (align == "left"sv || align == "right"sv || align == "center"sv || align == "justify"sv) {
                add("text-align", align);
            }
        }
        add("vertical-align", Lower(CssValue(Attribute(in, "valign"))));
        add("background-color", CssValue(Attribute(in, "bgcolor")));
        if (oldTag == "font"sv || oldTag == "basefont"sv) {
            add("color", CssValue(Attribute(in, "color")));
            add("font-family", FontFamily(Attribute(in, "face")));
            add("font-size", FontSize(Attribute(in, "size")));
        }
        if (tag != "img"sv) {
            add("width", CssLength(Attribute(in, "width")));
            add("height", CssLength(Attribute(in, "height")));
        }
        if (tag == "table"sv) {
            const std::string border = Trimmed(Attribute(in, "border"));
            if (IsDigits(border) && border != "0"sv) add("border", border + "px solid");
            const std::string spacing = Trimmed(Attribute(in, "cellspacing"));
            if (IsDigits(spacing)) add("border-spacing", spacing + "px");
        }
        if ((tag == "td"sv || tag == "th"sv) && HasAttribute(in, "nowrap")) add("white-space", "nowrap");
        if (tag == "br"sv) {
            const std::string clear = Lower(CssValue(Attribute(in, "clear")));
            if (clear == "left"sv || clear == "right"sv || clear == "both"sv) add("clear", clear);
            if (clear == "all"sv) add("clear", "both");
        }
        if (tag == "img"sv) {
            const std::string h = Trimmed(Attribute(in, "hspace")), v = Trimmed(Attribute(in, "vspace"));
            if (IsDigits(h)) style += "margin-left:" + h + "px;margin-right:" + h + "px;";
            if (IsDigits(v)) style += "margin-top:" + v + "px;margin-bottom:" + v + "px;";
            const std::string border = Trimmed(Attribute(in, "border"));
            if (IsDigits(border)) add("border", border == "0"sv ? "none" : border + "px solid");
        }
        if (tag == "ul"sv || tag == "li"sv) {
            const std::string type = Lower(CssValue(Attribute(in, "type")));
            if (type == "disc"sv || type == "circle"sv || type == "square"sv) add("list-style-type", type);
        }
        return style;
    }

    void CopyCommonAttributes(const xmlNode* in, xmlNode* out, const std::string& tag, const std::string& parentTag) {
        static constexpr const char* kRead[] = {"class", "title", "dir",   "lang",  "colspan", "rowspan",
                                                "scope", "start", "type",  "value", "span"};
        if (!HasAnyAttribute(in, kRead)) {
            if (tag == "bdo"sv) xmlNewProp(out, X("dir"), X("ltr"));
            return;
        }
        for (const char* name : {"class", "title"}) {
            const std::string value = Attribute(in, name);
            if (!value.empty()) xmlNewProp(out, X(name), X(value));
        }
        const std::string dir = Lower(Trimmed(Attribute(in, "dir")));
        if (dir == "ltr"sv || dir == "rtl"sv) xmlNewProp(out, X("dir"), X(dir));
        else if (tag == "bdo"sv) xmlNewProp(out, X("dir"), X("ltr"));
        const std::string lang = Trimmed(Attribute(in, "lang"));  // also xml:lang
        if (!lang.empty() && std::all_of(lang.begin(), lang.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
            })) {
            xmlNewProp(out, X("lang"), X(lang));
            xmlNodeSetLang(out, X(lang));
        }
        const auto number = [&](const char* name, bool positive) {
            const std::string value = Trimmed(Attribute(in, name));
            if (IsDigits(value) && (!positive || std::stol(value.substr(0, 9)) > 0))
                xmlNewProp(out, X(name), X(value.substr(0, 9)));
        };
        if (tag == "td"sv || tag == "th"sv) {
            number("colspan", true);
            number("rowspan", false);
            const std::string scope = Lower(Trimmed(Attribute(in, "scope")));
            if (tag == "th"sv && (scope == "row"sv || scope == "col"sv || scope == "rowgroup"sv || scope == "colgroup"sv))
                xmlNewProp(out, X("scope"), X(scope));
        }
        if (tag == "ol"sv) {
            number("start", false);
            const std::string type = Trimmed(Attribute(in, "type"));
            if (type == "1"sv || type == "a"sv || type == "A"sv || type == "i"sv || type == "I"sv)
                xmlNewProp(out, X("type"), X(type));
        }
        if (tag == "li"sv && parentTag == "ol"sv) number("value", false);
        if (tag == "col"sv || tag == "colgroup"sv) number("span", true);
    }

    // A table's parts in the order they must come: caption, column groups, head, then
    // either bodies or rows (runs of rows beside bodies go into bodies of their own), foot.
    void OrderTable(xmlNode* table) {
        std::vector<xmlNode*> captions, columns, heads, middle, feet;
        bool bodies = false;
        for (xmlNode* c = table->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            const std::string name = Str(c->name);
            if (name == "caption"sv) captions.push_back(c);
            else if (name == "colgroup"sv) columns.push_back(c);
            else if (name == "thead"sv) heads.push_back(c);
            else if (name == "tfoot"sv) feet.push_back(c);
            else middle.push_back(c), bodies = bodies || name == "tbody"sv;
        }
        // A second head or foot is one more body; a second caption one more row.
        for (std::size_t i = 1; i < heads.size(); ++i) xmlNodeSetName(heads[i], X("tbody")), bodies = true;
        for (std::size_t i = 1; i < feet.size(); ++i) xmlNodeSetName(feet[i], X("tbody")), bodies = true;
        std::vector<xmlNode*> order;
        if (!captions.empty()) order.push_back(captions[0]);
        order.insert(order.end(), columns.begin(), columns.end());
        if (!heads.empty()) order.push_back(heads[0]);
        for (std::size_t i = 1; i < heads.size(); ++i) middle.insert(middle.begin(), heads[i]);
        for (std::size_t i = 1; i < captions.size(); ++i) {
            xmlNodeSetName(captions[i], X("td"));
            xmlNode* row = xmlNewDocNode(out_, nullptr, X("tr"), nullptr);
            xmlUnlinkNode(captions[i]);
            xmlAddChild(row, captions[i]);
            middle.push_back(row);
        }
        xmlNode* run = nullptr;
        for (xmlNode* part : middle) {
            if (bodies && Str(part->name) == "tr"sv) {
                if (!run) order.push_back(run = xmlNewDocNode(out_, nullptr, X("tbody"), nullptr));
                xmlUnlinkNode(part);
                xmlAddChild(run, part);
            } else {
                run = nullptr;
                order.push_back(part);
            }
        }
        for (std::size_t i = 1; i < feet.size(); ++i) order.push_back(feet[i]);
        if (!feet.empty()) order.push_back(feet[0]);
        // Only white space stood between the parts; it goes.
        for (xmlNode* c = table->children; c;) {
            xmlNode* next = c->next;
            xmlUnlinkNode(c);
            if (c->type != XML_ELEMENT_NODE) xmlFreeNode(c);
            c = next;
        }
        for (xmlNode* part : order) xmlAddChild(table, part);
    }

    // Lists, tables and definition lists hold only their own items: anything else in them
    // is wrapped in an item that keeps its look.
    void WrapMisfits(xmlNode* out, const std::string& tag) {
        std::set<std::string> fits;
        if (tag == "ul"sv || tag == "ol"sv) fits = {"li"};
        else if (tag == "dl"sv) fits = {"dt", "dd"};
        else if (tag == "tr"sv) fits = {"td", "th"};
        else if (tag == "tbody"sv || tag == "thead"sv || tag == "tfoot"sv) fits = {"tr"};
        else if (tag == "table"sv) fits = {"caption", "colgroup", "thead", "tbody", "tfoot", "tr"};
        else if (tag == "colgroup"sv) fits = {"col"};
        else return;

        std::vector<xmlNode*> children;
        for (xmlNode* c = out->children; c; c = c->next) children.push_back(c);
        xmlNode* wrapper = nullptr;
        std::string wrapperKind;
        for (xmlNode* child : children) {
            const bool element = child->type == XML_ELEMENT_NODE;
            const std::string name = element ? Str(child->name) : "";
            if ((element && fits.count(name)) || (!wrapper && IsBlank(child))) {
                wrapper = nullptr;
                continue;
            }
            if (tag == "colgroup"sv) {  // only columns belong here
                xmlUnlinkNode(child);
                xmlFreeNode(child);
                continue;
            }
            const bool cell = name == "td"sv || name == "th"sv;
            const bool column = name == "col"sv;
            const std::string kind = column ? "colgroup" : cell ? "tr" : "other";
            if (!wrapper || wrapperKind != kind) {
                wrapperKind = kind;
                xmlNode* item = nullptr;
                if (tag == "ul"sv || tag == "ol"sv) {
                    item = wrapper = xmlNewDocNode(out_, nullptr, X("li"), nullptr);
                    xmlNewProp(item, X("style"), X("list-style-type:none;"));
                } else if (tag == "dl"sv) {
                    item = wrapper = xmlNewDocNode(out_, nullptr, X("dd"), nullptr);
                } else if (tag == "tr"sv) {
                    item = wrapper = xmlNewDocNode(out_, nullptr, X("td"), nullptr);
                } else if (column) {
                    item = wrapper = xmlNewDocNode(out_, nullptr, X("colgroup"), nullptr);
                } else {
                    item = xmlNewDocNode(out_, nullptr, X("tr"), nullptr);
                    wrapper = cell ? item : xmlNewChild(item, nullptr, X("td"), nullptr);
                }
                xmlAddPrevSibling(child, item);
            }
            xmlUnlinkNode(child);
            xmlAddChild(wrapper, child);
        }
        if (tag == "dl"sv) {
            // Its items come in groups of terms followed by descriptions: a description
            // before the first term gets an empty term, terms at the end an empty description.
            xmlNode* first = out->children;
            while (first && first->type != XML_ELEMENT_NODE) first = first->next;
            xmlNode* last = out->last;
            while (last && last->type != XML_ELEMENT_NODE) last = last->prev;
            if (first && Str(first->name) == "dd"sv) xmlAddPrevSibling(first, xmlNewDocNode(out_, nullptr, X("dt"), nullptr));
            if (last && Str(last->name) == "dt"sv) xmlAddChild(out, xmlNewDocNode(out_, nullptr, X("dd"), nullptr));
        }
    }

    std::string href_;
    const EpubNames& names_;
    const std::map<std::string, std::string>* anchors_ = nullptr;
    std::set<std::string> usedIds_;
    xmlDoc* out_ = nullptr;
    xmlNode* head_ = nullptr;
    std::vector<xmlNode*> styles_;
    std::size_t converted_ = 0;  // elements so far, for the checks of a requested stop
};

}  // namespace

std::string RepairedPage(xmlDoc* page, const std::string& pageHref, const EpubNames& names,
                         const std::string& fallbackTitle, const std::string& language) {
    PageWriter writer(pageHref, names);
    return writer.Write(page, fallbackTitle, language);
}

}  // namespace quillory
