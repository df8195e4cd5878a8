#include "PackageCheck.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory::kestrune {

namespace {

const char* const kOebDocument = "text/x-oeb1-document";
const char* const kMediaTypes[] = {"text/x-oeb1-document", "text/css", "text/xml",
                                   "image/gif", "image/jpeg", "image/png"};
// A document with more markup faults than this has the rest summed up in one line.
constexpr int kMaxDocumentFaults = 10;

// ---- reading ---------------------------------------------------------------------

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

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
struct ParseFaults {
    struct Fault {
        int line, column, level, domain, code;
        std::string message;
    };
    std::vector<Fault> faults;
};

void CollectFault(void* userData, xmlErrorPtr error) {
    if (!userData || !error) return;
    std::string message = error->message ? error->message : "unknown XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    static_cast<ParseFaults*>(userData)->faults.push_back(
        {error->line, error->int2, static_cast<int>(error->level), error->domain, error->code, message});
}

void IgnoreFault(void*, xmlErrorPtr) {}

xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr ParseXml(const std::string& bytes, const std::string& url, const char* encoding, int options,
                ParseFaults& faults) {
    xmlSetExternalEntityLoader(RefuseExternalEntity);
    xmlSetStructuredErrorFunc(&faults, CollectFault);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    DocPtr doc;
    if (ctxt) {
        doc.reset(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), url.c_str(),
                                    encoding, options | XML_PARSE_NONET));
        xmlFreeParserCtxt(ctxt);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return doc;
}

std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The element's name without its prefix, and its prefix (from the namespace, or from
// the name itself when the prefix was never declared).
std::string LocalName(const xmlNode* node) {
    const std::string name = Str(node->name);
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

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

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A manifest href must name a file directly beside the package.
bool IsPlainFileName(const std::string& href) {
    return !href.empty() && href.find_first_of("/\\:") == std::string::npos &&
           href.find("..") == std::string::npos;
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
    link = link.substr(0, link.find_first_of("#?"));
    std::string decoded;
    for (std::size_t k = 0; k < link.size(); ++k) {
        if (link[k] == '%' && k + 2 < link.size() && std::isxdigit(static_cast<unsigned char>(link[k + 1])) &&
            std::isxdigit(static_cast<unsigned char>(link[k + 2]))) {
            decoded += static_cast<char>(std::stoi(link.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            decoded += link[k];
        }
    }
    return decoded;
}

class Checker {
public:
    explicit Checker(const std::string& packagePath) : packagePath_(packagePath) {
        const std::size_t slash = packagePath.rfind('/');
        folder_ = slash == std::string::npos ? "./" : packagePath.substr(0, slash + 1);
        packageName_ = slash == std::string::npos ? packagePath : packagePath.substr(slash + 1);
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
        CheckDocuments();
    }

    void CheckMetadata(const xmlNode* root) {
        const auto metadataElements = ChildElements(root, "metadata");
        if (metadataElements.empty()) Error(LineOf(root), "The package has no metadata element.");
        const xmlNode* metadata = metadataElements.empty() ? nullptr : metadataElements.front();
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
        meta.language = FirstText(metadata, "Language");
        meta.publisher = FirstText(metadata, "Publisher");
        meta.description = FirstText(metadata, "Description");
        nodes.clear();
        CollectDublinCore(metadata, "Subject", nodes);
        for (const xmlNode* n : nodes)
            if (std::string s = TrimmedContent(n); !s.empty()) meta.subjects.push_back(s);

        nodes.clear();
        CollectDublinCore(metadata, "Date", nodes);
        const xmlNode* date = nullptr;
        for (const xmlNode* n : nodes)
            if (!date && SameText(Trim(Attribute(n, "event")), "publication")) date = n;
        if (!date && !nodes.empty()) date = nodes.front();
        if (date) {
            const std::string value = TrimmedContent(date);
            if (IsDateText(value))
                meta.publicationDate = value;
            else if (!value.empty())
                Warning(LineOf(date), "The date " + Quoted(value) +
                                          " is not of the form YYYY-MM-DD; the book is made without it.");
        }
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
                            " is not a plain file name; every file must lie beside the package file.");
            return;
        }
        if (!IsRegularFile(folder_ + href)) {
            Error(line, "The file " + Quoted(href) + " does not exist beside the package file.");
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

    void CheckDocuments() {
        for (const std::string& id : itemOrder_) {
            const Item& item = items_[id];
            if (item.mediaType != kOebDocument || !IsPlainFileName(item.href)) continue;
            std::string bytes;
            if (!IsRegularFile(folder_ + item.href) || !ReadWholeFile(folder_ + item.href, bytes)) continue;
            CheckDocument(item.href, bytes);
        }
    }

    void CheckDocument(const std::string& name, const std::string& bytes) {
        ParseFaults faults;
        DocPtr doc = ParseXml(bytes, folder_ + name, nullptr, XML_PARSE_RECOVER, faults);
        int reported = 0;
        for (const auto& f : faults.faults) {
            if (f.level < XML_ERR_WARNING) continue;
            if (++reported > kMaxDocumentFaults) continue;
            Report(Problem::Kind::Warning, name, f.line, f.column,
                   "The document is not well-formed XML: " + f.message + ".");
        }
        if (reported > kMaxDocumentFaults)
            Report(Problem::Kind::Warning, name, 0, 0,
                   "The document has " + std::to_string(reported - kMaxDocumentFaults) +
                       " more markup faults.");
        if (reported > 0) {
            // The XML parser gives up at the first fatal fault; the links after it are
            // found the way the encoder reads such a page, as HTML.
            xmlSetStructuredErrorFunc(nullptr, IgnoreFault);
            doc.reset(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), (folder_ + name).c_str(), nullptr,
                                     HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                         HTML_PARSE_NOWARNING));
            xmlSetStructuredErrorFunc(nullptr, nullptr);
        }
        if (doc) CheckLinks(name, xmlDocGetRootElement(doc.get()));
    }

    void CheckLinks(const std::string& name, const xmlNode* node) {
        for (const xmlNode* n = node; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            const std::string tag = LowerCase(LocalName(n));
            const char* attr = nullptr;
            const char* what = nullptr;
            if (tag == "a" || tag == "area") attr = "href", what = "link";
            else if (tag == "img") attr = "src", what = "picture";
            else if (tag == "link") attr = "href", what = "style sheet";
            if (attr) {
                const std::string value = Attribute(n, attr);
                const std::string target = LocalTarget(value);
                if (!target.empty() && hrefs_.count(target) == 0)
                    Report(Problem::Kind::Warning, name, LineOf(n), 0,
                           "The " + std::string(what) + " " + Quoted(value) +
                               " names a file that is not in the manifest.");
            }
            CheckLinks(name, n->children);
        }
    }

    std::string packagePath_, folder_, packageName_;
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
