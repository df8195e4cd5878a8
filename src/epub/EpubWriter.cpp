#include "epub/EpubWriter.h"

#include <libdeflate.h>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "epub/PageRepair.h"
#include "epub/XmlNodes.h"
#include "package/LinkDiscovery.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "text/Encodings.h"

namespace quillory {

namespace {

using namespace epubxml;

constexpr const char* kContentFolder = "OEBPS/";

std::vector<const xmlNode*> Elements(const xmlNode* parent) {
    std::vector<const xmlNode*> list;
    if (!parent) return list;
    for (const xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) list.push_back(c);
    return list;
}

const xmlNode* Child(const xmlNode* parent, const char* name) {
    for (const xmlNode* c : Elements(parent))
        if (LowerLocalName(c) == name) return c;
    return nullptr;
}

// One metadata entry of the package: a Dublin Core element or an x-metadata meta.
struct MetaEntry {
    std::string element;   // "title", "creator", ... or "meta"
    std::string value;
    std::map<std::string, std::string> attributes;  // role, file-as, event, scheme, id, name, content
};

struct ManifestItem {
    std::string id, href, mediaType;
    std::string epubId, epubName, epubMediaType;
    bool page = false, styleSheet = false;
};

// The package as its file says it.
struct Package {
    std::string uniqueIdentifier;
    std::vector<MetaEntry> metadata;
    std::vector<ManifestItem> manifest;
    std::vector<std::string> spine;                                // idrefs in order
    std::vector<std::pair<std::string, std::string>> guide;       // type, href
};

std::string PathForMessage(const std::string& path) { return "\"" + ReferencesToUtf8(path) + "\""; }

Package ReadPackage(const std::string& packagePath) {
    const std::string bytes = ReadFileBytes(packagePath);
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)),
                                "package.opf", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || LowerLocalName(root) != "package")
        throw PlatformError("The package file " + PathForMessage(packagePath) +
                            " could not be read as an Open eBook package.");
    Package package;
    package.uniqueIdentifier = Attribute(root, "unique-identifier");

    static const std::set<std::string> dublinCore{"title",   "creator",  "subject", "description", "publisher",
                                                  "contributor", "date", "type",    "format",      "identifier",
                                                  "source",  "language", "relation", "coverage",   "rights"};
    std::vector<const xmlNode*> stack{Child(root, "metadata")};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        const std::vector<const xmlNode*> children = Elements(node);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        const std::string name = LowerLocalName(node);
        if (dublinCore.count(name)) {
            MetaEntry entry{name, Trimmed(AllText(node)), {}};
            for (const char* a : {"role", "file-as", "event", "scheme", "id"}) {
                const std::string value = Trimmed(Attribute(node, a));
                if (!value.empty()) entry.attributes[a] = value;
            }
            if (!entry.value.empty()) package.metadata.push_back(entry);
        } else if (name == "meta") {
            MetaEntry entry{"meta", "", {{"name", Trimmed(Attribute(node, "name"))},
                                         {"content", Trimmed(Attribute(node, "content"))}}};
            if (!entry.attributes["name"].empty() && !entry.attributes["content"].empty())
                package.metadata.push_back(entry);
        }
    }
    for (const xmlNode* item : Elements(Child(root, "manifest")))
        if (LowerLocalName(item) == "item")
            package.manifest.push_back({Attribute(item, "id"), Attribute(item, "href"),
                                        Lower(Trimmed(Attribute(item, "media-type"))), {}, {}, {}, false, false});
    for (const xmlNode* ref : Elements(Child(root, "spine")))
        if (LowerLocalName(ref) == "itemref") package.spine.push_back(Attribute(ref, "idref"));
    for (const xmlNode* ref : Elements(Child(root, "guide")))
        if (LowerLocalName(ref) == "reference") package.guide.emplace_back(Attribute(ref, "type"), Attribute(ref, "href"));
    if (package.manifest.empty())
        throw PlatformError("The package file " + PathForMessage(packagePath) + " names no files.");
    return package;
}

std::string Extension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : Lower(name.substr(dot));
}

// The media types of EPUB for the package's items; pages are told by their declared
// type (an OEB document) or, failing that, by their extension.
void ClassifyItem(ManifestItem& item) {
    const std::string ext = Extension(item.href);
    const std::string& type = item.mediaType;
    if (type == "text/x-oeb1-document" || type == "application/xhtml+xml" || type == "text/html" ||
        ((type.empty() || type == "text/xml" || type == "application/xml") &&
         (ext == ".xhtml" || ext == ".htm" || ext == ".html"))) {
        item.page = true;
        item.epubMediaType = "application/xhtml+xml";
    } else if (type == "text/css" || type == "text/x-oeb1-css" || ext == ".css") {
        item.styleSheet = true;
        item.epubMediaType = "text/css";
    } else if (type == "image/jpeg" || ext == ".jpg" || ext == ".jpeg") {
        item.epubMediaType = "image/jpeg";
    } else if (type == "image/png" || ext == ".png") {
        item.epubMediaType = "image/png";
    } else if (type == "image/gif" || ext == ".gif") {
        item.epubMediaType = "image/gif";
    } else if (type == "image/svg+xml" || ext == ".svg") {
        item.epubMediaType = "image/svg+xml";
    } else {
        item.epubMediaType = type.empty() ? "application/octet-stream" : type;
    }
}

// A name every reading system and zip tool takes: ASCII letters, digits, ".", "-" and
// "_", the extension kept, unique without regard to letter case.
std::string PlainName(const std::string& name, UniqueNames& taken) {
    std::string base;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        base += (u < 0x80 && std::isalnum(u)) || c == '.' || c == '-' || c == '_' ? c : '_';
    }
    while (!base.empty() && base.back() == '.') base.pop_back();
    const std::size_t dot = base.find_last_of('.');
    std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    if (stem.empty()) stem = "file";
    return taken.Take(stem + ext, [&](int n) { return stem + "-" + std::to_string(n) + ext; });
}

// An id as an XML name, unique in the package document.
std::string PlainId(const std::string& id, UniqueNames& taken) {
    std::string out;
    for (const char c : id) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x80 && std::isalnum(u)) || c == '-' || c == '_' || c == '.' ? c : '_';
    }
    if (out.empty() || !(std::isalpha(static_cast<unsigned char>(out[0])) || out[0] == '_')) out = "item_" + out;
    return taken.Take(out, [&](int n) { return out + "_" + std::to_string(n); });
}

std::string Now() {
    const std::time_t t = static_cast<std::time_t>(StampSeconds());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Both checks look at short values only: libstdc++'s regex matcher recurses once per
// character, and a long value from the package would overflow the stack.
bool IsW3cDate(const std::string& date) {
    if (date.size() > 64) return false;
    static const std::regex w3c(R"(\d{4}(-\d{2}(-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})?)?)?)?)");
    return std::regex_match(date, w3c);
}

bool IsLanguageTag(const std::string& tag) {
    if (tag.size() > 64) return false;
    static const std::regex bcp47(R"([A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*)");
    return std::regex_match(tag, bcp47);
}

// An XML text writer into memory.
class XmlText {
public:
    XmlText() : buffer_(xmlBufferCreate()), writer_(xmlNewTextWriterMemory(buffer_, 0)) {
        xmlTextWriterSetIndent(writer_, 1);
        xmlTextWriterSetIndentString(writer_, X("  "));
        xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr);
    }
    ~XmlText() {
        if (writer_) xmlFreeTextWriter(writer_);
        xmlBufferFree(buffer_);
    }
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;

    void Doctype(const char* name) { xmlTextWriterWriteDTD(writer_, X(name), nullptr, nullptr, nullptr); }
    void Start(const std::string& name) { xmlTextWriterStartElement(writer_, X(name)); }
    void Attr(const std::string& name, const std::string& value) {
        xmlTextWriterWriteAttribute(writer_, X(name), X(value));
    }
    void Text(const std::string& text) { xmlTextWriterWriteString(writer_, X(text)); }
    void End() { xmlTextWriterEndElement(writer_); }
    void Element(const std::string& name, const std::string& text) {
        Start(name);
        Text(text);
        End();
    }
    std::string Finish() {
        xmlTextWriterEndDocument(writer_);
        xmlFreeTextWriter(writer_);
        writer_ = nullptr;
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)), xmlBufferLength(buffer_));
    }

private:
    xmlBufferPtr buffer_;
    xmlTextWriterPtr writer_;
};

// A file of the book on its way into the EPUB, by its manifest href.
struct BookFile {
    std::string source;                      // as read; let go once a page is written, unless needed again
    std::string page;                        // a page as written for the EPUB, marks and all
    std::vector<LaterAnchors::Spot> marks;   // where its addresses wait for later anchors
    bool written = false;                    // page holds the page; otherwise it is written from source
    bool inArchive = false;                  // handed to the archive while the book was read
};

struct Book {
    Package package;
    EpubNames names;
    std::string title;
    std::string language;
    std::string identifier;
    const MetaEntry* identifierEntry = nullptr;  // the package's entry of the identifier, when it has one
    std::map<std::string, BookFile> files;       // by manifest href
    std::map<std::string, std::string> titles;   // of the pages, by manifest href
    std::map<std::string, XmlDocPtr> contentsPages;  // trees of the pages the guide names as contents
    std::vector<EpubTocEntry> toc;
    std::string tocPage;      // EPUB name of the contents page, or empty
    std::string navName, ncxName, coverId;
    std::vector<std::string> spine;        // EPUB ids, linear
    std::vector<std::string> extraSpine;   // pages not in the package's spine
    PageAccessFacts access;                // of all pages together
    bool moving = false;                   // a picture or style that may move or flash
    // The pictures without alt, noted while the pages are read (see MakeEpub); null when
    // not asked for. They are looked up among the book's files under their own names.
    std::vector<std::string>* picturesWithoutAlt = nullptr;
    EpubNames ownNames;
    bool everyPageNoted = true;  // false when a page's file was first read as another kind of file
};

// Does the text hold the word (in lower case, its first character one without case) in
// any letter case of A-Z? Looked for in place: every page is asked.
bool HoldsIgnoringCase(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word[0]); at != std::string_view::npos; at = text.find(word[0], at + 1)) {
        if (text.size() - at < word.size()) return false;
        if (std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char w, char t) { return w == (t >= 'A' && t <= 'Z' ? static_cast<char>(t + ('a' - 'A')) : t); }))
            return true;
    }
    return false;
}

// Could the file make something on the page move or flash? An animated GIF or PNG, an
// SVG picture with animation, a style sheet with keyframes. A still picture cannot.
bool MayMove(const std::string& bytes, const ManifestItem& item) {
    const std::string& type = item.epubMediaType;
    if (type == "image/gif") {
        // More than one image in the stream: the blocks are walked from the header on.
        if (bytes.size() < 13) return false;
        std::size_t at = 13;
        const unsigned char flags = static_cast<unsigned char>(bytes[10]);
        if (flags & 0x80) at += 3u << ((flags & 7) + 1);
        const auto skipSubBlocks = [&bytes](std::size_t& pos) {
            while (pos < bytes.size()) {
                const std::size_t length = static_cast<unsigned char>(bytes[pos++]);
                if (length == 0) return;
                pos += length;
            }
        };
        int images = 0;
        while (at < bytes.size()) {
            const unsigned char block = static_cast<unsigned char>(bytes[at++]);
            if (block == 0x21) {
                ++at;  // the extension's label
                skipSubBlocks(at);
            } else if (block == 0x2C) {
                if (++images > 1) return true;
                if (at + 9 > bytes.size()) return false;
                const unsigned char local = static_cast<unsigned char>(bytes[at + 8]);
                at += 9;
                if (local & 0x80) at += 3u << ((local & 7) + 1);
                ++at;  // the code size
                skipSubBlocks(at);
            } else {
                return false;  // the trailer, or a stream that cannot be read further
            }
        }
        return false;
    }
    if (type == "image/png") {
        // An animation control chunk comes before the image data.
        const std::size_t control = bytes.find("acTL"), data = bytes.find("IDAT");
        return control != std::string::npos && control < data;
    }
    const bool svg = type == "image/svg+xml";
    if (!svg && !item.styleSheet && !item.page) return false;
    return HoldsIgnoringCase(bytes, "@keyframes") || (svg && HoldsIgnoringCase(bytes, "<animate"));
}

// The accessibility the book states in its package document, each value as it holds for
// what the book holds; no conformance to a standard is claimed.
std::vector<std::pair<std::string, std::string>> AccessibilityMetadata(const Book& book) {
    const PageAccessFacts& a = book.access;
    const int undescribed = a.pictures - a.described - a.decorative;
    std::vector<std::pair<std::string, std::string>> meta{{"schema:accessMode", "textual"}};
    if (a.pictures > 0) meta.emplace_back("schema:accessMode", "visual");
    if (undescribed == 0) meta.emplace_back("schema:accessModeSufficient", "textual");
    if (a.pictures > 0) meta.emplace_back("schema:accessModeSufficient", "textual,visual");
    if (!book.toc.empty()) meta.emplace_back("schema:accessibilityFeature", "tableOfContents");
    meta.emplace_back("schema:accessibilityFeature", "readingOrder");
    if (a.headings) meta.emplace_back("schema:accessibilityFeature", "structuralNavigation");
    if (a.described > 0 && undescribed == 0) meta.emplace_back("schema:accessibilityFeature", "alternativeText");
    meta.emplace_back("schema:accessibilityHazard", book.moving ? "unknown" : "none");

    std::string summary = "This ebook is text that can be read aloud, with ";
    summary += book.toc.empty() ? "its pages in reading order." : "a table of contents and its pages in reading order.";
    if (a.headings) summary += " Headings mark its parts.";
    if (a.pictures == 0)
        summary += " It has no pictures.";
    else if (undescribed > 0) {
        const bool one = undescribed == 1;
        summary += undescribed == a.pictures
                       ? (one ? std::string(" Its picture has") : " None of its " + std::to_string(a.pictures) + " pictures has")
                       : " " + std::to_string(undescribed) + " of its " + std::to_string(a.pictures) +
                             (one ? " pictures has" : " pictures have");
        summary += one ? " no text alternative, so readers who cannot see it miss what it shows."
                       : " no text alternative, so readers who cannot see them miss what they show.";
    }
    else if (a.decorative == 0)
        summary += a.pictures == 1 ? " Its picture has a text alternative." : " Every picture has a text alternative.";
    else if (a.described == 0)
        summary += a.pictures == 1 ? " Its picture is marked as decoration." : " Its pictures are marked as decoration.";
    else
        summary += " Every picture has a text alternative or is marked as decoration.";
    summary += book.moving ? " Some pictures or styles may move or flash."
                           : " Nothing in it moves, flashes or plays sound.";
    summary += " It makes no claim to meet an accessibility standard.";
    meta.emplace_back("schema:accessibilitySummary", summary);
    return meta;
}

// The package document of the EPUB: the package's metadata in the words of EPUB 3, the
// manifest, the spine and the guide.
class PackageDocumentWriter {
public:
    explicit PackageDocumentWriter(const Book& book) : book_(book) {}

    std::string Write() {
        x_.Start("package");
        x_.Attr("xmlns", "http://www.idpf.org/2007/opf");
        x_.Attr("version", "3.0");
        x_.Attr("unique-identifier", "uid");
        x_.Attr("xml:lang", book_.language);
        WriteMetadata();
        WriteManifest();
        WriteSpine();
        WriteGuide();
        x_.End();  // package
        return x_.Finish();
    }

private:
    void WriteMetadata() {
        x_.Start("metadata");
        x_.Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
        x_.Attr("xmlns:opf", "http://www.idpf.org/2007/opf");
        x_.Start("dc:identifier");
        x_.Attr("id", "uid");
        x_.Text(book_.identifier);
        x_.End();
        for (const MetaEntry& entry : book_.package.metadata) WriteEntry(entry);
        if (!identifierScheme_.empty()) Refinement("uid", "identifier-type", identifierScheme_);
        if (!titled_) x_.Element("dc:title", book_.title);
        if (!languaged_) x_.Element("dc:language", book_.language);
        Property("dcterms:modified", Now());
        for (const auto& [property, value] : AccessibilityMetadata(book_)) Property(property, value);
        for (const MetaEntry& entry : book_.package.metadata)
            if (entry.element == "meta") NamedMeta(entry.attributes.at("name"), entry.attributes.at("content"));
        // The EPUB 2 way of naming the cover, for older readers.
        if (!book_.coverId.empty()) NamedMeta("cover", book_.coverId);
        x_.End();  // metadata
    }

    // One Dublin Core entry of the package (its meta entries follow the others).
    void WriteEntry(const MetaEntry& entry) {
        if (entry.element == "meta") return;
        if (entry.element == "identifier") return WriteIdentifier(entry);
        if (entry.element == "title") {
            x_.Element("dc:title", entry.value);
            titled_ = true;
            return;
        }
        if (entry.element == "language") {
            if (IsLanguageTag(entry.value)) {
                x_.Element("dc:language", entry.value);
                languaged_ = true;
            }
            return;
        }
        if (entry.element == "date") return WriteDate(entry);
        if (entry.element == "creator" || entry.element == "contributor") return WritePerson(entry);
        x_.Element("dc:" + entry.element, entry.value);
    }

    // The book's own identifier is written first; its scheme refines it. Others follow
    // with ids of their own.
    void WriteIdentifier(const MetaEntry& entry) {
        if (&entry == book_.identifierEntry) {
            identifierScheme_ = Value(entry, "scheme");
            return;
        }
        const std::string id = "identifier" + std::to_string(++others_);
        x_.Start("dc:identifier");
        x_.Attr("id", id);
        x_.Text(entry.value);
        x_.End();
        if (!Value(entry, "scheme").empty()) Refinement(id, "identifier-type", Value(entry, "scheme"));
    }

    // The first date of publication in W3C form is the book's date; others are terms.
    void WriteDate(const MetaEntry& entry) {
        const std::string event = Lower(Value(entry, "event"));
        if (!dated_ && IsW3cDate(entry.value) && (event.empty() || event == "publication")) {
            x_.Element("dc:date", entry.value);
            dated_ = true;
            return;
        }
        Property(event == "creation" && IsW3cDate(entry.value) ? "dcterms:created" : "dcterms:date", entry.value);
    }

    void WritePerson(const MetaEntry& entry) {
        const std::string id = entry.element + std::to_string(++people_);
        x_.Start("dc:" + entry.element);
        x_.Attr("id", id);
        x_.Text(entry.value);
        x_.End();
        if (!Value(entry, "file-as").empty()) Refinement(id, "file-as", Value(entry, "file-as"));
        if (!Value(entry, "role").empty()) Refinement(id, "role", Value(entry, "role"), "marc:relators");
    }

    void WriteManifest() {
        x_.Start("manifest");
        x_.Start("item");
        x_.Attr("id", "nav");
        x_.Attr("href", book_.navName);
        x_.Attr("media-type", "application/xhtml+xml");
        x_.Attr("properties", "nav");
        x_.End();
        x_.Start("item");
        x_.Attr("id", "ncx");
        x_.Attr("href", book_.ncxName);
        x_.Attr("media-type", "application/x-dtbncx+xml");
        x_.End();
        for (const ManifestItem& item : book_.package.manifest) {
            x_.Start("item");
            x_.Attr("id", item.epubId);
            x_.Attr("href", item.epubName);
            x_.Attr("media-type", item.epubMediaType);
            if (item.epubId == book_.coverId) x_.Attr("properties", "cover-image");
            x_.End();
        }
        x_.End();  // manifest
    }

    void WriteSpine() {
        x_.Start("spine");
        x_.Attr("toc", "ncx");
        for (const std::string& id : book_.spine) {
            x_.Start("itemref");
            x_.Attr("idref", id);
            x_.End();
        }
        for (const std::string& id : book_.extraSpine) {
            x_.Start("itemref");
            x_.Attr("idref", id);
            x_.Attr("linear", "no");
            x_.End();
        }
        x_.End();  // spine
    }

    void WriteGuide() {
        if (book_.tocPage.empty()) return;
        x_.Start("guide");
        x_.Start("reference");
        x_.Attr("type", "toc");
        x_.Attr("title", "Table of Contents");
        x_.Attr("href", book_.tocPage);
        x_.End();
        x_.End();
    }

    static std::string Value(const MetaEntry& entry, const char* attribute) {
        const auto it = entry.attributes.find(attribute);
        return it == entry.attributes.end() ? std::string() : it->second;
    }

    // <meta property="property">value</meta>
    void Property(const std::string& property, const std::string& value) {
        x_.Start("meta");
        x_.Attr("property", property);
        x_.Text(value);
        x_.End();
    }

    // <meta refines="#id" property="property" [scheme="scheme"]>value</meta>
    void Refinement(const std::string& id, const char* property, const std::string& value, const char* scheme = nullptr) {
        x_.Start("meta");
        x_.Attr("refines", "#" + id);
        x_.Attr("property", property);
        if (scheme) x_.Attr("scheme", scheme);
        x_.Text(value);
        x_.End();
    }

    // <meta name="name" content="content"/>, the EPUB 2 form.
    void NamedMeta(const std::string& name, const std::string& content) {
        x_.Start("meta");
        x_.Attr("name", name);
        x_.Attr("content", content);
        x_.End();
    }

    const Book& book_;
    XmlText x_;
    std::string identifierScheme_;
    bool titled_ = false, dated_ = false, languaged_ = false;
    int people_ = 0, others_ = 0;
};

std::string PackageDocument(const Book& book) { return PackageDocumentWriter(book).Write(); }

std::string NavigationDocument(const Book& book) {
    XmlText x;
    x.Doctype("html");
    x.Start("html");
    x.Attr("xmlns", "http://www.w3.org/1999/xhtml");
    x.Attr("xmlns:epub", "http://www.idpf.org/2007/ops");
    x.Attr("lang", book.language);
    x.Attr("xml:lang", book.language);
    x.Start("head");
    x.Element("title", book.title);
    x.End();
    x.Start("body");
    x.Start("nav");
    x.Attr("epub:type", "toc");
    x.Attr("role", "doc-toc");
    x.Attr("id", "toc");
    x.Element("h1", "Table of Contents");
    x.Start("ol");
    for (const EpubTocEntry& entry : book.toc) {
        x.Start("li");
        x.Start("a");
        x.Attr("href", entry.target);
        x.Text(entry.text);
        x.End();
        x.End();
    }
    x.End();  // ol
    x.End();  // nav
    if (!book.tocPage.empty()) {
        x.Start("nav");
        x.Attr("epub:type", "landmarks");
        x.Attr("hidden", "hidden");
        x.Start("ol");
        x.Start("li");
        x.Start("a");
        x.Attr("epub:type", "toc");
        x.Attr("href", book.tocPage);
        x.Text("Table of Contents");
        x.End();
        x.End();
        x.End();
        x.End();
    }
    x.End();  // body
    x.End();  // html
    return x.Finish();
}

std::string NcxDocument(const Book& book) {
    XmlText x;
    x.Start("ncx");
    x.Attr("xmlns", "http://www.daisy.org/z3986/2005/ncx/");
    x.Attr("version", "2005-1");
    x.Attr("xml:lang", book.language);
    x.Start("head");
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"dtb:uid", book.identifier}, {"dtb:depth", "1"}, {"dtb:totalPageCount", "0"}, {"dtb:maxPageNumber", "0"}}) {
        x.Start("meta");
        x.Attr("name", name);
        x.Attr("content", content);
        x.End();
    }
    x.End();
    x.Start("docTitle");
    x.Element("text", book.title);
    x.End();
    x.Start("navMap");
    int order = 0;
    for (const EpubTocEntry& entry : book.toc) {
        ++order;
        x.Start("navPoint");
        x.Attr("id", "navpoint" + std::to_string(order));
        x.Attr("playOrder", std::to_string(order));
        x.Start("navLabel");
        x.Element("text", entry.text);
        x.End();
        x.Start("content");
        x.Attr("src", entry.target);
        x.End();
        x.End();
    }
    x.End();  // navMap
    x.End();  // ncx
    return x.Finish();
}

constexpr const char* kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// A zip archive built in memory with libzip. Its entries take their places in the order
// they are placed and may be filled in any order, each as soon as its bytes are ready.
// Entries to be packed are deflated with libdeflate, a whole buffer at a time, on a
// thread of their own while the book's next pages are read and written, and handed to
// libzip already compressed (with their CRC and sizes), so that libzip only lays out
// the archive around them.
class ZipInMemory {
public:
    ZipInMemory() = default;
    ~ZipInMemory() {
        StopDeflating(true);
        if (compressor_) libdeflate_free_compressor(compressor_);
        if (finisherCompressor_) libdeflate_free_compressor(finisherCompressor_);
    }
    ZipInMemory(const ZipInMemory&) = delete;
    ZipInMemory& operator=(const ZipInMemory&) = delete;

    // The next place of the archive, for a file whose bytes Fill gives.
    std::size_t Place(const std::string& name, bool compress) {
        Entry& entry = entries_.emplace_back();
        entry.name = name;
        entry.compress = compress;
        zip_error_init(&entry.error);
        return entries_.size() - 1;
    }

    void Fill(std::size_t place, std::string bytes) {
        Entry& entry = entries_.at(place);
        entry.filled = true;
        if (!entry.compress) {
            entry.data = std::move(bytes);
            return;
        }
        if (!deflater_.joinable()) {
            compressor_ = libdeflate_alloc_compressor(kDeflateLevel);
            if (!compressor_) throw PlatformError("The EPUB archive could not be started.");
            deflater_ = std::thread([this] { DeflateQueued(); });
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back({&entry, std::move(bytes)});
        }
        wake_.notify_one();
    }

    void Add(const std::string& name, std::string bytes, bool compress) { Fill(Place(name, compress), std::move(bytes)); }

    std::string Finish() {
        HelpDeflating();
        StopDeflating(false);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_t* archive = nullptr;
        if (buffer) {
            zip_source_keep(buffer);
            archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
        }
        zip_error_fini(&error);
        const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferOwner(buffer, &zip_source_free);
        if (!archive) throw PlatformError("The EPUB archive could not be started.");
        try {
            for (Entry& entry : entries_) AddToArchive(archive, entry);
        } catch (...) {
            zip_discard(archive);
            throw;
        }
        if (zip_close(archive) < 0) {
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw PlatformError("The EPUB archive could not be written: " + reason + ".");
        }
        zip_stat_t stat;
        std::string bytes;
        if (zip_source_open(buffer) < 0) throw PlatformError("The EPUB archive could not be read back.");
        if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            bytes.resize(stat.size);
            const zip_int64_t got = zip_source_read(buffer, bytes.data(), stat.size);
            if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) bytes.clear();
        }
        zip_source_close(buffer);
        if (bytes.empty()) throw PlatformError("The EPUB archive could not be read back.");
        return bytes;
    }

private:
    // One file of the archive: stored as it is, or its raw deflate stream, served to
    // libzip as data already compressed.
    struct Entry {
        std::string name;
        bool compress = false;
        bool filled = false;
        std::string data;
        std::uint64_t size = 0;  // before compression
        std::uint32_t crc = 0;
        bool deflated = false;
        std::uint64_t offset = 0;
        zip_error_t error{};

        static zip_int64_t Callback(void* state, void* out, zip_uint64_t length, zip_source_cmd_t command) {
            Entry& self = *static_cast<Entry*>(state);
            switch (command) {
            case ZIP_SOURCE_OPEN:
                self.offset = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                const std::uint64_t n = std::min<std::uint64_t>(length, self.data.size() - self.offset);
                std::memcpy(out, self.data.data() + self.offset, n);
                self.offset += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                if (length < sizeof(zip_stat_t)) return -1;
                zip_stat_t* stat = static_cast<zip_stat_t*>(out);
                zip_stat_init(stat);
                stat->size = self.size;
                stat->comp_size = self.data.size();
                stat->crc = self.crc;
                stat->comp_method = ZIP_CM_DEFLATE;
                stat->encryption_method = ZIP_EM_NONE;
                stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                              ZIP_STAT_ENCRYPTION_METHOD;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self.error, out, length);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            }
        }
    };

    struct Job {
        Entry* entry;
        std::string bytes;
    };

    // The deflating thread: each queued file in turn, until the queue is closed and empty.
    void DeflateQueued() {
        std::string out;
        while (true) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty() || closed_; });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Deflate(compressor_, job, out);
        }
    }

    // The thread finishing the archive has nothing else to do until every file is
    // deflated: it takes files from the queue too, with a compressor of its own (the same
    // level, so the same bytes), while the deflating thread works on others. Books whose
    // pages wait for anchors further on queue most of their pages only at the end.
    void HelpDeflating() {
        if (!deflater_.joinable()) return;
        std::string out;
        while (true) {
            StopIfRequested();
            Job job;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) return;
                job = std::move(queue_.back());
                queue_.pop_back();
            }
            if (!finisherCompressor_) {
                finisherCompressor_ = libdeflate_alloc_compressor(kDeflateLevel);
                if (!finisherCompressor_) throw PlatformError("The EPUB archive could not be started.");
            }
            Deflate(finisherCompressor_, job, out);
        }
    }

    // One file's raw deflate stream, its CRC and size into its entry; out is a buffer the
    // thread keeps from file to file.
    static void Deflate(libdeflate_compressor* compressor, Job& job, std::string& out) {
        Entry& entry = *job.entry;
        entry.size = job.bytes.size();
        entry.crc = libdeflate_crc32(0, job.bytes.data(), job.bytes.size());
        out.resize(libdeflate_deflate_compress_bound(compressor, job.bytes.size()));
        const std::size_t n =
            libdeflate_deflate_compress(compressor, job.bytes.data(), job.bytes.size(), out.data(), out.size());
        entry.data.assign(out, 0, n);
        entry.deflated = n > 0;
    }

    // Waits for the thread; with discard (a run stopped or failed), files still queued
    // are not deflated.
    void StopDeflating(bool discard) {
        if (!deflater_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (discard) queue_.clear();
            closed_ = true;
        }
        wake_.notify_one();
        deflater_.join();
    }

    void AddToArchive(zip_t* archive, Entry& entry) {
        const auto fail = [&] {
            throw PlatformError("The file \"" + entry.name + "\" could not be added to the EPUB archive: " +
                                zip_strerror(archive) + ".");
        };
        if (!entry.filled) throw PlatformError("The file \"" + entry.name + "\" could not be added to the EPUB archive.");
        if (entry.compress && !entry.deflated)
            throw PlatformError("The file \"" + entry.name + "\" could not be added to the EPUB archive: it could not be compressed.");
        zip_source_t* source = entry.compress ? zip_source_function(archive, &Entry::Callback, &entry)
                                              : zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        if (!source) fail();
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0) fail();
        // With SOURCE_DATE_EPOCH every entry carries its time (the zip format's local time,
        // written as UTC, within 1980 to 2107); otherwise libzip stamps the time of writing.
        if (const auto fixed = SourceDateEpoch()) {
            const std::time_t t = static_cast<std::time_t>(std::clamp<std::int64_t>(*fixed, 315532800, 4354819198));
            std::tm tm{};
            gmtime_r(&t, &tm);
            const auto dosTime = static_cast<zip_uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
            const auto dosDate =
                static_cast<zip_uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
            if (zip_file_set_dostime(archive, at, dosTime, dosDate, 0) < 0) fail();
        }
        // No extra fields: the mimetype entry must have none.
        zip_file_extra_field_delete(archive, at, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    }

    // libdeflate's level 8 packs a book's pages a little tighter than zlib's level 9,
    // which libzip uses by default; level 7 would be twice as fast but not as tight.
    static constexpr int kDeflateLevel = 8;

    std::deque<Entry> entries_;  // in archive order; a deque, so that entries never move
    libdeflate_compressor* compressor_ = nullptr;            // the deflating thread's
    libdeflate_compressor* finisherCompressor_ = nullptr;    // the finishing thread's
    std::thread deflater_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool closed_ = false;
};

std::set<std::string> PageHrefs(const Package& package) {
    std::set<std::string> pages;
    for (const ManifestItem& item : package.manifest)
        if (item.page) pages.insert(item.href);
    return pages;
}

// Names and ids inside the EPUB: every file a plain name (a page ends in ".xhtml"), every
// item a plain id.
void NameFiles(Book& book) {
    UniqueNames takenNames(true, {"mimetype", "meta-inf", "content.opf"});
    UniqueNames takenIds(false, {"uid", "nav", "ncx"});
    for (ManifestItem& item : book.package.manifest) {
        StopIfRequested();
        ClassifyItem(item);
        // Reading systems know XHTML pages by their extension.
        item.epubName = PlainName(item.page && Extension(item.href) != ".xhtml" ? item.href + ".xhtml" : item.href,
                                  takenNames);
        item.epubId = PlainId(item.id, takenIds);
        book.names.files[item.href] = item.epubName;
        book.ownNames.files[item.href] = item.href;
    }
    book.navName = PlainName("nav.xhtml", takenNames);
    book.ncxName = PlainName("toc.ncx", takenNames);
}

// Metadata the EPUB cannot do without: a title, a language and an identifier.
void SettleMetadata(Book& book, const std::string& packagePath) {
    for (const MetaEntry& entry : book.package.metadata) {
        if (entry.element == "title" && book.title.empty()) book.title = entry.value;
        if (entry.element == "language" && book.language.empty() && IsLanguageTag(entry.value))
            book.language = entry.value;
        if (entry.element == "identifier") {
            // The identifier the package names as its own, else its first.
            const auto id = entry.attributes.find("id");
            if (!book.identifierEntry || (id != entry.attributes.end() && id->second == book.package.uniqueIdentifier))
                book.identifierEntry = &entry;
        }
    }
    if (book.identifierEntry) book.identifier = book.identifierEntry->value;
    if (book.title.empty()) book.title = ReferencesToUtf8(ChangeFileExt(ExtractFileName(packagePath), ""));
    if (book.language.empty()) book.language = "und";
    if (book.identifier.empty()) book.identifier = "urn:quillory:" + book.title;
}

XmlDocPtr ParsePage(const std::string& folder, const ManifestItem& item, const std::string& bytes) {
    StopIfRequested();
    XmlDocPtr doc = ParseBookPage(bytes, item.href);
    if (!doc)
        throw PlatformError("The page " + PathForMessage(folder + Utf8ToAnsi(item.href)) + " could not be read as HTML.");
    return doc;
}

// A page just read: its anchors, title and pictures are noted, and it is written for the
// EPUB at once while its tree is at hand; addresses into pages not read yet wait as marks.
void ReadPage(Book& book, const std::string& folder, const ManifestItem& item, BookFile& file, LaterAnchors& later) {
    XmlDocPtr doc = ParsePage(folder, item, file.source);
    book.names.anchors[item.href] = PageAnchors(doc.get());
    later.Arrived(item.href);
    book.titles[item.href] = PageTitle(doc.get());
    // Every file's EPUB name is known: the pictures the page shows from the book.
    const PageAccessFacts facts = PageAccess(doc.get(), item.href, book.names);
    book.access.pictures += facts.pictures;
    book.access.described += facts.described;
    book.access.decorative += facts.decorative;
    book.access.headings = book.access.headings || facts.headings;
    if (book.picturesWithoutAlt)
        for (const std::string& picture : PageAccess(doc.get(), item.href, book.ownNames).undescribed)
            book.picturesWithoutAlt->push_back(Utf8ToAnsi(item.href) + ": " + Utf8ToAnsi(picture));

    later.StartPage(file.source);
    book.names.later = &later;
    std::string page = RepairedPage(doc.get(), item.href, book.names, book.title, book.language);
    book.names.later = nullptr;
    if (later.FindMarks(page, file.marks)) {
        file.page = std::move(page);
        file.written = true;
    }
    if (book.contentsPages.count(item.href)) book.contentsPages[item.href] = std::move(doc);
}

bool Packed(const ManifestItem& item) {
    return item.epubMediaType.rfind("image/", 0) != 0 || item.epubMediaType == "image/svg+xml";
}

// Where each file goes in the archive, placed in the archive's order before any is
// ready: mimetype first and stored, then the container, the package document, the
// navigation, the NCX and every file of the manifest.
struct ArchivePlaces {
    std::size_t packageDocument = 0, navigation = 0, ncx = 0;
    std::vector<std::size_t> items;  // by manifest index; npos for an item whose name an earlier one took
};

ArchivePlaces PlaceFiles(ZipInMemory& zip, const Book& book) {
    const std::string content = kContentFolder;
    zip.Add("mimetype", "application/epub+zip", false);
    zip.Add("META-INF/container.xml", kContainer, true);
    ArchivePlaces places;
    places.packageDocument = zip.Place(content + "content.opf", true);
    places.navigation = zip.Place(content + book.navName, true);
    places.ncx = zip.Place(content + book.ncxName, true);
    std::set<std::string> taken;
    for (const ManifestItem& item : book.package.manifest)
        places.items.push_back(taken.insert(item.epubName).second ? zip.Place(content + item.epubName, Packed(item))
                                                                  : std::string::npos);
    return places;
}

// Every file of the manifest, read once (a file beside the package or in a folder below
// it); pages are written as they are read. A file that one item alone names goes into
// the archive at once when it is final: a picture, or a page with no address waiting.
void ReadFiles(Book& book, const std::string& folder, LaterAnchors& later, ZipInMemory& zip,
               const ArchivePlaces& places) {
    const std::vector<ManifestItem>& manifest = book.package.manifest;
    std::set<std::string> otherFiles;
    std::map<std::string, std::size_t> itemsOf;  // by href
    for (const ManifestItem& item : manifest) {
        if (!item.page) otherFiles.insert(item.href);
        ++itemsOf[item.href];
    }
    for (const auto& [type, href] : book.package.guide)
        if (Lower(type) == "toc") book.contentsPages[href];
    for (std::size_t i = 0; i < manifest.size(); ++i) {
        const ManifestItem& item = manifest[i];
        StopIfRequested();
        if (book.files.count(item.href)) {
            if (item.page && !book.names.anchors.count(item.href)) book.everyPageNoted = false;
            continue;
        }
        if (NameInSourceFolder("", Utf8ToAnsi(item.href)) != Utf8ToAnsi(item.href))
            throw PlatformError("The package names the file " + PathForMessage(Utf8ToAnsi(item.href)) +
                                ", which is not in its folder.");
        BookFile& file = book.files[item.href];
        file.source = ReadFileBytes(folder + Utf8ToAnsi(item.href));
        book.moving = book.moving || MayMove(file.source, item);
        if (item.page) {
            ReadPage(book, folder, item, file, later);
            // The bytes as read stay only for a page that is written again at the end, or
            // for a file the manifest also names as something other than a page.
            if (file.written && !otherFiles.count(item.href)) std::string().swap(file.source);
        }
        if (itemsOf[item.href] != 1 || places.items[i] == std::string::npos) continue;
        if (item.page && file.written && file.marks.empty()) {
            zip.Fill(places.items[i], std::move(file.page));
            file.inArchive = true;
        } else if (!item.page && !item.styleSheet) {
            zip.Fill(places.items[i], std::move(file.source));
            file.inArchive = true;
        }
    }
}

// The manifest's items by id, the first of each id.
std::map<std::string, const ManifestItem*> ItemsById(const Package& package) {
    std::map<std::string, const ManifestItem*> byId;
    for (const ManifestItem& item : package.manifest) byId.emplace(item.id, &item);
    return byId;
}

// The spine in order; pages the package leaves out of it (pages reached by links)
// follow, outside the reading order.
void OrderSpine(Book& book, const std::string& packagePath) {
    const Package& package = book.package;
    const std::map<std::string, const ManifestItem*> byId = ItemsById(package);
    std::set<std::string> inSpine;
    for (const std::string& idref : package.spine) {
        const auto it = byId.find(idref);
        if (it == byId.end() || !it->second->page || !inSpine.insert(it->second->epubId).second) continue;
        book.spine.push_back(it->second->epubId);
    }
    for (const ManifestItem& item : package.manifest)
        if (item.page && !inSpine.count(item.epubId)) {
            if (book.spine.empty())
                book.spine.push_back(item.epubId);
            else
                book.extraSpine.push_back(item.epubId);
            inSpine.insert(item.epubId);
        }
    if (book.spine.empty()) throw PlatformError("The package " + PathForMessage(packagePath) + " holds no pages.");
}

// The cover: the desktop cover when there is one, else the other cover picture.
void ChooseCover(Book& book) {
    std::string coverHref, thumbHref;
    for (const auto& [type, href] : book.package.guide) {
        const std::string t = Lower(type);
        if (t == "other.ms-thumbimage-standard" || t == "cover" || t == "other.ms-coverimage-standard")
            coverHref = coverHref.empty() ? href : coverHref;
        else if (t == "other.ms-thumbimage" || t == "other.ms-coverimage")
            thumbHref = href;
    }
    if (coverHref.empty()) coverHref = thumbHref;
    if (!coverHref.empty())
        for (const ManifestItem& item : book.package.manifest)
            if (item.href == coverHref && item.epubMediaType.rfind("image/", 0) == 0) book.coverId = item.epubId;
}

// The table of contents: the links of the contents page when the book has one,
// otherwise every page of the reading order by its title.
void GatherContents(Book& book) {
    std::string tocHref;
    for (const auto& [type, href] : book.package.guide)
        if (Lower(type) == "toc" && book.titles.count(href)) tocHref = href;
    if (!tocHref.empty()) {
        book.tocPage = book.names.files[tocHref];
        book.toc = PageLinks(book.contentsPages.at(tocHref).get(), tocHref, book.names);
    }
    book.contentsPages.clear();
    if (book.toc.empty()) {
        const std::map<std::string, const ManifestItem*> byId = ItemsById(book.package);
        for (const std::string& idref : book.package.spine) {
            const auto it = byId.find(idref);
            if (it == byId.end() || !it->second->page) continue;
            book.toc.push_back({it->second->epubName, book.titles[it->second->href]});
        }
    }
    for (EpubTocEntry& entry : book.toc)
        if (entry.text.empty()) entry.text = entry.target;
}

// A page as the EPUB holds it: as written when it was read, its marks filled in, or
// written now from its bytes. The page's last item takes what was written.
std::string PageForEpub(Book& book, const std::string& folder, const ManifestItem& item, const LaterAnchors& later,
                        bool lastItem) {
    BookFile& file = book.files.at(item.href);
    if (file.written)
        return later.Filled(lastItem ? std::move(file.page) : file.page, file.marks, book.names);
    return RepairedPage(ParsePage(folder, item, file.source).get(), item.href, book.names, book.title, book.language);
}

// The files not yet in the archive, now that every anchor is known, and the package
// document and the navigation, which speak of them all.
std::string FinishArchive(Book& book, const std::string& folder, const LaterAnchors& later, ZipInMemory& zip,
                          const ArchivePlaces& places) {
    const std::vector<ManifestItem>& manifest = book.package.manifest;
    std::map<std::string, std::size_t> itemsLeft;  // by href
    for (const ManifestItem& item : manifest) ++itemsLeft[item.href];
    for (std::size_t i = 0; i < manifest.size(); ++i) {
        const ManifestItem& item = manifest[i];
        StopIfRequested();
        const bool lastItem = --itemsLeft[item.href] == 0;
        const BookFile& file = book.files.at(item.href);
        if (places.items[i] == std::string::npos || file.inArchive) continue;
        zip.Fill(places.items[i], item.page         ? PageForEpub(book, folder, item, later, lastItem)
                                  : item.styleSheet ? RenameStyleAddresses(file.source, item.href, book.names)
                                                    : file.source);
    }
    zip.Fill(places.packageDocument, PackageDocument(book));
    zip.Fill(places.navigation, NavigationDocument(book));
    zip.Fill(places.ncx, NcxDocument(book));
    return zip.Finish();
}

}  // namespace

std::string MakeEpub(const std::string& packagePath, std::vector<std::string>* picturesWithoutAlt) {
    const std::string folder = ExtractFilePath(packagePath);
    Book book;
    if (picturesWithoutAlt) picturesWithoutAlt->clear();
    book.picturesWithoutAlt = picturesWithoutAlt;
    book.package = ReadPackage(packagePath);
    NameFiles(book);
    SettleMetadata(book, packagePath);
    ZipInMemory zip;
    const ArchivePlaces places = PlaceFiles(zip, book);
    LaterAnchors later(PageHrefs(book.package));
    ReadFiles(book, folder, later, zip, places);
    OrderSpine(book, packagePath);
    ChooseCover(book);
    GatherContents(book);
    std::string epub = FinishArchive(book, folder, later, zip, places);
    if (picturesWithoutAlt && !book.everyPageNoted) *picturesWithoutAlt = PicturesWithoutAlternativeText(packagePath);
    return epub;
}

std::vector<std::string> PicturesWithoutAlternativeText(const std::string& packagePath) {
    const std::string folder = ExtractFilePath(packagePath);
    Package package = ReadPackage(packagePath);
    EpubNames names;  // the book's files under their own names
    for (ManifestItem& item : package.manifest) {
        ClassifyItem(item);
        names.files[item.href] = item.href;
    }
    std::vector<std::string> notes;
    std::set<std::string> read;
    for (const ManifestItem& item : package.manifest) {
        StopIfRequested();
        if (!item.page || !read.insert(item.href).second) continue;
        if (NameInSourceFolder("", Utf8ToAnsi(item.href)) != Utf8ToAnsi(item.href)) continue;
        const XmlDocPtr doc = ParseBookPage(ReadFileBytes(folder + Utf8ToAnsi(item.href)), item.href);
        if (!doc) continue;
        for (const std::string& picture : PageAccess(doc.get(), item.href, names).undescribed)
            notes.push_back(Utf8ToAnsi(item.href) + ": " + Utf8ToAnsi(picture));
    }
    return notes;
}

}  // namespace quillory
