#include "publish/WordProof.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "LitReader.h"
#include "MarkupDecoder.h"
#include "markup/XmlTree.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "text/Encodings.h"
#include "text/Percent.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

using xmltree::Str;
using xmltree::LowerLocalName;

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// An element's name (lower case, up to 16 bytes) as two numbers, so that the look-up
// below, made for every element of every page, hashes and compares integers.
struct NameKey {
    std::uint64_t head = 0, tail = 0;
    constexpr bool operator==(const NameKey&) const = default;
};

constexpr void AddToKey(NameKey& key, std::size_t at, unsigned char c) {
    (at < 8 ? key.head : key.tail) |= std::uint64_t{c} << (8 * (at % 8));
}

// What an element is to a reader.
enum class ElementKind : unsigned char {
    Inline,          // its words go on with the words around it
    SeparatesWords,  // its own block, or a break between words
    Unseen,          // its text is never seen (head, script, style)
};

// The names that are not inline, in a table of open addressing built by the compiler.
class ElementKinds {
public:
    constexpr ElementKinds() {
        for (const std::string_view name :
             {"address", "article", "aside", "blockquote", "body", "br", "caption", "center", "dd", "dir", "div",
              "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
              "header", "hr", "html", "img", "legend", "li", "main", "menu", "nav", "object", "ol", "option", "p",
              "pre", "section", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul"})
            Put(name, ElementKind::SeparatesWords);
        for (const std::string_view name : {"head", "script", "style"}) Put(name, ElementKind::Unseen);
    }

    ElementKind Of(const NameKey& key) const {
        for (std::size_t slot = Slot(key);; slot = (slot + 1) % kSlots) {
            if (keys_[slot] == key) return kinds_[slot];
            if (keys_[slot] == NameKey{}) return ElementKind::Inline;
        }
    }

private:
    static constexpr std::size_t kSlots = 128;  // a table at most half full: few probes
    static constexpr std::size_t Slot(const NameKey& key) {
        return static_cast<std::size_t>(((key.head ^ (key.tail << 1)) * 0x9E3779B97F4A7C15ull) >> 57);
    }
    constexpr void Put(std::string_view name, ElementKind kind) {
        NameKey key;
        for (std::size_t at = 0; at < name.size(); ++at) AddToKey(key, at, static_cast<unsigned char>(name[at]));
        std::size_t slot = Slot(key);
        while (keys_[slot] != NameKey{}) slot = (slot + 1) % kSlots;
        keys_[slot] = key;
        kinds_[slot] = kind;
    }

    std::array<NameKey, kSlots> keys_{};  // an empty slot holds the key of no name
    std::array<ElementKind, kSlots> kinds_{};
};

constexpr ElementKinds kElementKinds;

// The length of the blank (white space of Unicode) at s[i] in UTF-8, 0 for none.
std::size_t BlankAt(const char* s, std::size_t n, std::size_t i) {
    const auto byte = [&](std::size_t at) { return at < n ? static_cast<unsigned char>(s[at]) : 0; };
    const unsigned char c = byte(i);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c < 0xC2) return 0;
    if (c == 0xC2 && (byte(i + 1) == 0xA0 || byte(i + 1) == 0x85)) return 2;
    if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;
    if (c == 0xE2 && byte(i + 1) == 0x80) {
        const unsigned char d = byte(i + 2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;
    if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;
    return 0;
}

// What a byte of a page's text is: part of a word, a blank of its own (white space of
// ASCII), or the first byte of a longer sequence that may be a blank (BlankAt tells).
enum : unsigned char { kWordByte, kBlankByte, kMaybeBlank };
constexpr std::array<unsigned char, 256> kByteKind = [] {
    std::array<unsigned char, 256> kinds{};
    for (const int c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) kinds[c] = kBlankByte;
    for (const int c : {0xC2, 0xE1, 0xE2, 0xE3}) kinds[c] = kMaybeBlank;
    return kinds;
}();

// The words of a page as the parser hands them over: one space between two words, none
// inside one; a word goes on across inline elements. The text is written into a buffer
// the caller keeps from page to page.
struct TextSink {
    explicit TextSink(std::string& buffer) : text(buffer) { text.clear(); }

    std::string& text;
    std::size_t words = 0;
    bool blank = false;  // a blank or a block came since the last word's end
    int unseen = 0;      // inside head, script or style

    void Add(const char* s, std::size_t n) {
        if (unseen > 0) return;
        const auto* bytes = reinterpret_cast<const unsigned char*>(s);
        const auto inWord = [&](std::size_t at) {
            const unsigned char kind = kByteKind[bytes[at]];
            return kind == kWordByte || (kind == kMaybeBlank && BlankAt(s, n, at) == 0);
        };
        for (std::size_t i = 0; i < n;) {
            if (const std::size_t b = BlankAt(s, n, i)) {
                blank = true;
                i += b;
                continue;
            }
            if (text.empty() || blank) {
                if (!text.empty()) text += ' ';
                ++words;
                blank = false;
            }
            // The word, and the words after it that one plain space parts, go into the
            // text as they stand: the text parts them the same way.
            std::size_t j = i + 1;
            for (;;) {
                while (j < n && inWord(j)) ++j;
                if (j + 1 >= n || bytes[j] != ' ' || !inWord(j + 1)) break;
                ++words;
                j += 2;
            }
            text.append(s + i, j - i);
            i = j;
        }
    }
    void Element(std::string_view qualified, bool start) {
        // The name without its prefix in lower case; no name that matters is longer.
        const std::string_view name = qualified.substr(qualified.find(':') + 1);
        if (name.size() > 12) return;
        NameKey key;
        for (std::size_t n = 0; n < name.size(); ++n) {
            const unsigned char c = static_cast<unsigned char>(name[n]);
            AddToKey(key, n, c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c);
        }
        switch (kElementKinds.Of(key)) {
            case ElementKind::Unseen: unseen += start ? 1 : (unseen > 0 ? -1 : 0); break;
            case ElementKind::SeparatesWords: blank = true; break;
            case ElementKind::Inline: break;
        }
    }
};

void OnStart(void* sink, const xmlChar* name, const xmlChar**) {
    static_cast<TextSink*>(sink)->Element(reinterpret_cast<const char*>(name), true);
}
void OnEnd(void* sink, const xmlChar* name) { static_cast<TextSink*>(sink)->Element(reinterpret_cast<const char*>(name), false); }
void OnCharacters(void* sink, const xmlChar* text, int length) {
    static_cast<TextSink*>(sink)->Add(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

// Parses page with libxml2's XML parser (or its HTML parser) handing its text to sink;
// false when the XML parser finds the page not well-formed.
bool ParseInto(const std::string& page, bool html, TextSink& sink) {
    const int size = page.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(page.size());
    xmlSAXHandler sax{};
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    xmlParserCtxtPtr ctxt = html ? htmlCreateMemoryParserCtxt(page.data(), size) : xmlCreateMemoryParserCtxt(page.data(), size);
    if (!ctxt) return false;
    xmlFree(ctxt->sax);
    ctxt->sax = &sax;
    ctxt->userData = &sink;
    bool wellFormed = true;
    if (html) {
        htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                     XML_PARSE_HUGE);
        htmlParseDocument(ctxt);
    } else {
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_HUGE);
        xmlParseDocument(ctxt);
        wellFormed = ctxt->wellFormed != 0;
    }
    ctxt->sax = nullptr;  // ours, on the stack
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (html) htmlFreeParserCtxt(ctxt); else xmlFreeParserCtxt(ctxt);
    return wellFormed;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        words.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return words;
}

DocPtr ParseXml(const std::string& bytes) {
    const int size = bytes.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes.size());
    return DocPtr(xmlReadMemory(bytes.data(), size, "page", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_HUGE));
}

// Where a document's pages went: the 8-bit name and how the author knows it.
std::string ShownNameOf(const std::string& name, bool newBook) {
    // The assembly converts "chapter.htm" into "chapter.htm.xhtml".
    if (!newBook || name.size() <= 6 || name.compare(name.size() - 6, 6, ".xhtml") != 0) return name;
    const std::string source = name.substr(0, name.size() - 6);
    const std::string extension = ExtractExtensionLower(source);
    return extension == ".htm" || extension == ".html" || extension == ".txt" ? source : name;
}

// ---- Alignment ---------------------------------------------------------------------

// The positions (from 0) of the words of `a` that `b` does not hold in the same order:
// those outside a longest common subsequence. Beyond kMaxEdits differences the run
// falls back to counting: a word is missing when `b` holds it fewer times than `a`.
constexpr int kMaxEdits = 1000;

std::vector<std::size_t> MissingPositions(const std::vector<const std::string*>& a,
                                          const std::vector<const std::string*>& b) {
    std::vector<std::size_t> missing;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && *a[prefix] == *b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           *a[a.size() - 1 - suffix] == *b[b.size() - 1 - suffix])
        ++suffix;
    const int n = static_cast<int>(a.size() - prefix - suffix);
    const int m = static_cast<int>(b.size() - prefix - suffix);
    if (n == 0) return missing;
    if (m == 0) {
        for (int i = 0; i < n; ++i) missing.push_back(prefix + i);
        return missing;
    }
    // The words of the middle as numbers, so that the search compares integers.
    std::unordered_map<std::string_view, int> ids;
    std::vector<int> x(n), y(m);
    for (int i = 0; i < n; ++i) x[i] = ids.emplace(*a[prefix + i], static_cast<int>(ids.size())).first->second;
    for (int j = 0; j < m; ++j) {
        const auto it = ids.find(*b[prefix + j]);
        y[j] = it == ids.end() ? -1 : it->second;
    }

    // The greedy search for the shortest edit script, keeping each round's frontier
    // (diagonals -d-1..d+1) to walk back along.
    const int maxD = std::min(kMaxEdits, n + m);
    std::vector<std::vector<int>> trace;
    std::vector<int> v(2 * maxD + 3, 0);
    const int off = maxD + 1;
    int found = -1;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        trace.emplace_back(v.begin() + (off - d - 1), v.begin() + (off + d + 2));
        for (int k = -d; k <= d; k += 2) {
            int px = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
            int py = px - k;
            while (px < n && py < m && x[px] == y[py]) ++px, ++py;
            v[off + k] = px;
            if (px >= n && py >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) {
        std::unordered_map<int, int> left;
        for (int j = 0; j < m; ++j)
            if (y[j] >= 0) ++left[y[j]];
        for (int i = 0; i < n; ++i) {
            auto it = left.find(x[i]);
            if (it != left.end() && it->second > 0)
                --it->second;
            else
                missing.push_back(prefix + i);
        }
        return missing;
    }
    int px = n, py = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = trace[d];  // the frontier after round d-1
        const auto at = [&](int k) { return before[k + d + 1]; };
        const int k = px - py;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int prevK = down ? k + 1 : k - 1;
        const int prevX = at(prevK);
        const int prevY = prevX - prevK;
        if (!down) missing.push_back(prefix + prevX);  // a step along `a` alone: a missing word
        px = prevX;
        py = prevY;
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

std::string Joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
    return text;
}

constexpr std::size_t kContextWords = 2;

// The losses of one document from the positions of its missing words (sorted).
DocumentLoss LossOf(const ProofDocument& document, const std::vector<std::string>& words,
                    const std::vector<std::size_t>& positions) {
    DocumentLoss loss;
    loss.ShownName = document.ShownName;
    loss.Missing = positions.size();
    for (std::size_t i = 0; i < positions.size();) {
        std::size_t j = i + 1;
        while (j < positions.size() && positions[j] == positions[j - 1] + 1) ++j;
        MissingStretch stretch;
        const std::size_t first = positions[i], last = positions[j - 1];
        stretch.Position = first + 1;
        stretch.Words.assign(words.begin() + first, words.begin() + last + 1);
        stretch.Before = Joined(words, first >= kContextWords ? first - kContextWords : 0, first);
        stretch.After = Joined(words, last + 1, last + 1 + kContextWords);
        stretch.MoreBefore = first > kContextWords;
        stretch.MoreAfter = last + 1 + kContextWords < words.size();
        loss.Stretches.push_back(std::move(stretch));
        i = j;
    }
    return loss;
}

std::vector<const std::string*> Pointers(const std::vector<std::string>& words) {
    std::vector<const std::string*> out;
    out.reserve(words.size());
    for (const std::string& w : words) out.push_back(&w);
    return out;
}

// ---- EPUB archives -------------------------------------------------------------------

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

std::string ZipEntry(zip_t* archive, const std::string& name) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw PlatformError("The EPUB copy has no file " + Utf8ToAnsi(name) + ".");
    if (stat.size > (std::uint64_t{1} << 30)) throw PlatformError("The EPUB copy's " + Utf8ToAnsi(name) + " is too large.");
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file) throw PlatformError("The EPUB copy's " + Utf8ToAnsi(name) + " cannot be read.");
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    if (read < 0 || static_cast<std::uint64_t>(read) != stat.size)
        throw PlatformError("The EPUB copy's " + Utf8ToAnsi(name) + " cannot be read.");
    return bytes;
}

std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, xmltree::X(name));
    std::string text = Str(value);
    xmlFree(value);
    return text;
}

// Calls visit for every element below node, in document order.
template <typename Visit>
void EachElement(const xmlNode* node, const Visit& visit) {
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) {
            visit(node);
            EachElement(node->children, visit);
        }
}

}  // namespace

void PrepareWordProof() { xmlInitParser(); }

namespace {

// PageText into buffer (its old content dropped); answers the number of words. Callers
// that read many pages keep one buffer, so the text of a page is not grown step by step.
std::size_t PageTextInto(const std::string& page, std::string& buffer) {
    TextSink sink(buffer);
    if (ParseInto(page, false, sink)) return sink.words;
    TextSink again(buffer);
    ParseInto(page, true, again);
    return again.words;
}

// Whether text is UTF-8 of characters XML holds.
bool IsXmlText(std::string_view text) {
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (c >= 0x80) ascii = false;
        // U+FFFE and U+FFFF
        if (c == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))
            return false;
    }
    return ascii || IsValidUtf8(text);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The words of a .lit page from its markup as the reader hands it over, the same as
// PageText finds in the page's XHTML: the XML parser's elements and text, without the
// text outside the root element, which the parser does not hand over either. Where that
// XHTML might not read as XML, PageText reads it as HTML; ReadsAsXml() then says so, for
// the caller to take the XHTML way: a name beyond ASCII (not every such letter may begin
// or stand in an XML name), a value holding what XML cannot (a link to a file whose name
// is not UTF-8), a line end outside the root element (written there as a reference), or
// elements nested deeper than the XML parser follows without complaint.
class MarkupWords final : public kestrune::lit::MarkupHandler {
public:
    explicit MarkupWords(TextSink& sink) : sink_(sink) {}

    bool ReadsAsXml() const { return asXml_; }

    void OpenElement(std::string_view name) override {
        if (++depth_ > kXmlDepth || !IsAscii(name)) asXml_ = false;
        sink_.Element(name, true);
    }
    void Attribute(std::string_view name, std::string_view value) override {
        if (!IsAscii(name) || !IsXmlText(value)) asXml_ = false;
    }
    void Text(std::string_view text) override {
        if (depth_ > 0) sink_.Add(text.data(), text.size());
        else if (text.find('\r') != std::string_view::npos) asXml_ = false;
    }
    void CloseElement(std::string_view name) override {
        --depth_;
        sink_.Element(name, false);
    }

private:
    static constexpr std::size_t kXmlDepth = 256;

    TextSink& sink_;
    std::size_t depth_ = 0;
    bool asXml_ = true;
};

}  // namespace

std::string PageText(const std::string& page, std::size_t* words) {
    std::string text;
    const std::size_t n = PageTextInto(page, text);
    if (words) *words = n;
    return text;
}

std::vector<std::string> PageWords(const std::string& page) { return SplitWords(PageText(page)); }

ProofSource ReadProofSource(const std::string& packagePath, bool newBook) {
    const std::string folder = ExtractFilePath(packagePath);
    const DocPtr package = ParseXml(ReadFileBytes(packagePath));
    if (!package) throw PlatformError("The package " + packagePath + " cannot be read as XML.");
    struct Item {
        std::string href;
        bool page = false;
    };
    std::map<std::string, Item> byId;
    std::vector<std::string> manifestPages;  // ids, in manifest order
    std::vector<std::pair<std::string, bool>> spine;
    EachElement(xmlDocGetRootElement(package.get()), [&](const xmlNode* node) {
        const std::string name = LowerLocalName(node);
        if (name == "item") {
            const std::string id = Attribute(node, "id");
            Item item{Attribute(node, "href"), Attribute(node, "media-type") == "text/x-oeb1-document"};
            if (byId.emplace(id, item).second && item.page) manifestPages.push_back(id);
        } else if (name == "itemref") {
            spine.emplace_back(Attribute(node, "idref"), Attribute(node, "linear") != "no");
        }
    });

    // The pages in the .lit book's order, each once; then the EPUB copy's order.
    std::vector<std::string> order;
    std::map<std::string, std::size_t> placed;
    const auto place = [&](const std::string& id) {
        const auto it = byId.find(id);
        if (it == byId.end() || !it->second.page || placed.count(id)) return;
        placed[id] = order.size();
        order.push_back(id);
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [id, linear] : spine)
            if (linear == (pass == 0)) place(id);
    for (const std::string& id : manifestPages) place(id);

    ProofSource source;
    const std::set<std::string> generated =
        newBook ? std::set<std::string>{"toc.xhtml", "Ex Libris.xhtml"} : std::set<std::string>{};
    std::string text;
    for (const std::string& id : order) {
        ProofDocument document;
        document.Name = Utf8ToAnsi(byId[id].href);
        document.ShownName = ShownNameOf(document.Name, newBook);
        document.Authors = generated.count(document.Name) == 0;
        document.WordCount = PageTextInto(ReadFileBytes(folder + document.Name), text);
        document.Text = text;
        source.Documents.push_back(std::move(document));
    }
    std::set<std::size_t> inEpub;
    const auto epubPlace = [&](const std::string& id) {
        const auto it = placed.find(id);
        if (it != placed.end() && inEpub.insert(it->second).second) source.EpubOrder.push_back(it->second);
    };
    for (const auto& entry : spine) epubPlace(entry.first);
    for (const std::string& id : manifestPages) epubPlace(id);
    return source;
}

namespace {

WordComparison CompareInOrder(const std::vector<const ProofDocument*>& documents, const std::vector<std::string>& pages) {
    WordComparison result;
    for (const ProofDocument* document : documents)
        if (document->Authors) {
            ++result.Documents;
            result.Words += document->WordCount;
        }
    if (pages.size() == documents.size()) {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (!documents[i]->Authors || documents[i]->Text == pages[i]) continue;
            const std::vector<std::string> words = SplitWords(documents[i]->Text), book = SplitWords(pages[i]);
            const std::vector<std::size_t> missing = MissingPositions(Pointers(words), Pointers(book));
            if (!missing.empty()) result.Losses.push_back(LossOf(*documents[i], words, missing));
        }
        return result;
    }
    // Pages that do not match the documents one to one: every word in one run, each
    // missing word told with its document.
    std::vector<std::vector<std::string>> words;
    std::vector<const std::string*> all, book;
    std::vector<std::pair<std::size_t, std::size_t>> origin;  // document, position
    for (const ProofDocument* document : documents) words.push_back(SplitWords(document->Text));
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t w = 0; w < words[i].size(); ++w) {
            all.push_back(&words[i][w]);
            origin.emplace_back(i, w);
        }
    std::vector<std::vector<std::string>> pageWords;
    for (const std::string& page : pages) pageWords.push_back(SplitWords(page));
    for (const std::vector<std::string>& page : pageWords)
        for (const std::string& word : page) book.push_back(&word);
    std::map<std::size_t, std::vector<std::size_t>> byDocument;
    for (const std::size_t at : MissingPositions(all, book)) byDocument[origin[at].first].push_back(origin[at].second);
    for (const auto& [index, positions] : byDocument)
        if (documents[index]->Authors) result.Losses.push_back(LossOf(*documents[index], words[index], positions));
    return result;
}

}  // namespace

WordComparison CompareWords(const std::vector<ProofDocument>& documents, const std::vector<std::string>& pages) {
    std::vector<const ProofDocument*> inOrder;
    for (const ProofDocument& document : documents) inOrder.push_back(&document);
    return CompareInOrder(inOrder, pages);
}

namespace {

// The text of a .lit page into buffer: its markup handed over by decode, or, for a page
// that might not read as XML, its XHTML document as xhtml gives it.
template <typename Decode, typename Xhtml>
void LitPageTextInto(const Decode& decode, const Xhtml& xhtml, std::string& buffer, bool* fromXhtml) {
    TextSink sink(buffer);
    MarkupWords words(sink);
    decode(words);
    if (fromXhtml) *fromXhtml = !words.ReadsAsXml();
    if (!words.ReadsAsXml()) PageTextInto(xhtml(), buffer);
}

}  // namespace

std::string LitPageText(std::string_view markup, const kestrune::lit::MarkupContext& ctx, bool* fromXhtml) {
    std::string text;
    LitPageTextInto([&](kestrune::lit::MarkupHandler& words) { kestrune::lit::DecodeMarkup(markup, ctx, words); },
                    [&] { return kestrune::lit::PageDocument(kestrune::lit::DecodeMarkup(markup, ctx)); }, text, fromXhtml);
    return text;
}

namespace {

std::vector<std::string> ReadLitPages(const std::string& bookPath, std::size_t* fromXhtml, bool stoppable) {
    using kestrune::lit::LitBookReader;
    std::vector<std::string> pages;
    if (fromXhtml) *fromXhtml = 0;
    try {
        LitBookReader book(kestrune::lit::ReadLitFileBytes(ToNativePath(bookPath)));
        // The whole book is read, as a reader would: one that cannot be is told as such.
        book.PackageDocument();
        std::string text;
        for (const kestrune::lit::LitItem& item : book.Items()) {
            if (stoppable) StopIfRequested();
            if (!LitBookReader::IsPage(item)) {
                book.File(item);
                continue;
            }
            bool xhtml = false;
            LitPageTextInto([&](kestrune::lit::MarkupHandler& words) { book.DecodePage(item, words); },
                            [&] { return book.PageXhtml(item); }, text, &xhtml);
            if (fromXhtml && xhtml) ++*fromXhtml;
            pages.push_back(text);
        }
    } catch (const kestrune::lit::LitReadError& e) {
        throw PlatformError(std::string("The book cannot be read back: ") + e.what());
    }
    return pages;
}

}  // namespace

std::vector<std::string> LitBookPages(const std::string& bookPath, std::size_t* fromXhtml) {
    return ReadLitPages(bookPath, fromXhtml, false);
}

std::vector<std::string> EpubPages(const std::string& epubBytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(epubBytes.data(), epubBytes.size(), 0, &error);
    if (!source) throw PlatformError("The EPUB copy cannot be read back.");
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        throw PlatformError("The EPUB copy cannot be read back as an archive.");
    }
    zip_error_fini(&error);

    std::string packageName;
    if (const DocPtr container = ParseXml(ZipEntry(archive.get(), "META-INF/container.xml")))
        EachElement(xmlDocGetRootElement(container.get()), [&](const xmlNode* node) {
            if (packageName.empty() && LowerLocalName(node) == "rootfile") packageName = Attribute(node, "full-path");
        });
    if (packageName.empty()) throw PlatformError("The EPUB copy names no package document.");
    const DocPtr package = ParseXml(ZipEntry(archive.get(), packageName));
    if (!package) throw PlatformError("The EPUB copy's package document cannot be read.");
    const std::string folder = packageName.substr(0, packageName.rfind('/') + 1);
    std::map<std::string, std::string> hrefOf;
    std::vector<std::string> spine;
    EachElement(xmlDocGetRootElement(package.get()), [&](const xmlNode* node) {
        const std::string name = LowerLocalName(node);
        if (name == "item") hrefOf.emplace(Attribute(node, "id"), Attribute(node, "href"));
        if (name == "itemref") spine.push_back(Attribute(node, "idref"));
    });
    std::vector<std::string> pages;
    pages.reserve(spine.size());
    std::string text;
    for (const std::string& id : spine) {
        const auto it = hrefOf.find(id);
        if (it == hrefOf.end()) throw PlatformError("The EPUB copy's spine names an unknown page.");
        PageTextInto(ZipEntry(archive.get(), folder + PercentDecoded(it->second)), text);
        pages.push_back(text);
    }
    return pages;
}

std::string TextWithWordProof(const std::string& finishedText, const std::string& proof) {
    if (proof.empty()) return finishedText;
    std::string text = finishedText;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.empty()) return proof;
    if (text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text + " " + proof;
}

std::string GroupedNumber(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

namespace {

std::string Plural(std::size_t n, const char* one, const char* many) {
    return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The Finished text stays short enough for the page: the first stretch of the first
// documents in context, a few more documents by name and count, the rest counted.
constexpr std::size_t kShownWords = 4;
constexpr std::size_t kDocumentsInContext = 2;
constexpr std::size_t kDocumentsNamed = 4;

// A stretch in its context: "... the quick [brown fox] jumps over ..." (UTF-8).
std::string InContext(const MissingStretch& stretch, std::size_t shownWords) {
    std::string words = Joined(stretch.Words, 0, std::min(shownWords, stretch.Words.size()));
    if (stretch.Words.size() > shownWords) words += " ...";
    std::string text = "[" + words + "]";
    if (!stretch.Before.empty()) text = stretch.Before + " " + text;
    if (stretch.MoreBefore) text = "... " + text;
    if (!stretch.After.empty()) text += " " + stretch.After;
    if (stretch.MoreAfter) text += " ...";
    return text;
}

// "Words are missing from the book: 3 words of "chapter2.html" (... the quick [brown
// fox] jumps over ...), 1 word of "notes.txt" (...). The log lists every missing word."
std::string MissingSentence(const WordComparison& comparison, const std::string& where) {
    std::string text = "Words are missing from " + where + ": ";
    const std::size_t named = std::min(comparison.Losses.size(), kDocumentsNamed);
    for (std::size_t i = 0; i < named; ++i) {
        const DocumentLoss& loss = comparison.Losses[i];
        if (i > 0) text += i + 1 == named && named == comparison.Losses.size() ? " and " : ", ";
        text += Plural(loss.Missing, "word", "words") + " of " + Quoted(loss.ShownName);
        if (i < kDocumentsInContext) text += " (" + Utf8ToAnsi(InContext(loss.Stretches.front(), kShownWords)) + ")";
    }
    if (comparison.Losses.size() > named)
        text += " and words of " + Plural(comparison.Losses.size() - named, "other document", "other documents");
    return text + ". The log lists every missing word.";
}

// The same documents miss the same number of words.
bool SameLosses(const WordComparison& a, const WordComparison& b) {
    if (a.Losses.size() != b.Losses.size()) return false;
    for (std::size_t i = 0; i < a.Losses.size(); ++i)
        if (a.Losses[i].ShownName != b.Losses[i].ShownName || a.Losses[i].Missing != b.Losses[i].Missing) return false;
    return true;
}

std::string LogEntries(const WordComparison& comparison, const std::string& where) {
    std::string log;
    for (const DocumentLoss& loss : comparison.Losses) {
        log += "\nWARNING: " + ReferencesToUtf8(Quoted(loss.ShownName)) + ": " + Plural(loss.Missing, "word is", "words are") +
               " missing from " + where + ":\n";
        for (const MissingStretch& stretch : loss.Stretches)
            log += "  word " + GroupedNumber(stretch.Position) + ": " + InContext(stretch, stretch.Words.size()) + "\n";
    }
    return log;
}

}  // namespace

WordProofReport DescribeWordProof(const WordComparison& lit, const WordComparison* epub) {
    WordProofReport report;
    const bool epubWhole = !epub || epub->Losses.empty();
    if (lit.Losses.empty()) {
        const std::string where = epub && epubWhole ? "in the book and its EPUB copy" : "in the book";
        if (lit.Words == 0)
            report.Sentence = "The " + Plural(lit.Documents, "document holds", "documents hold") + " no words.";
        else if (lit.Words == 1)
            report.Sentence = "The one word of " + Plural(lit.Documents, "document", "documents") + " is " + where + ".";
        else
            report.Sentence = "All " + Plural(lit.Words, "word", "words") + " of " +
                              Plural(lit.Documents, "document", "documents") + " are " + where + ".";
    } else if (epub && SameLosses(lit, *epub)) {
        report.Missing = true;
        report.Sentence = MissingSentence(lit, "the book and its EPUB copy");
        report.LogEntries = LogEntries(lit, "the book and its EPUB copy");
        return report;
    } else {
        report.Missing = true;
        report.Sentence = MissingSentence(lit, "the book");
        report.LogEntries = LogEntries(lit, "the book");
    }
    if (!epubWhole) {
        report.Missing = true;
        report.Sentence += " " + MissingSentence(*epub, "the EPUB copy");
        report.LogEntries += LogEntries(*epub, "the EPUB copy");
    }
    return report;
}

EpubReadBack ReadEpubBack(const std::string& epubBytes) {
    EpubReadBack back;
    try {
        back.Pages = EpubPages(epubBytes);
        back.Read = true;
    } catch (const PlatformError& e) {
        back.Problem = e.what();
    }
    return back;
}

PagesReadBack ReadLitBack(const std::string& bookPath, bool stoppable) {
    PagesReadBack back;
    try {
        back.Pages = ReadLitPages(bookPath, nullptr, stoppable);
        back.Read = true;
    } catch (const PlatformError& e) {
        back.Problem = e.what();
    }
    return back;
}

WordProofReport ProveWords(const ProofSource& source, const std::string& bookPath, const EpubReadBack* epub) {
    return ProveWords(source, ReadLitBack(bookPath, false), epub);
}

WordProofReport ProveWords(const ProofSource& source, const PagesReadBack& litBack, const EpubReadBack* epub) {
    if (!litBack.Read) return {true, "The words of the book could not be proven. " + litBack.Problem, {}};
    const WordComparison lit = CompareWords(source.Documents, litBack.Pages);
    if (!epub) return DescribeWordProof(lit, nullptr);
    if (!epub->Read) {
        WordProofReport report = DescribeWordProof(lit, nullptr);
        report.Missing = true;
        report.Sentence += " The words of the EPUB copy could not be proven. " + epub->Problem;
        return report;
    }
    std::vector<const ProofDocument*> inEpubOrder;
    for (const std::size_t i : source.EpubOrder) inEpubOrder.push_back(&source.Documents[i]);
    const WordComparison epubComparison = CompareInOrder(inEpubOrder, epub->Pages);
    return DescribeWordProof(lit, &epubComparison);
}

}  // namespace quillory
