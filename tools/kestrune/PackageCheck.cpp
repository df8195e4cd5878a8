#include "PackageCheck.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "PackageFolder.h"
#include "markup/XmlTree.h"
#include "text/Encodings.h"
#include "text/Percent.h"
#include "text/StringList.h"
#include "text/TextUtils.h"
#include "text/Utf8.h"
#include "lit/BinaryMarkup.h"
#include "lit/FileBytes.h"

namespace quillory::kestrune {

namespace {

const char* const kOebDocument = "text/x-oeb1-document";
const char* const kMediaTypes[] = {"text/x-oeb1-document", "text/css", "text/xml",
                                   "image/gif", "image/jpeg", "image/png"};
// The longest text of the metadata (title, description, subjects together...).
constexpr std::size_t kMaxMetadataBytes = 64 * 1024;
// A document with more markup faults than this has the rest summed up in one line.
constexpr int kMaxDocumentFaults = 10;

// ---- reading ---------------------------------------------------------------------

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

using lit::ReadWholeFile;

bool StartsWith(const std::string& s, const char* prefix, std::size_t n) {
    return s.size() >= n && s.compare(0, n, prefix, n) == 0;
}

// The name of the byte-order mark of a UTF-16 or UTF-32 text, or empty.
std::string WideBom(const std::string& bytes) {
    if (StartsWith(bytes, "\xFF\xFE\x00\x00", 4)) return "UTF-32";
    if (StartsWith(bytes, "\x00\x00\xFE\xFF", 4)) return "UTF-32";
    if (StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2)) return "UTF-16";
    return {};
}

// ---- libxml2 ---------------------------------------------------------------------

// Every parse goes through here: no network, no external DTD or entity is ever read,
// and every message of the parser is collected instead of printed.
// Entities: only the five predefined ones and character references are ever replaced.
// A document type that declares an entity of its own stops the parse at the declaration,
// before any reference to it could be expanded (an entity of 20,000 characters used
// 2,000 times is 40 MB of title), and the file is refused.
struct ParseFaults {
    struct Fault {
        int line, column, level, domain, code;
        std::string message;
    };
    // Faults kept; the others are only counted (a page of garbage has one per tag).
    static constexpr std::size_t kKept = 200;
    std::vector<Fault> faults;
    long long uncounted = 0;
    std::string declaredEntity;  // the first entity declared in the document type
    int declaredEntityLine = 0;
    // While a page is read for its references: the outermost style element open now.
    const xmlNode* openStyle = nullptr;
};

void CollectFault(void* userData, xmlErrorPtr error) {
    if (!userData || !error) return;
    auto* faults = static_cast<ParseFaults*>(userData);
    if (!faults->declaredEntity.empty()) return;  // the parse was stopped on purpose
    if (faults->faults.size() >= ParseFaults::kKept) {
        ++faults->uncounted;
        return;
    }
    std::string message = error->message ? error->message : "unknown XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    faults->faults.push_back({error->line, error->int2, static_cast<int>(error->level), error->domain, error->code,
                              Excerpt(message)});
}

void StopAtEntityDeclaration(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* faults = static_cast<ParseFaults*>(ctxt->_private);
    if (faults && faults->declaredEntity.empty()) {
        faults->declaredEntity = name ? reinterpret_cast<const char*>(name) : "?";
        faults->declaredEntityLine = ctxt->input ? ctxt->input->line : 0;
    }
    xmlStopParser(ctxt);
}

xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// An address stands in a style only in url(...), image-set(...) or after @import: a style
// without "(" and "@" (most style attributes) holds none.
bool MayHoldAddress(std::string_view css) {
    return std::memchr(css.data(), '(', css.size()) || std::memchr(css.data(), '@', css.size());
}
bool MayHoldAddress(const char* css) { return css && std::strpbrk(css, "(@"); }

// Whether the element name, without a prefix and in any case, is "style".
bool IsStyleName(const xmlChar* name) {
    const char* text = name ? reinterpret_cast<const char*>(name) : "";
    if (const char* colon = std::strchr(text, ':')) text = colon + 1;
    return xmlStrcasecmp(reinterpret_cast<const xmlChar*>(text), BAD_CAST "style") == 0;
}

// A page read for its references needs the text of its style elements only. Elsewhere a
// run of text becomes a text node without its characters: the tree keeps its shape and
// its nodes' lines (which the line of an element far down a long page is taken from),
// and the text is neither copied nor grown piece by piece.
void StartElementNoteStyle(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                           const xmlChar** attributes) {
    xmlSAX2StartElementNs(context, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
                          attributes);
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* faults = static_cast<ParseFaults*>(ctxt->_private);
    if (faults && !faults->openStyle && ctxt->node && IsStyleName(ctxt->node->name)) faults->openStyle = ctxt->node;
}

void EndElementNoteStyle(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* faults = static_cast<ParseFaults*>(ctxt->_private);
    if (faults && faults->openStyle && faults->openStyle == ctxt->node) faults->openStyle = nullptr;
    xmlSAX2EndElementNs(context, localname, prefix, uri);
}

void CharactersOutsideStyle(void* context, const xmlChar* ch, int len) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* faults = static_cast<ParseFaults*>(ctxt->_private);
    if (!faults || faults->openStyle || !ctxt->node) {
        xmlSAX2Characters(context, ch, len);
        return;
    }
    // As the tree builder does: text after text joins it, other text starts a node, and
    // the node takes the line where its last piece ended.
    xmlNode* last = ctxt->node->last;
    if (!last || last->type != XML_TEXT_NODE || last->name != xmlStringText) {
        last = xmlNewDocText(ctxt->myDoc, nullptr);
        if (!last) return;
        xmlAddChild(ctxt->node, last);
    }
    if (ctxt->linenumbers && ctxt->input)
        last->line = static_cast<unsigned>(ctxt->input->line) < USHRT_MAX ? static_cast<unsigned short>(ctxt->input->line)
                                                                          : USHRT_MAX;
}

DocPtr ParseXml(const std::string& bytes, const std::string& url, const char* encoding, int options,
                ParseFaults& faults, bool textOfStylesOnly = false) {
    xmlSetExternalEntityLoader(RefuseExternalEntity);
    xmlSetStructuredErrorFunc(&faults, CollectFault);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    DocPtr doc;
    if (ctxt) {
        ctxt->_private = &faults;
        if (ctxt->sax) ctxt->sax->entityDecl = StopAtEntityDeclaration;
        if (ctxt->sax && textOfStylesOnly && ctxt->sax->characters == xmlSAX2Characters &&
            ctxt->sax->ignorableWhitespace == xmlSAX2Characters && ctxt->sax->startElementNs == xmlSAX2StartElementNs &&
            ctxt->sax->endElementNs == xmlSAX2EndElementNs) {
            ctxt->sax->startElementNs = StartElementNoteStyle;
            ctxt->sax->endElementNs = EndElementNoteStyle;
            // Both the same, as before, so that blanks are never told apart from text.
            ctxt->sax->characters = CharactersOutsideStyle;
            ctxt->sax->ignorableWhitespace = CharactersOutsideStyle;
        }
        doc.reset(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), url.c_str(),
                                    encoding, options | XML_PARSE_NONET));
        xmlFreeParserCtxt(ctxt);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!faults.declaredEntity.empty()) doc.reset();
    return doc;
}

std::string EntityDeclarationMessage(const char* whose, const ParseFaults& faults) {
    return std::string(whose) + " declares the entity " + QuotedExcerpt(faults.declaredEntity) +
           " in its document type. Only the predefined entities (&amp; &lt; &gt; &quot; &apos;) and character "
           "references such as &#233; are accepted: write the text itself instead.";
}

using xmltree::LocalName;
using xmltree::Str;

// The element's prefix (from the namespace, or from the name itself when the prefix was
// never declared).
std::string Prefix(const xmlNode* node) {
    if (node->ns && node->ns->prefix) return Str(node->ns->prefix);
    const std::string name = Str(node->name);
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? "" : name.substr(0, colon);
}

bool IsElement(const xmlNode* node, const char* localName) {
    return node->type == XML_ELEMENT_NODE && LocalName(node) == localName;
}

// Dublin Core elements: in one of the Dublin Core namespaces, or with the prefix dc;
// names compared ignoring case (the 1.0 vocabulary writes dc:Title, later ones dc:title).
bool IsDublinCore(const xmlNode* node, const char* localName) {
    if (node->type != XML_ELEMENT_NODE || !SameText(LocalName(node), localName)) return false;
    if (node->ns && node->ns->href) {
        const std::string href = Str(node->ns->href);
        if (href.rfind("http://purl.org/dc/elements/", 0) == 0) return true;
    }
    return SameText(Prefix(node), "dc");
}

// An attribute by its name without prefix, compared ignoring case; empty when absent.
std::string Attribute(const xmlNode* node, const char* name, bool* present = nullptr) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        std::string attrName = Str(a->name);
        const std::size_t colon = attrName.find(':');
        if (colon != std::string::npos) attrName = attrName.substr(colon + 1);
        if (!SameText(attrName, name)) continue;
        if (present) *present = true;
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string out = Str(value);
        xmlFree(value);
        return out;
    }
    if (present) *present = false;
    return {};
}

std::string TrimmedContent(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = Str(content);
    xmlFree(content);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int LineOf(const xmlNode* node) { return static_cast<int>(xmlGetLineNo(node)); }

std::vector<const xmlNode*> ChildElements(const xmlNode* parent, const char* localName) {
    std::vector<const xmlNode*> out;
    for (const xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (IsElement(n, localName)) out.push_back(n);
    return out;
}

void CollectDublinCore(const xmlNode* node, const char* localName, std::vector<const xmlNode*>& out) {
    for (const xmlNode* n = node ? node->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (IsDublinCore(n, localName)) out.push_back(n);
        else CollectDublinCore(n, localName, out);
    }
}

// ---- checks ----------------------------------------------------------------------

// Texts of the input are quoted cut to a few hundred bytes.
std::string Quoted(const std::string& s) { return QuotedExcerpt(s); }

// A manifest href must name a file beside the package or in a folder below it: names
// joined by "/", none empty, no "..", backslash or ":".
bool IsPlainFileName(const std::string& href) {
    return !href.empty() && href.find_first_of("\\:") == std::string::npos && href.find("..") == std::string::npos &&
           href.front() != '/' && href.back() != '/' && href.find("//") == std::string::npos;
}

// Does the picture start with the bytes of its media type?
bool PictureMatchesType(const std::string& path, const std::string& mediaType) {
    const std::string h = ReadFileHead(path, 8);
    if (mediaType == "image/jpeg") return StartsWith(h, "\xFF\xD8\xFF", 3);
    if (mediaType == "image/png") return StartsWith(h, "\x89PNG\r\n\x1A\n", 8);
    if (mediaType == "image/gif") return StartsWith(h, "GIF87a", 6) || StartsWith(h, "GIF89a", 6);
    return true;
}

bool IsDateText(const std::string& s) {
    // YYYY, YYYY-MM or YYYY-MM-DD
    if (s.size() != 4 && s.size() != 7 && s.size() != 10) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? s[i] != '-' : !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// The local file a link names, or empty when it names none (an anchor in the same
// document, a web address, mail...). Query and fragment are cut and %XX decoded.
std::string LocalTarget(std::string link) {
    link = Trim(link);
    if (link.empty() || link[0] == '#') return {};
    std::size_t i = 0;
    while (i < link.size() && (std::isalnum(static_cast<unsigned char>(link[i])) || link[i] == '+' ||
                               link[i] == '-' || link[i] == '.'))
        ++i;
    if (i > 0 && i < link.size() && link[i] == ':' && std::isalpha(static_cast<unsigned char>(link[0]))) {
        // A scheme. Only file: names a local file, and it can never be in the manifest.
        if (!SameText(link.substr(0, i), "file")) return {};
    }
    return PercentDecoded(link.substr(0, link.find_first_of("#?")));
}

// ---- style sheets ----------------------------------------------------------------

// The code point as UTF-8; a null, a surrogate or one beyond U+10FFFF gives U+FFFD, as
// a style sheet reader decodes such an escape.
void AppendCssCharacter(std::string& out, unsigned long cp) {
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    AppendUtf8(out, static_cast<std::uint32_t>(cp));
}

bool IsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsCssNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }

// The tokens of a style sheet that name files: url(...) (quoted or not), the string of
// an @import, and the strings of image-set(). Escapes are decoded the way a style sheet
// reader decodes them ("\2e\2e/" is "../"), comments skipped. Each name is handed to
// found(name, offset of its token).
class CssReferences {
public:
    explicit CssReferences(const std::string& css) : css_(css) {}

    template <typename Found>
    void Scan(Found found) {
        bool afterImport = false;
        std::vector<bool> imageSet;  // one per open parenthesis: inside image-set()?
        while (i_ < css_.size()) {
            const std::size_t start = i_;
            const char c = css_[i_];
            if (c == '/' && Peek(1) == '*') {
                const std::size_t end = css_.find("*/", i_ + 2);
                i_ = end == std::string::npos ? css_.size() : end + 2;
            } else if (c == '"' || c == '\'') {
                const std::string value = String();
                if (afterImport || (!imageSet.empty() && imageSet.back())) found(value, start);
                afterImport = false;
            } else if (c == '@') {
                ++i_;
                afterImport = NameStartsAt(i_) && SameText(Name(), "import");
            } else if (NameStartsAt(i_)) {
                const std::string written = Name();
                if (i_ < css_.size() && css_[i_] == '(') {
                    ++i_;
                    const std::string name = LowerCase(written);
                    if (name == "url") {
                        found(UrlArgument(), start);
                    } else {
                        imageSet.push_back(name == "image-set" || name == "-webkit-image-set");
                    }
                }
                afterImport = false;
            } else {
                if (c == '(') imageSet.push_back(false);
                if (c == ')' && !imageSet.empty()) imageSet.pop_back();
                if (!IsCssSpace(c)) afterImport = false;
                ++i_;
            }
        }
    }

private:
    char Peek(std::size_t ahead) const { return i_ + ahead < css_.size() ? css_[i_ + ahead] : '\0'; }

    bool ValidEscapeAt(std::size_t at) const {
        return at + 1 < css_.size() && css_[at] == '\\' && !IsCssNewline(css_[at + 1]);
    }

    // ASCII letters as every locale has them; every byte beyond ASCII counts as a letter.
    static bool IsNameStart(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c >= 0x80; }
    static bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

    bool NameCharAt(std::size_t at) const { return IsNameChar(static_cast<unsigned char>(css_[at])); }

    bool NameStartsAt(std::size_t at) const {
        if (at >= css_.size()) return false;
        const unsigned char c = static_cast<unsigned char>(css_[at]);
        if (IsNameStart(c)) return true;
        if (c == '\\') return ValidEscapeAt(at);
        if (c == '-' && at + 1 < css_.size())
            return css_[at + 1] == '-' || NameCharAt(at + 1) || ValidEscapeAt(at + 1);
        return false;
    }

    // After the backslash: up to six hex digits and one blank, or the next character.
    void Escape(std::string& out) {
        if (i_ >= css_.size()) return;
        if (std::isxdigit(static_cast<unsigned char>(css_[i_]))) {
            unsigned long cp = 0;
            for (int n = 0; n < 6 && i_ < css_.size() && std::isxdigit(static_cast<unsigned char>(css_[i_])); ++n, ++i_)
                cp = cp * 16 + static_cast<unsigned long>(std::stoi(std::string(1, css_[i_]), nullptr, 16));
            if (i_ < css_.size() && IsCssSpace(css_[i_])) {
                if (css_[i_] == '\r' && Peek(1) == '\n') ++i_;
                ++i_;
            }
            AppendCssCharacter(out, cp);
        } else {
            out += css_[i_++];
        }
    }

    std::string Name() {
        std::string out;
        while (i_ < css_.size()) {
            if (ValidEscapeAt(i_)) {
                ++i_;
                Escape(out);
            } else if (NameCharAt(i_)) {
                // A run of plain name characters at once (a backslash is none of them).
                const std::size_t from = i_;
                do ++i_;
                while (i_ < css_.size() && NameCharAt(i_));
                out.append(css_, from, i_ - from);
            } else {
                break;
            }
        }
        return out;
    }

    std::string String() {
        const char quote = css_[i_++];
        std::string out;
        while (i_ < css_.size()) {
            const char c = css_[i_];
            if (c == quote) {
                ++i_;
                break;
            }
            if (IsCssNewline(c)) break;  // an unclosed string ends at the line's end
            ++i_;
            if (c != '\\') {
                out += c;
            } else if (i_ < css_.size() && IsCssNewline(css_[i_])) {
                if (css_[i_] == '\r' && Peek(1) == '\n') ++i_;
                ++i_;  // a continued line
            } else {
                Escape(out);
            }
        }
        return out;
    }

    // What follows "url(": a string, or the bare address up to ")" or a blank.
    std::string UrlArgument() {
        while (i_ < css_.size() && IsCssSpace(css_[i_])) ++i_;
        if (i_ < css_.size() && (css_[i_] == '"' || css_[i_] == '\'')) return String();
        std::string out;
        while (i_ < css_.size() && css_[i_] != ')' && !IsCssSpace(css_[i_])) {
            if (ValidEscapeAt(i_)) {
                ++i_;
                Escape(out);
            } else {
                out += css_[i_++];
            }
        }
        while (i_ < css_.size() && css_[i_] != ')') ++i_;
        if (i_ < css_.size()) ++i_;
        return out;
    }

    const std::string& css_;
    std::size_t i_ = 0;
};

// The address of each candidate of a srcset attribute ("a.jpg 1x, b.jpg 2x").
std::vector<std::string> SrcsetAddresses(const std::string& value) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (IsCssSpace(value[i]) || value[i] == ',')) ++i;
        const std::size_t start = i;
        while (i < value.size() && !IsCssSpace(value[i])) ++i;
        std::string address = value.substr(start, i - start);
        while (!address.empty() && address.back() == ',') address.pop_back();
        if (!address.empty()) out.push_back(address);
        while (i < value.size() && value[i] != ',') ++i;
    }
    return out;
}

// ---- containment -----------------------------------------------------------------

namespace fs = std::filesystem;

// Is path the folder or inside it? Both are canonical; compared by whole components, not
// as text, so "/books/links-private/a" is not inside "/books/links".
bool IsInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;
        if (p == path.end() || *p != *f) return false;
        ++p;
    }
    return true;
}

// The path a local address names: a file: address without its scheme and host,
// backslashes read as slashes. Empty for anything that names no local file.
std::string LocalPath(const std::string& link) {
    std::string target = LocalTarget(link);
    if (target.size() >= 5 && SameText(target.substr(0, 5), "file:")) {
        target = target.substr(5);
        if (target.rfind("//", 0) == 0) {
            const std::size_t slash = target.find('/', 2);
            target = slash == std::string::npos ? "/" : target.substr(slash);
        }
    }
    for (char& c : target)
        if (c == '\\') c = '/';
    return target;
}

bool HasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
    const std::string ext = LowerCase(fs::path(name).extension().string());
    for (const char* e : extensions)
        if (ext == e) return true;
    return false;
}

// Attributes whose value is one address (compared without prefix, ignoring case).
bool IsAddressAttribute(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "href",    "src",     "data",    "background", "poster", "cite",       "longdesc", "usemap", "codebase", "archive",
        "profile", "classid", "dynsrc",  "lowsrc",     "action", "formaction", "manifest", "icon",   "altimg"};
    for (const std::string_view a : kNames)
        if (name == a) return true;
    return false;
}

// The name without its prefix (up to the first colon), its ASCII letters in lower case,
// into out (whose room is kept from call to call).
void AssignLowerLocalName(std::string& out, const xmlChar* name) {
    const char* text = name ? reinterpret_cast<const char*>(name) : "";
    if (const char* colon = std::strchr(text, ':')) text = colon + 1;
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

class Checker {
public:
    explicit Checker(const std::string& packagePath) : packagePath_(packagePath) {
        const std::size_t slash = packagePath.rfind('/');
        folder_ = slash == std::string::npos ? "./" : packagePath.substr(0, slash + 1);
        packageName_ = slash == std::string::npos ? packagePath : packagePath.substr(slash + 1);
        packageFolder_ = PackageFolder(folder_);
        realFolder_ = packageFolder_.Real();
    }

    PackageCheck Run() {
        DocPtr doc = ReadPackage();
        if (doc) CheckStructure(xmlDocGetRootElement(doc.get()));
        return std::move(result_);
    }

private:
    struct Item {
        std::string href, mediaType;
        int line;
    };

    void Report(Problem::Kind kind, const std::string& file, int line, int column, const std::string& message) {
        result_.problems.push_back({kind, file, line, column, message});
    }
    void Error(int line, const std::string& message, int column = 0) {
        Report(Problem::Kind::Error, packageName_, line, column, message);
    }
    void Warning(int line, const std::string& message) {
        Report(Problem::Kind::Warning, packageName_, line, 0, message);
    }

    DocPtr ReadPackage() {
        struct stat st {};
        if (::stat(packagePath_.c_str(), &st) != 0) {
            Error(0, "The package file " + Quoted(packagePath_) + " does not exist.");
            return nullptr;
        }
        std::string bytes;
        if (!S_ISREG(st.st_mode) || !ReadWholeFile(packagePath_, bytes)) {
            Error(0, "The package file " + Quoted(packagePath_) + " cannot be read.");
            return nullptr;
        }
        const std::string wide = WideBom(bytes);
        if (!wide.empty()) {
            Error(0, "The package file is encoded as " + wide + "; it must be UTF-8.");
            return nullptr;
        }
        const bool utf8 = IsValidUtf8(bytes);
        ParseFaults faults;
        DocPtr doc = ParseXml(bytes, packagePath_, "UTF-8", 0, faults);
        if (!utf8) {
            // The parser stops at the first byte that is not UTF-8 and says where it is.
            int line = 0, column = 0;
            for (const auto& f : faults.faults)
                if (f.level >= XML_ERR_ERROR) {
                    line = f.line;
                    column = f.column;
                    break;
                }
            Error(line, "The package file is not UTF-8 text; save it as UTF-8.", column);
            return nullptr;
        }
        if (!faults.declaredEntity.empty()) {
            Error(faults.declaredEntityLine, EntityDeclarationMessage("The package file", faults));
            return nullptr;
        }
        for (const auto& f : faults.faults) {
            // Undeclared prefixes only matter to us where the names are checked below;
            // an undefined entity makes the package unreadable to the encoder.
            const bool warning = f.domain == XML_FROM_NAMESPACE ||
                                 (f.level == XML_ERR_WARNING && f.code != XML_WAR_UNDECLARED_ENTITY);
            Report(warning ? Problem::Kind::Warning : Problem::Kind::Error, packageName_, f.line, f.column,
                   (warning ? "" : "The package file is not well-formed XML: ") + f.message + ".");
        }
        if (!doc || result_.ErrorCount() > 0) return nullptr;
        return doc;
    }

    void CheckStructure(const xmlNode* root) {
        if (!root || LocalName(root) != "package") {
            Error(root ? LineOf(root) : 0,
                  "The root element is " + Quoted(root ? Str(root->name) : "") + "; it must be \"package\".");
            return;
        }
        CheckMetadata(root);
        CheckManifest(root);
        CheckSpine(root);
        CheckGuide(root);
        CheckContents();
    }

    void CheckMetadata(const xmlNode* root) {
        const auto metadataElements = ChildElements(root, "metadata");
        if (metadataElements.empty()) Error(LineOf(root), "The package has no metadata element.");
        const xmlNode* metadata = metadataElements.empty() ? nullptr : metadataElements.front();
        CheckTitleAndIdentifiers(root, metadata);
        ReadPeople(metadata);
        PackageMetadata& meta = result_.metadata;
        meta.language = FirstText(metadata, "Language");
        meta.publisher = FirstText(metadata, "Publisher");
        meta.description = FirstText(metadata, "Description");
        std::vector<const xmlNode*> subjects;
        CollectDublinCore(metadata, "Subject", subjects);
        for (const xmlNode* n : subjects)
            if (std::string s = TrimmedContent(n); !s.empty()) meta.subjects.push_back(s);
        ReadPublicationDate(metadata);
        CheckMetadataLengths(metadata ? LineOf(metadata) : LineOf(root));
    }

    // The book needs a title and an identifier, and the package names its own identifier;
    // the first title and the first ISBN are the book's.
    void CheckTitleAndIdentifiers(const xmlNode* root, const xmlNode* metadata) {
        PackageMetadata& meta = result_.metadata;
        std::vector<const xmlNode*> titles, identifiers;
        CollectDublinCore(metadata, "Title", titles);
        CollectDublinCore(metadata, "Identifier", identifiers);
        CheckPresent(titles, "dc:Title", metadata ? LineOf(metadata) : LineOf(root));
        CheckPresent(identifiers, "dc:Identifier", metadata ? LineOf(metadata) : LineOf(root));
        for (const xmlNode* t : titles)
            if (meta.title.empty()) meta.title = TrimmedContent(t);

        bool hasUnique = false;
        const std::string unique = Attribute(root, "unique-identifier", &hasUnique);
        if (Trim(unique).empty()) {
            Error(LineOf(root), "The package element has no unique-identifier attribute.");
        } else {
            bool named = false;
            for (const xmlNode* id : identifiers) named = named || Attribute(id, "id") == unique;
            if (!named)
                Error(LineOf(root), "The unique-identifier " + Quoted(unique) +
                                        " names no dc:Identifier (no dc:Identifier has that id).");
        }
        for (const xmlNode* id : identifiers)
            if (meta.isbn.empty() && SameText(Trim(Attribute(id, "scheme")), "ISBN")) meta.isbn = TrimmedContent(id);
    }

    // The authors (creators in the role "aut", the first one's file-as for sorting) and
    // the book producer (the first contributor in the role "bkp").
    void ReadPeople(const xmlNode* metadata) {
        PackageMetadata& meta = result_.metadata;
        std::vector<const xmlNode*> nodes;
        CollectDublinCore(metadata, "Creator", nodes);
        for (const xmlNode* n : nodes) {
            if (!SameText(Trim(Attribute(n, "role")), "aut")) continue;
            const std::string name = TrimmedContent(n);
            if (name.empty()) continue;
            if (meta.authors.empty()) meta.authorSort = Trim(Attribute(n, "file-as"));
            meta.authors.push_back(name);
        }
        nodes.clear();
        CollectDublinCore(metadata, "Contributor", nodes);
        for (const xmlNode* n : nodes)
            if (meta.bookProducer.empty() && SameText(Trim(Attribute(n, "role")), "bkp"))
                meta.bookProducer = TrimmedContent(n);
    }

    // The date of publication (else the first date), when it is a date the book can carry.
    void ReadPublicationDate(const xmlNode* metadata) {
        std::vector<const xmlNode*> nodes;
        CollectDublinCore(metadata, "Date", nodes);
        const xmlNode* date = nullptr;
        for (const xmlNode* n : nodes)
            if (!date && SameText(Trim(Attribute(n, "event")), "publication")) date = n;
        if (!date && !nodes.empty()) date = nodes.front();
        if (!date) return;
        const std::string value = TrimmedContent(date);
        if (IsDateText(value))
            result_.metadata.publicationDate = value;
        else if (!value.empty())
            Warning(LineOf(date), "The date " + Quoted(value) + " is not of the form YYYY-MM-DD; the book is made without it.");
    }

    // Each text goes to the encoder as one argument of its command line, which the
    // system bounds; a longer one could only fail there, misreported as a start failure.
    void CheckMetadataLengths(int line) {
        const PackageMetadata& meta = result_.metadata;
        std::string subjects, authors;
        for (const std::string& t : meta.subjects) subjects += t + ", ";
        for (const std::string& a : meta.authors) authors += a + " & ";
        for (const auto& [what, text] : {std::pair<const char*, const std::string*>{"dc:Title", &meta.title},
                                         {"list of dc:Creator authors", &authors},
                                         {"file-as of the first author", &meta.authorSort},
                                         {"dc:Contributor", &meta.bookProducer},
                                         {"dc:Language", &meta.language},
                                         {"dc:Publisher", &meta.publisher},
                                         {"list of dc:Subject", &subjects},
                                         {"dc:Description", &meta.description},
                                         {"ISBN", &meta.isbn}})
            if (text->size() > kMaxMetadataBytes)
                Error(line, std::string("The ") + what + " is " + WithThousands(static_cast<long long>(text->size())) +
                                " bytes long; a text of the book's metadata may hold at most " +
                                WithThousands(static_cast<long long>(kMaxMetadataBytes)) + " bytes.");
    }

    void CheckPresent(const std::vector<const xmlNode*>& nodes, const char* what, int line) {
        if (nodes.empty()) Error(line, std::string("The package has no ") + what + ".");
        for (const xmlNode* n : nodes)
            if (TrimmedContent(n).empty()) Error(LineOf(n), std::string("The ") + what + " is empty.");
    }

    std::string FirstText(const xmlNode* metadata, const char* localName) {
        std::vector<const xmlNode*> nodes;
        CollectDublinCore(metadata, localName, nodes);
        for (const xmlNode* n : nodes)
            if (std::string s = TrimmedContent(n); !s.empty()) return s;
        return {};
    }

    void CheckManifest(const xmlNode* root) {
        const auto manifests = ChildElements(root, "manifest");
        if (manifests.empty()) {
            Error(LineOf(root), "The package has no manifest element.");
            return;
        }
        for (const xmlNode* item : ChildElements(manifests.front(), "item")) {
            const int line = LineOf(item);
            const std::string id = Attribute(item, "id");
            const std::string href = Attribute(item, "href");
            const std::string type = Attribute(item, "media-type");
            std::string missing;
            for (const auto& [value, name] : {std::pair{&id, "id"}, {&href, "href"}, {&type, "media-type"}})
                if (value->empty()) missing += std::string(missing.empty() ? "" : ", ") + name;
            if (!missing.empty()) {
                Error(line, "A manifest item has no " + missing + ".");
                if (id.empty() || href.empty()) continue;
            }
            if (const auto earlier = items_.find(id); earlier != items_.end()) {
                Error(line, "The manifest id " + Quoted(id) + " is used twice (first on line " +
                                std::to_string(earlier->second.line) + ").");
                continue;
            }
            items_[id] = {href, type, line};
            itemOrder_.push_back(id);
            hrefs_.insert(href);
            CheckItemFile(line, href, type);
        }
    }

    void CheckItemFile(int line, const std::string& href, const std::string& type) {
        if (!type.empty() && !IsKnownMediaType(type))
            Error(line, "The media type " + Quoted(type) + " of " + Quoted(href) +
                            " is not one of text/x-oeb1-document, text/css, text/xml, image/jpeg, "
                            "image/gif, image/png.");
        if (type == kOebDocument) ++result_.documents;
        if (type == "text/css") ++result_.styleSheets;
        if (type.rfind("image/", 0) == 0 && IsKnownMediaType(type)) ++result_.pictures;
        if (!IsPlainFileName(href)) {
            Error(line, "The href " + Quoted(href) +
                            " is not a plain file name; every file must lie beside the package file or in a folder below it.");
            return;
        }
        if (!IsRegularFile(folder_ + href)) {
            Error(line, "The file " + Quoted(href) + " does not exist beside the package file.");
            return;
        }
        std::error_code ec;
        const fs::path real = packageFolder_.Resolve(folder_ + href, ec);
        if (ec || !IsInside(real, realFolder_)) {
            // A symbolic link beside the package to a file somewhere else.
            Error(line, "The file " + Quoted(href) + " is a link to " + Quoted(real.string()) +
                            ", outside the package folder. Copy the file itself there.");
            return;
        }
        if (type.rfind("image/", 0) == 0 && IsKnownMediaType(type) && !PictureMatchesType(folder_ + href, type))
            Error(line, "The picture " + Quoted(href) + " is not a " + type.substr(6) + " picture.");
    }

    void CheckSpine(const xmlNode* root) {
        const auto spines = ChildElements(root, "spine");
        const auto refs = spines.empty() ? std::vector<const xmlNode*>{} : ChildElements(spines.front(), "itemref");
        if (refs.empty()) {
            Error(spines.empty() ? LineOf(root) : LineOf(spines.front()),
                  "The spine is empty; it must list the documents in reading order.");
            return;
        }
        for (const xmlNode* ref : refs) {
            const std::string idref = Attribute(ref, "idref");
            const auto item = items_.find(idref);
            if (item == items_.end())
                Error(LineOf(ref), "The spine names " + Quoted(idref) + ", which is no manifest item.");
            else if (item->second.mediaType != kOebDocument)
                Error(LineOf(ref), "The spine names " + Quoted(idref) + ", which is not of type " +
                                       kOebDocument + ".");
        }
    }

    void CheckGuide(const xmlNode* root) {
        for (const xmlNode* guide : ChildElements(root, "guide"))
            for (const xmlNode* ref : ChildElements(guide, "reference")) {
                const std::string href = Attribute(ref, "href");
                const std::string file = href.substr(0, href.find('#'));
                if (hrefs_.count(file) == 0) {
                    Error(LineOf(ref), "The guide reference to " + Quoted(href) +
                                           " names a file that is not in the manifest.");
                    continue;
                }
                if (!SameText(Trim(Attribute(ref, "type")), "other.ms-thumbimage-standard") ||
                    !result_.metadata.coverFile.empty())
                    continue;
                for (const auto& [id, item] : items_)
                    if (item.href == file && item.mediaType.rfind("image/", 0) == 0 && IsPlainFileName(file) &&
                        IsRegularFile(folder_ + file))
                        result_.metadata.coverFile = folder_ + file;
            }
    }

    // Every page and style sheet of the manifest, and every page or style sheet inside
    // the package folder that one of them names, is read for its references; none may
    // lead to an existing file outside the folder, whichever encoder reads the book.
    void CheckContents() {
        for (const std::string& id : itemOrder_) {
            const Item& item = items_[id];
            if (!IsPlainFileName(item.href)) continue;
            if (item.mediaType == kOebDocument) Enqueue(item.href, Content::Page);
            else if (item.mediaType == "text/css") Enqueue(item.href, Content::StyleSheet);
        }
        std::string bytes;  // one buffer for every file
        while (!pending_.empty()) {
            const auto [name, kind] = pending_.front();
            pending_.pop_front();
            if (!IsRegularFile(folder_ + name) || !ReadWholeFile(folder_ + name, bytes)) continue;
            if (kind == Content::Page) CheckDocument(name, bytes);
            else CheckStyleSheet(name, bytes, 1, name);
        }
    }

    enum class Content { Page, StyleSheet };

    void Enqueue(const std::string& name, Content kind) {
        if (queued_.insert(name).second) pending_.push_back({name, kind});
    }

    // The folder (ending with "/") that the references of the file name are relative to.
    std::string FolderOfFile(const std::string& name) const {
        const std::size_t slash = name.rfind('/');
        return folder_ + (slash == std::string::npos ? "" : name.substr(0, slash + 1));
    }

    void CheckDocument(const std::string& name, const std::string& bytes) {
        ParseFaults faults;
        // Read at any depth, as the book reads it: a reference deep down is checked too.
        DocPtr doc = ParseXml(bytes, folder_ + name, nullptr, XML_PARSE_RECOVER | XML_PARSE_HUGE | XML_PARSE_COMPACT, faults,
                              /*textOfStylesOnly=*/true);
        if (!faults.declaredEntity.empty()) {
            Report(Problem::Kind::Error, name, faults.declaredEntityLine, 0,
                   EntityDeclarationMessage("The document", faults));
            return;
        }
        long long reported = 0;
        for (const auto& f : faults.faults) {
            if (f.level < XML_ERR_WARNING) continue;
            if (++reported > kMaxDocumentFaults) continue;
            Report(Problem::Kind::Warning, name, f.line, f.column,
                   "The document is not well-formed XML: " + f.message + ".");
        }
        reported += faults.uncounted;
        if (reported > kMaxDocumentFaults)
            Report(Problem::Kind::Warning, name, 0, 0,
                   "The document has " + std::to_string(reported - kMaxDocumentFaults) +
                       " more markup faults.");
        if (reported > 0) {
            // The XML parser gives up at the first fatal fault; the links after it are
            // found the way the encoder reads such a page, as HTML, and only when that
            // reading takes in the whole page.
            doc.reset();
            try {
                doc.reset(lit::ParseHtmlPage(bytes, folder_ + name).release());
            } catch (const lit::MarkupError& e) {
                Report(Problem::Kind::Error, name, 0, 0, std::string("The document cannot be read whole: ") + e.what());
                return;
            }
        }
        if (doc) CheckPageReferences(name, doc->children);
    }

    // Every node below and after node, in document order, without recursion (a page
    // can nest as deep as it likes).
    template <class F>
    static void WalkNodes(const xmlNode* node, F&& visit) {
        const xmlNode* stop = node ? node->parent : nullptr;
        const xmlNode* n = node;
        while (n) {
            visit(n);
            if (n->type == XML_ELEMENT_NODE && n->children) {
                n = n->children;
                continue;
            }
            while (n && n != stop && !n->next) n = n->parent;
            if (n == stop) break;
            n = n->next;
        }
    }

    // Is the link element a style sheet: does its rel hold the word "stylesheet"
    // ("stylesheet", "alternate stylesheet")? Its other kinds ("prev", "next", "icon")
    // are links to other files.
    static bool NamesStyleSheet(const xmlNode* link) {
        for (const xmlAttr* a = link->properties; a; a = a->next) {
            if (LowerCase(Str(a->name)) != "rel") continue;
            xmlChar* raw = xmlNodeListGetString(link->doc, a->children, 1);
            const std::string rel = LowerCase(Str(raw));
            xmlFree(raw);
            std::size_t from = 0;
            while (from < rel.size()) {
                const std::size_t end = std::min(rel.find_first_of(" \t\r\n\f", from), rel.size());
                if (rel.compare(from, end - from, "stylesheet") == 0) return true;
                from = end + 1;
            }
        }
        return false;
    }

    // Every reference of a page: style sheet instructions, the addresses its elements'
    // attributes hold, its styles.
    void CheckPageReferences(const std::string& name, const xmlNode* node) {
        std::string tag;
        WalkNodes(node, [&](const xmlNode* n) {
            if (n->type == XML_PI_NODE && SameText(Str(n->name), "xml-stylesheet")) CheckStyleSheetInstruction(name, n);
            if (n->type != XML_ELEMENT_NODE) return;
            AssignLowerLocalName(tag, n->name);
            for (const xmlAttr* a = n->properties; a; a = a->next) CheckAttribute(name, n, tag, a);
            if (std::string_view(tag) == "style") {
                xmlChar* raw = xmlNodeGetContent(n);
                CheckStyleSheet(name, Str(raw), LineOf(n), name);
                xmlFree(raw);
            }
        });
    }

    // <?xml-stylesheet href="..."?>: its pseudo-attribute names a style sheet.
    void CheckStyleSheetInstruction(const std::string& name, const xmlNode* n) {
        const std::string text = Str(n->content);
        const std::size_t at = text.find("href=");
        if (at == std::string::npos || at + 5 >= text.size()) return;
        const char quote = text[at + 5];
        const std::size_t end = text.find(quote, at + 6);
        if (end != std::string::npos) CheckReference(name, LineOf(n), "style sheet", text.substr(at + 6, end - at - 6), false);
    }

    // An attribute that holds an address, a set of picture addresses or a style.
    void CheckAttribute(const std::string& name, const xmlNode* n, std::string_view tag, const xmlAttr* a) {
        std::string attrText;
        AssignLowerLocalName(attrText, a->name);
        const std::string_view attr = attrText;
        const bool address = IsAddressAttribute(attr);
        if (!address && attr != "srcset" && attr != "style") return;
        // A style attribute of one text (nearly every one) that can hold no address is
        // passed over without a copy.
        const xmlNode* text = a->children;
        if (attr == "style" && text && !text->next && text->type == XML_TEXT_NODE &&
            !MayHoldAddress(reinterpret_cast<const char*>(text->content)))
            return;
        xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
        const std::string value = Str(raw);
        xmlFree(raw);
        if (attr == "style") {
            CheckStyleSheet(name, value, LineOf(n), name);
        } else if (attr == "srcset") {
            for (const std::string& each : SrcsetAddresses(value)) CheckReference(name, LineOf(n), "picture", each, false);
        } else if (tag == "base" && attr == "href") {
            CheckBase(name, LineOf(n), value);
        } else {
            // Links, pictures and style sheets outside the manifest are worth a warning;
            // the other references only count when they leave the folder.
            const char* what = "reference";
            bool warn = false;
            if ((tag == "a" || tag == "area") && attr == "href") what = "link", warn = true;
            else if (tag == "img" && attr == "src") what = "picture", warn = true;
            else if (tag == "link" && attr == "href") what = NamesStyleSheet(n) ? "style sheet" : "link", warn = true;
            CheckReference(name, LineOf(n), what, value, warn);
        }
    }

    // A style sheet, or the style of a page (file is the page, firstLine the line where
    // the style starts); base names the file the addresses are relative to.
    void CheckStyleSheet(const std::string& file, const std::string& css, int firstLine, const std::string& base) {
        if (!MayHoldAddress(css)) return;
        int line = firstLine;
        std::size_t counted = 0;
        CssReferences(css).Scan([&](const std::string& address, std::size_t offset) {
            for (; counted < offset && counted < css.size(); ++counted)
                if (css[counted] == '\n') ++line;
            CheckReference(file, line, "reference", address, true, base);
        });
    }

    // A reference of file (on line) to address. One that leads to an existing file
    // outside the package folder is an error; a page or style sheet inside it is checked
    // in turn; with warn, a file that is not in the manifest is a warning.
    void CheckReference(const std::string& file, int line, const char* what, const std::string& address, bool warn,
                        const std::string& base = {}) {
        const std::string target = LocalPath(address);
        if (target.empty()) return;
        const fs::path resolved = target[0] == '/' ? fs::path(target) : fs::path(FolderOfFile(base.empty() ? file : base)) / target;
        std::error_code ec;
        if (fs::exists(resolved, ec)) {
            bool folder = false;
            const fs::path real = packageFolder_.Resolve(resolved.string(), ec, &folder);
            if (ec) return;
            if (!IsInside(real, realFolder_)) {
                if (!folder)
                    Report(Problem::Kind::Error, file, line, 0,
                           "The " + std::string(what) + " " + Quoted(address) +
                               " leads outside the package folder, to " + Quoted(real.string()) +
                               ". A book takes only files that lie beside its package file: copy the file there "
                               "and list it in the manifest, or remove the reference.");
                return;
            }
            if (!folder) {
                const std::string inside = real.lexically_relative(realFolder_).generic_string();
                if (HasExtension(inside, {".css"})) Enqueue(inside, Content::StyleSheet);
                else if (HasExtension(inside, {".xhtml", ".html", ".htm", ".xml", ".xht"})) Enqueue(inside, Content::Page);
            }
        }
        if (!warn) return;
        const std::string inManifest =
            target[0] == '/' ? target : resolved.lexically_normal().lexically_relative(fs::path(folder_).lexically_normal()).generic_string();
        if (hrefs_.count(inManifest) == 0)
            Report(Problem::Kind::Warning, file, line, 0,
                   "The " + std::string(what) + " " + Quoted(address) + " names a file that is not in the manifest.");
    }

    // <base href>: every relative address of the page would be read from there.
    void CheckBase(const std::string& file, int line, const std::string& address) {
        const std::string target = LocalPath(address);
        if (target.empty()) return;
        fs::path resolved = target[0] == '/' ? fs::path(target) : fs::path(FolderOfFile(file)) / target;
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(resolved, ec);
        if (!ec && IsInside(real, realFolder_)) return;
        Report(Problem::Kind::Error, file, line, 0,
               "The base address " + Quoted(address) +
                   " leads outside the package folder; the page's links would be read from there. Remove it.");
    }

    std::string packagePath_, folder_, packageName_;
    PackageFolder packageFolder_;  // resolved once; the paths below it by a look at each step
    fs::path realFolder_;
    std::deque<std::pair<std::string, Content>> pending_;
    std::set<std::string> queued_;
    PackageCheck result_;
    std::map<std::string, Item> items_;
    std::vector<std::string> itemOrder_;
    std::set<std::string> hrefs_;
};

}  // namespace

int PackageCheck::ErrorCount() const {
    int n = 0;
    for (const Problem& p : problems) n += p.kind == Problem::Kind::Error;
    return n;
}

int PackageCheck::WarningCount() const { return static_cast<int>(problems.size()) - ErrorCount(); }

bool IsKnownMediaType(const std::string& mediaType) {
    for (const char* t : kMediaTypes)
        if (mediaType == t) return true;
    return false;
}

PackageCheck CheckPackage(const std::string& packagePath) { return Checker(packagePath).Run(); }

std::string ReadFileHead(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string head(n, '\0');
    in.read(head.data(), static_cast<std::streamsize>(n));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

}  // namespace quillory::kestrune
