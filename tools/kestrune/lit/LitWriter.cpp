/*
 * Encodes an Open eBook package as a LIT book. WriteLitBook runs one BookBuilder, whose Build
 * calls fixed steps in order: parse the package with libxml2; give each stored item an internal id
 * and a file name inside the book; encode the pages into the compressed text, recording their
 * offsets, anchors and page breaks; add the resources, /manifest, the page-break tables and /meta;
 * then seal and write the container. Each step reads members that earlier steps fill (byId_,
 * linearPages_, pageOffsets_, breaks_, links_), so the order cannot change. Any failure is a
 * Failure naming the file at fault.
 */
#include "LitWriter.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "BinaryMarkup.h"
#include "CodeTables.h"
#include "LitBytes.h"
#include "ContainerWriter.h"
#include "FileBytes.h"
#include "markup/XmlTree.h"

namespace quillory::kestrune::lit {

namespace {

// Two letters the format fixes inside some of its names.
const std::string kVendorLower = "\x6D\x73";

// This is the only media type KindOf takes as a page; MetaMediaType writes it back for pages in
// /meta.
const char* const kOebDocument = "text/x-oeb1-document";

// Kind decides what happens to an item. A Page is encoded as markup, and a StyleSheet or Picture
// is stored as bytes. An Other item is left out of the book, and AssignIds also turns duplicate
// items into Other.
enum class Kind { Page, StyleSheet, Picture, Other };

struct Item {
    std::string id;  // as in the package
    std::string href;
    std::string mediaType;
    Kind kind = Kind::Other;
    std::string internal;  // our own id; empty for items that are not stored
    std::string bookHref;  // the file name inside the book
};

struct Reference {
    std::string type, title, href;
};

// What the book takes from the package document.
struct Package {
    std::string uniqueIdentifier;
    // These nodes point into package_, the parsed document that BookBuilder keeps for its whole
    // life.
    std::vector<const xmlNode*> dublinCore;  // in document order
    std::vector<std::pair<std::string, std::string>> metas;  // x-metadata name/content
    std::vector<Item> items;
    std::vector<std::string> spine;  // package ids, in reading order
    // Has one flag per spine entry at the same index. Only linear="no" gives false, so a missing
    // attribute counts as linear.
    std::vector<bool> linear;
    std::vector<Reference> guide;
    // Points to the package's tours element, which only Tours reads; it is null when the package
    // has none.
    const xmlNode* tours = nullptr;
};

// A small tree for /meta, written once it is complete (an element's flags depend on
// whether it has content).
struct MetaNode {
    // When number is set, WriteMeta writes the value as a number attribute if
    // MarkupWriter::IsNumber accepts it; otherwise the value is written as text.
    struct Attr {
        std::string name, value;
        bool number = false;
    };
    explicit MetaNode(std::string n, std::vector<Attr> a = {}) : name(std::move(n)), attrs(std::move(a)) {}
    std::string name;
    std::vector<Attr> attrs;
    std::string text;
    std::vector<MetaNode> children;
};

// Thrown by Fail and caught only in WriteLitBook. file is the name shown to the user: the
// package's name or an item's href.
struct Failure {
    std::string file, message;
};

using xmltree::LocalName;
using xmltree::Lower;
using xmltree::OwnTextTrimmed;
using xmltree::Str;

// An element counts as Dublin Core when its namespace URI starts with the purl.org elements URI.
// Otherwise it counts when its prefix is dc in any case, taking the prefix from the namespace or
// from a raw name before a colon. The last test rejects an unprefixed element literally named dc,
// whose whole name would be taken as its prefix.
bool IsDublinCore(const xmlNode* n) {
    if (n->type != XML_ELEMENT_NODE) return false;
    if (n->ns && n->ns->href && Str(n->ns->href).rfind("http://purl.org/dc/elements/", 0) == 0) return true;
    const std::string prefix = n->ns && n->ns->prefix ? Str(n->ns->prefix) : Str(n->name).substr(0, Str(n->name).find(':'));
    return Lower(prefix) == "dc" && Str(n->name) != prefix;
}

// Matches the attribute by local name in any namespace and joins its text children. A missing
// attribute, or one with no children, gives an empty string.
std::string Attr(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n->properties; a; a = a->next)
        if (Str(a->name) == name && a->children) {
            std::string out;
            for (const xmlNode* t = a->children; t; t = t->next)
                if (t->type == XML_TEXT_NODE) out += Str(t->content);
            return out;
        }
    return {};
}

// A file name every reader takes as it is: ASCII letters, digits, ".", "_" and "-".
bool IsPlainAsciiName(const std::string& name) {
    // The name must be 1 to 100 characters and must not start with a dot: "cover.jpg" passes, "My
    // Cover.jpg" fails on the blank, and ".hidden" fails on its leading dot.
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// An item of any other media type is neither stored nor listed in /manifest or /meta.
Kind KindOf(const std::string& mediaType) {
    if (mediaType == kOebDocument) return Kind::Page;
    if (mediaType == "text/css" || mediaType == "text/x-oeb1-css") return Kind::StyleSheet;
    if (mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/gif") return Kind::Picture;
    return Kind::Other;
}

// Walks the package tree depth first and collects by local name wherever an element appears; only
// Dublin Core elements and meta are restricted to the metadata subtree. The walk does not descend
// into Dublin Core elements, meta or tours, but it does descend into every other element,
// including item, itemref and reference.
void CollectPackage(const xmlNode* n, Package& p, bool inMetadata) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const std::string name = LocalName(n);
        if (inMetadata && IsDublinCore(n)) {
            p.dublinCore.push_back(n);
            continue;
        }
        if (inMetadata && name == "meta") {
            p.metas.emplace_back(Attr(n, "name"), Attr(n, "content"));
            continue;
        }
        if (name == "item") {
            Item item;
            item.id = Attr(n, "id");
            item.href = Attr(n, "href");
            item.mediaType = Attr(n, "media-type");
            item.kind = KindOf(item.mediaType);
            p.items.push_back(std::move(item));
        } else if (name == "itemref") {
            p.spine.push_back(Attr(n, "idref"));
            p.linear.push_back(Attr(n, "linear") != "no");
        } else if (name == "reference") {
            p.guide.push_back({Attr(n, "type"), Attr(n, "title"), Attr(n, "href")});
        } else if (name == "tours") {
            p.tours = n;
            continue;
        }
        CollectPackage(n->children, p, inMetadata || name == "metadata");
    }
}

// The name a Dublin Core element has in the package vocabulary (dc:Title), found
// regardless of case; custom when the vocabulary has no such element.
std::string DublinCoreName(const xmlNode* n) {
    // Compares "dc:" plus the lowered local name against each lowered kPackageTags name and
    // returns the table's own spelling. A title element in any case therefore gets the table's
    // form.
    const std::string wanted = "dc:" + Lower(LocalName(n));
    for (std::size_t i = 0; i < kPackageTagCount; ++i)
        if (Lower(kPackageTags[i].name) == wanted) return kPackageTags[i].name;
    return "dc:" + LocalName(n);
}

// An element with neither text nor children is written opened and closed at once and gets no
// Close. An element with content is closed after its text and children, which is why each MetaNode
// tree must be complete before it is written.
void WriteMeta(const MetaNode& node, MarkupWriter& w) {
    const bool empty = node.text.empty() && node.children.empty();
    const std::uint32_t flags = kFlagOpen | (empty ? kFlagClose : 0);
    w.Open(flags, PackageTagCode(node.name), node.name);
    for (const MetaNode::Attr& a : node.attrs) {
        const std::uint16_t code = PackageAttributeCode(a.name);
        unsigned number = 0;
        // A value IsNumber rejects falls back to a text attribute, even when number is set.
        if (a.number && MarkupWriter::IsNumber(a.value, &number)) w.NumberAttribute(code, a.name, number);
        else w.Attribute(code, a.name, a.value);
    }
    w.EndAttributes();
    w.Text(node.text);
    for (const MetaNode& c : node.children) WriteMeta(c, w);
    if (!empty) w.Close(kFlagOpen);
}

// Computes an FNV-1a 64-bit hash: each byte is XORed in, then multiplied by the FNV prime,
// starting from seed.
std::uint64_t Fnv(const std::string& s, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ULL;
    return h;
}

// A GUID of the book, the same for every encoding of the same identifier and title.
std::string BookGuid(const std::string& identifier, const std::string& title) {
    // The two hashes join identifier and title in opposite orders under different seeds, so they
    // are computed independently. The same identifier and title always give the same GUID.
    const std::uint64_t a = Fnv(identifier + '\n' + title, 0xCBF29CE484222325ULL);
    const std::uint64_t b = Fnv(title + '\n' + identifier, 0x84222325CBF29CE4ULL);
    char buf[40];
    // Lays the hashes out as a version 4 style GUID. a fills the first three groups, with a fixed
    // 4 before its low 12 bits. b fills the fourth group, whose top two bits are forced to 10 by
    // 0x8000 | 14 bits, and the last 48 bits.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-4%03X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

// A link's text as a title: blanks collapsed and trimmed, at most 255 characters.
std::string TitleText(const std::string& text) {
    // Each run of blanks becomes one space, and leading blanks are dropped because out starts
    // empty. For example, "  Chapter\n\t One " gives "Chapter One".
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). The cut falls on the lead
    // byte of the 256th character, so 255 whole characters remain and none is split.
    std::size_t characters = 0, i = 0;
    for (; i < out.size(); ++i)
        if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80 && ++characters > 255) break;
    out.resize(i);
    return out;
}

// In /meta, pages and style sheets take the Open eBook types, while pictures return nullptr so the
// caller uses their own type. /manifest uses application/xhtml+xml and text/css instead.
const char* MetaMediaType(const Item& item) {
    switch (item.kind) {
    case Kind::Page: return kOebDocument;
    case Kind::StyleSheet: return "text/x-oeb1-css";
    default: return nullptr;
    }
}

class BookBuilder {
public:
    BookBuilder(const std::string& packagePath, const LitBookOptions& options)
        : packagePath_(packagePath), options_(options), container_(options.lzx) {
        // folder_ keeps its trailing slash so that item hrefs can be appended directly. With no
        // slash, rfind gives npos, npos + 1 wraps to 0, folder_ is empty and packageName_ is the
        // whole path.
        const std::size_t slash = packagePath.rfind('/');
        folder_ = packagePath.substr(0, slash + 1);
        packageName_ = packagePath.substr(slash + 1);
    }

    std::uint64_t Build(const std::string& outputPath) {
        ReadPackage();
        AssignIds();
        EncodePages();
        AddResources();
        AddManifest();
        AddPageBreaks();
        const std::string meta = BuildMeta();
        // The finished /meta bytes are stored as a stream and also passed to Seal. /meta is built
        // last because it lists every internal id and the guide's mapped links.
        container_.AddStream("/meta", meta);
        container_.Seal(meta);
        return WriteBook(outputPath);
    }

private:
    [[noreturn]] void Fail(const std::string& file, const std::string& message) { throw Failure{file, message}; }

    void ReadPackage() {
        std::string bytes;
        if (!ReadWholeFile(packagePath_, bytes)) Fail(packageName_, "The package file cannot be read.");
        // The no-op handler silences libxml2 errors only for this parse, and the default is
        // restored right after. XML_PARSE_NONET stops the parser from fetching anything over the
        // network.
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
        package_.reset(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), packagePath_.c_str(), nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (!package_) Fail(packageName_, "The package file is not well-formed XML.");
        const xmlNode* root = xmlDocGetRootElement(package_.get());
        book_.uniqueIdentifier = Attr(root, "unique-identifier");
        CollectPackage(root->children, book_, false);
    }

    void AssignIds() {
        InternalIds ids;
        std::set<std::string> names;
        std::unordered_map<std::string, Item*> byHref;
        for (Item& item : book_.items) {
            // Only stored kinds get internal ids. The first item naming an href wins; a later item
            // of the same kind becomes Other, and its package id points to the earlier item, so a
            // spine entry using either id reaches one page.
            if (item.kind == Kind::Other) continue;
            const auto [first, added] = byHref.emplace(item.href, &item);
            if (!added) {
                // A file the manifest names twice is stored once, under its first item.
                Item& earlier = *first->second;
                if (earlier.kind != item.kind)
                    Fail(item.href, "The manifest names this file twice, as \"" + earlier.id + "\" (" +
                                        earlier.mediaType + ") and as \"" + item.id + "\" (" + item.mediaType +
                                        "); the book can keep a file as one kind of file only.");
                byId_[item.id] = &earlier;
                item.kind = Kind::Other;
                continue;
            }
            // ids.Next gives a unique internal id. idByHref then lets links to this href resolve
            // to that id.
            item.internal = ids.Next(item.id);
            links_.idByHref[item.href] = item.internal;
            byId_[item.id] = &item;
            // Plain names are reserved in lowercase before any renaming, so renamed files avoid
            // them without regard to case. Internal ids and the kept extensions are lowercase too.
            if (IsPlainAsciiName(item.href)) names.insert(Lower(item.href));
        }
        for (Item& item : book_.items) {
            if (item.kind == Kind::Other) continue;
            item.bookHref = item.href;
            if (IsPlainAsciiName(item.href)) continue;
            // Readers quote such names in one place and not in another (a cover named
            // with blanks is then not found), and long ones overflow the manifest's
            // sized strings: inside the book the file takes its internal id.
            const std::size_t dot = item.href.rfind('.');
            // An extension is kept only if it is plain and at most six bytes including its dot. An
            // item with id cover and href "My Cover.JPEG" is stored as "cover.jpeg", or as
            // "cover_2.jpeg" if that name is taken.
            std::string extension = dot == std::string::npos ? "" : Lower(item.href.substr(dot));
            if (!IsPlainAsciiName("x" + extension) || extension.size() > 6) extension.clear();
            std::string name = item.internal + extension;
            for (int n = 2; names.count(name); ++n) name = item.internal + "_" + std::to_string(n) + extension;
            names.insert(name);
            item.bookHref = name;
        }
        // Pages in the order of the manifest's groups: the spine's linear pages, then
        // the others (non-linear ones and pages outside the spine).
        std::set<std::string> placed;
        // Pass 0 takes the linear spine entries and pass 1 the non-linear ones. Entries naming
        // unknown ids or non-pages are skipped, and placed drops a page the spine lists twice.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < book_.spine.size(); ++i) {
                const auto it = byId_.find(book_.spine[i]);
                if (it == byId_.end() || it->second->kind != Kind::Page || book_.linear[i] != (pass == 0) ||
                    !placed.insert(it->second->id).second)
                    continue;
                (pass == 0 ? linearPages_ : otherPages_).push_back(it->second);
            }
        // Pages the spine never names follow the spine's pages, in manifest order.
        for (Item& item : book_.items)
            if (item.kind == Kind::Page && placed.insert(item.id).second) otherPages_.push_back(&item);
        for (Item& item : book_.items)
            if (item.kind == Kind::StyleSheet) {
                std::string css;
                if (!ReadWholeFile(folder_ + item.href, css)) Fail(item.href, "The style sheet cannot be read.");
                // Read once for every page that links it.
                links_.styleSheetByHref.emplace(item.href, StyleSheet(css));
                // The sheet's text is kept by href so that AddResources can store it without
                // reading the file again.
                styleSheetText_[item.href] = std::move(css);
            }
    }

    // Pages are encoded linear ones first, the same order /manifest lists them in, so the number
    // of pages done so far shows whether the current page is linear.
    void EncodePages() {
        std::vector<Item*> pages = linearPages_;
        pages.insert(pages.end(), otherPages_.begin(), otherPages_.end());
        // The pages' markup is seldom larger than the pages themselves.
        std::uint64_t pageBytes = 0;
        // File sizes from stat only size the reservation. A page that stat cannot read is simply
        // not counted, and the total is capped at 0xFFFFFFFF.
        for (const Item* page : pages) {
            struct stat st {};
            if (::stat((folder_ + page->href).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                pageBytes += static_cast<std::uint64_t>(st.st_size);
        }
        container_.ReserveCompressed(std::min<std::uint64_t>(pageBytes, 0xFFFFFFFFULL));
        std::string bytes;  // one buffer for every page
        for (Item* page : pages) {
            if (!ReadWholeFile(folder_ + page->href, bytes)) Fail(page->href, "The document cannot be read.");
            // A page holding only whitespace is replaced by an empty HTML document, so it still
            // encodes as a page.
            if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
                bytes = "<html><body></body></html>";
            }
            EncodedPage encoded;
            // Fail inside the try throws a Failure, which the MarkupError handler does not catch,
            // so it passes straight out. A MarkupError becomes a Failure naming the page.
            try {
                bool asHtml = false;
                const DocPtr doc = ParsePage(bytes, folder_ + page->href, &asHtml);
                if (!doc || !xmlDocGetRootElement(doc.get()))
                    Fail(page->href, "The document cannot be read as XML or as HTML.");
                // The fifth argument grows with the page: a 100 000-byte page gives 1 600 000 + 16
                // 777 216 = 18 377 216.
                encoded = EncodePage(doc.get(), asHtml, page->internal, links_, 16 * bytes.size() + (16u << 20), page->href);
            } catch (const MarkupError& e) {
                Fail(page->href, e.what());
            }
            // Page offsets are stored in 32 bits, so the check runs before appending. That keeps
            // the offset cast below exact.
            if (container_.CompressedSize() + encoded.markup.size() > 0xFFFFFFFFULL)
                Fail(page->href, "The book's text grows beyond the 4 GB a LIT book can hold.");
            const auto offset =
                static_cast<std::uint32_t>(container_.AppendCompressed("/data/" + page->internal + "/content", encoded.markup));
            pageOffsets_[page] = offset;

            // The anchor stream holds a count, then for each anchor its name's length in code
            // points, the name, and a 32-bit value. The count and lengths are capped at 0xD7FF,
            // the last code point below the surrogates, and anchors past the cap are dropped.
            std::string ahc;
            const std::size_t anchors = std::min<std::size_t>(encoded.anchors.size(), 0xD7FF);
            PutCodePoint(ahc, static_cast<std::uint32_t>(anchors));
            for (std::size_t i = 0; i < anchors; ++i) {
                const std::string& name = encoded.anchors[i].first;
                PutCodePoint(ahc, static_cast<std::uint32_t>(std::min<std::size_t>(CodePointCount(name), 0xD7FF)));
                ahc += name;
                PutU32(ahc, encoded.anchors[i].second);
            }
            AddFolder("/data/" + page->internal + "/");
            AddStream("/data/" + page->internal + "/ahc", ahc);
            AddStream("/data/" + page->internal + "/aht", std::string(4, '\0'));

            // pageOffsets_ already includes this page. With 3 linear pages, pages 1 to 3 are
            // linear and page 4 onward are not.
            const bool linear = pageOffsets_.size() <= linearPages_.size();
            // A non-linear page with no break at its start gets one at its own offset with no
            // ancestors, so every such page begins at a break.
            if (!linear && (encoded.breaks.empty() || encoded.breaks.front().offset != 0))
                breaks_.push_back({offset, {}});
            // EncodePage gives break offsets relative to the page; adding the page's offset makes
            // them offsets into the whole compressed text.
            for (PageBreak& b : encoded.breaks) breaks_.push_back({offset + b.offset, std::move(b.ancestors)});
        }
    }

    // Style sheets and pictures are stored directly under /data/ by internal id, as separate
    // streams rather than through AppendCompressed. Duplicates are already Other, so each file is
    // stored once.
    void AddResources() {
        AddFolder("/data/");
        for (const Item& item : book_.items) {
            if (item.kind == Kind::StyleSheet) {
                AddStream("/data/" + item.internal, styleSheetText_[item.href]);
            } else if (item.kind == Kind::Picture) {
                std::string bytes;
                if (!ReadWholeFile(folder_ + item.href, bytes)) Fail(item.href, "The picture cannot be read.");
                AddStream("/data/" + item.internal, std::move(bytes));
            }
        }
    }

    // /manifest starts with two fixed bytes, then has four groups: linear pages, other pages,
    // style sheets and pictures. Each group is a 32-bit count, then for each item its page offset
    // (0 for non-pages), internal id, file name in the book, media type and a zero byte.
    void AddManifest() {
        std::string m;
        m += '\x01';
        m += '\\';
        auto group = [&](const std::vector<const Item*>& items) {
            PutU32(m, static_cast<std::uint32_t>(items.size()));
            for (const Item* item : items) {
                const auto at = pageOffsets_.find(item);
                PutU32(m, at == pageOffsets_.end() ? 0 : at->second);
                PutSizedString(m, item->internal);
                PutSizedString(m, item->bookHref);
                PutSizedString(m, item->kind == Kind::Page         ? std::string("application/xhtml+xml")
                                  : item->kind == Kind::StyleSheet ? std::string("text/css")
                                                                   : item->mediaType);
                m += '\0';
            }
        };
        std::vector<const Item*> linear(linearPages_.begin(), linearPages_.end());
        std::vector<const Item*> other(otherPages_.begin(), otherPages_.end());
        std::vector<const Item*> sheets, pictures;
        for (const Item& item : book_.items) {
            if (item.kind == Kind::StyleSheet) sheets.push_back(&item);
            if (item.kind == Kind::Picture) pictures.push_back(&item);
        }
        group(linear);
        group(other);
        group(sheets);
        group(pictures);
        AddStream("/manifest", m);
    }

    // Builds three parallel tables. pb1 gives, for each break, its offset and the byte position of
    // its entry in pb2. pb2 holds each ancestor list as a count followed by its values. pb3 packs
    // two bits per break, four breaks to a byte from the high bits down. For example, break i = 5
    // lands in byte 1 at shift 4, with value 3 when it has more than one ancestor and 1 otherwise.
    void AddPageBreaks() {
        std::string pb1, pb2, pb3;
        for (std::size_t i = 0; i < breaks_.size(); ++i) {
            const PageBreak& b = breaks_[i];
            PutU32(pb1, b.offset);
            PutU32(pb1, static_cast<std::uint32_t>(pb2.size()));
            PutU32(pb2, static_cast<std::uint32_t>(b.ancestors.size()));
            for (std::uint32_t a : b.ancestors) PutU32(pb2, a);
            if (i % 4 == 0) pb3 += '\0';
            const unsigned bits = b.ancestors.size() > 1 ? 3 : 1;
            pb3.back() = static_cast<char>(static_cast<unsigned char>(pb3.back()) | (bits << (6 - 2 * (i % 4))));
        }
        AddStream("/pb1", pb1);
        AddStream("/pb2", pb2);
        AddStream("/pb3", pb3);
    }

    // Maps a package href to the book's link form through LinkValue and links_, passing an empty
    // second argument.
    std::string Link(const std::string& href) const { return LinkValue(href, std::string(), links_); }

    std::string BuildMeta() {
        MetaNode package{"package"};
        std::string title;
        // BookGuid is given the package's unique-identifier attribute (the id it names, not the
        // identifier's text) and the first Dublin Core title in document order.
        for (const xmlNode* n : book_.dublinCore)
            if (Lower(LocalName(n)) == "title" && title.empty()) title = OwnTextTrimmed(n);
        package.attrs = {{"unique-identifier", book_.uniqueIdentifier},
                         {"%minimum_level", "0", true},
                         {"%attr5", "1", true},
                         {"%guid", BookGuid(book_.uniqueIdentifier, title)}};
        MetaNode metadata{"metadata"};
        MetaNode dc{"dc-metadata"};
        dc.attrs = {{"xmlns:dc", "http://purl.org/dc/elements/1.0/"},
                    {"xmlns:oebpackage", "http://openebook.org/namespaces/oeb-package/1.0/"}};
        for (const xmlNode* n : book_.dublinCore) {
            MetaNode e{DublinCoreName(n)};
            // Keeps attributes with no namespace, xml: attributes under their prefix, and
            // attributes in the 2007 package namespace under their bare name; every other
            // namespaced attribute is dropped.
            for (const xmlAttr* a = n->properties; a; a = a->next) {
                std::string name = Str(a->name);
                if (a->ns && a->ns->prefix && Str(a->ns->prefix) == "xml") name = "xml:" + name;
                // Later packages put role, file-as and scheme in the package namespace.
                else if (a->ns && Str(a->ns->href) != "http://www.idpf.org/2007/opf") continue;
                e.attrs.push_back({name, Attr(n, reinterpret_cast<const char*>(a->name))});
            }
            e.text = OwnTextTrimmed(n);
            dc.children.push_back(std::move(e));
        }
        metadata.children.push_back(std::move(dc));
        // The chapter tour a reader opens is named here, when the book has one.
        const std::string chapterTourMeta = kVendorLower + "-chaptertour";
        MetaNode tours = Tours();
        MetaNode x{"x-metadata"};
        // Any chapter-tour meta in the package is dropped. When there is a tour, a new one is
        // written naming the first tour's id, so the meta always names a tour the book holds.
        for (const auto& [name, content] : book_.metas)
            if (name != chapterTourMeta) x.children.push_back(MetaNode{"meta", {{"name", name}, {"content", content}}});
        if (!tours.children.empty())
            x.children.push_back(MetaNode{"meta", {{"name", chapterTourMeta}, {"content", tours.children.front().attrs.front().value}}});
        metadata.children.push_back(std::move(x));
        package.children.push_back(std::move(metadata));

        MetaNode manifest{"manifest"};
        for (const Item& item : book_.items) {
            // Items without an internal id (Other kinds and duplicates) are left out. href is the
            // internal id after a 0x02 byte, the same byte ContentsTour looks for at the start of
            // in-book link targets.
            if (item.internal.empty()) continue;
            const char* type = MetaMediaType(item);
            manifest.children.push_back(
                MetaNode{"item", {{"id", item.internal}, {"href", "\x02" + item.internal}, {"media-type", type ? type : item.mediaType}}});
        }
        package.children.push_back(std::move(manifest));
        // The reading order: the linear pages only, as /manifest lists them first; the
        // others are reached through links.
        MetaNode spine{"spine"};
        for (const Item* page : linearPages_) spine.children.push_back(MetaNode{"itemref", {{"idref", page->internal}}});
        package.children.push_back(std::move(spine));

        // The tours element goes between spine and guide, and only when Tours found at least one
        // tour.
        if (!tours.children.empty()) package.children.push_back(std::move(tours));

        MetaNode guide{"guide"};
        std::string coverHref;
        bool hasCover = false;
        // hasCover records any reference whose type contains coverimage. Failing that, the
        // candidate is the first image-type reference whose exact href is a stored item, replaced
        // by any later one whose type also contains standard. For example, "other.thumbnail-image"
        // followed by "other.image-standard" picks the second.
        for (const Reference& r : book_.guide) {
            guide.children.push_back(MetaNode{"reference", {{"type", r.type}, {"title", r.title}, {"href", Link(r.href)}}});
            const std::string type = Lower(r.type);
            if (type.find("coverimage") != std::string::npos) hasCover = true;
            if (type.find("image") != std::string::npos && (coverHref.empty() || type.find("standard") != std::string::npos)) {
                const auto it = links_.idByHref.find(r.href);
                if (it != links_.idByHref.end()) coverHref = r.href;
            }
        }
        // Readers look for the cover under the cover-image type; the package names it
        // as the thumbnail.
        if (!hasCover && !coverHref.empty())
            guide.children.push_back(
                MetaNode{"reference", {{"type", "other." + kVendorLower + "-coverimage-standard"}, {"title", "Cover Image"}, {"href", Link(coverHref)}}});
        // Written also when empty, as readers expect it.
        package.children.push_back(std::move(guide));

        MarkupWriter w;
        // Errors while writing /meta are charged to the package file, since /meta is built from
        // it.
        try {
            WriteMeta(package, w);
        } catch (const MarkupError& e) {
            Fail(packageName_, e.what());
        }
        return std::move(w.Bytes());
    }

    // The package's own tours; without them, the chapter tour made of the table of
    // contents.
    MetaNode Tours() const {
        // Keeps only package tours that have an id and at least one site. If none survive, the
        // contents tour is tried. An empty result gives /meta no tours element and no chapter-tour
        // meta.
        MetaNode tours{"tours"};
        if (book_.tours) {
            for (const xmlNode* t = book_.tours->children; t; t = t->next) {
                if (t->type != XML_ELEMENT_NODE || LocalName(t) != "tour") continue;
                MetaNode tour{"tour", {{"id", Attr(t, "id")}, {"title", Attr(t, "title")}}};
                for (const xmlNode* s = t->children; s; s = s->next)
                    if (s->type == XML_ELEMENT_NODE && LocalName(s) == "site")
                        tour.children.push_back(MetaNode{"site", {{"title", Attr(s, "title")}, {"href", Link(Attr(s, "href"))}}});
                if (!tour.children.empty() && !tour.attrs.front().value.empty()) tours.children.push_back(std::move(tour));
            }
        }
        if (tours.children.empty()) {
            MetaNode tour = ContentsTour();
            if (!tour.children.empty()) tours.children.push_back(std::move(tour));
        }
        return tours;
    }

    // The chapter tour: the links of the page the guide names as the table of contents,
    // in their order, each titled with its text; none when there is no such page.
    MetaNode ContentsTour() const {
        MetaNode tour{"tour", {{"id", "chaptertour"}, {"title", "Chapter Tour"}}};
        std::string href;
        // The first guide reference of type toc, in any case, names the contents page, with its
        // fragment removed. That page must be a stored item and readable, and parse errors also
        // give an empty tour rather than failing the book.
        for (const Reference& r : book_.guide)
            if (Lower(r.type) == "toc") {
                href = r.href.substr(0, r.href.find('#'));
                break;
            }
        const auto id = links_.idByHref.find(href);
        std::string bytes;
        if (href.empty() || id == links_.idByHref.end() || !ReadWholeFile(folder_ + href, bytes)) return tour;
        DocPtr doc;
        try {
            bool asHtml = false;
            doc = ParsePage(bytes, folder_ + href, &asHtml);
        } catch (const MarkupError&) {
            return tour;
        }
        const xmlNode* n = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        // Walks the tree in document order without recursion. It descends into element children
        // except inside a link, whose whole content becomes its title. After each node it moves to
        // the next sibling, climbing parents until one has a sibling or the document node is
        // reached.
        while (n) {
            if (n->type == XML_ELEMENT_NODE && Lower(LocalName(n)) == "a") {
                const std::string target = LinkValue(Attr(n, "href"), id->second, links_, href);
                xmlChar* raw = xmlNodeGetContent(n);
                std::string title = Str(raw);
                xmlFree(raw);
                title = TitleText(title);
                // Links to places of the book, other than the contents page itself.
                if (target.size() > 1 && target[0] == '\x02' && target.compare(1, id->second.size() + 1, id->second + "#") != 0 &&
                    target.substr(1) != id->second && !title.empty())
                    tour.children.push_back(MetaNode{"site", {{"title", title}, {"href", target}}});
            } else if (n->children && n->type == XML_ELEMENT_NODE) {
                n = n->children;
                continue;
            }
            while (n && !n->next) {
                n = n->parent;
                if (n && n->type == XML_DOCUMENT_NODE) n = nullptr;
            }
            if (n) n = n->next;
        }
        return tour;
    }

    void AddFolder(const std::string& name) { container_.AddFolder(name); }
    void AddStream(const std::string& name, std::string data) { container_.AddStream(name, std::move(data)); }

    std::uint64_t WriteBook(const std::string& outputPath) {
        // A timestamp set in the options replaces the current time, so a caller can fix the time
        // written into the book. Fail never returns, so nothing follows the handler.
        const std::uint32_t timestamp =
            options_.timestamp ? *options_.timestamp : static_cast<std::uint32_t>(std::time(nullptr));
        try {
            return container_.Write(outputPath, timestamp);
        } catch (const ContainerError& e) {
            Fail(packageName_, e.what());
        }
    }

    std::string packagePath_, folder_, packageName_;
    LitBookOptions options_;
    DocPtr package_;
    Package book_;
    BookLinks links_;
    std::unordered_map<std::string, std::string> styleSheetText_;  // file name -> the sheet as stored
    std::map<std::string, Item*> byId_;
    std::vector<Item*> linearPages_, otherPages_;
    std::map<const Item*, std::uint32_t> pageOffsets_;
    std::vector<PageBreak> breaks_;
    ContainerWriter container_;
};

}  // namespace

// Keeps letters and digits lowercased, turns each run of other characters into one underscore
// (never at the start), and stops once 20 characters are built. Trailing underscores are trimmed.
// An empty base, or one starting with a digit, gets an i prefix: "Chapter 1" gives "chapter_1",
// "1-intro" gives "i1_intro" and "---" gives "i".
std::string InternalIds::Next(const std::string& packageId) {
    std::string base;
    for (char c : packageId) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) base += l;
        else if (!base.empty() && base.back() != '_') base += '_';
        if (base.size() >= 20) break;
    }
    while (!base.empty() && base.back() == '_') base.pop_back();
    if (base.empty() || (base[0] >= '0' && base[0] <= '9')) base = "i" + base;
    std::string id = base;
    if (taken_.count(id)) {
        // The suffixes of a stem only grow: each one is tried once.
        unsigned& n = nextSuffix_.try_emplace(base, 2).first->second;
        do id = base + "_" + std::to_string(n++);
        while (taken_.count(id));
    }
    taken_.insert(id);
    return id;
}

LitBookResult WriteLitBook(const std::string& packagePath, const std::string& outputPath,
                           const LitBookOptions& options) {
    LitBookResult result;
    // ok is set only when Build returns, which is after the book has been written.
    try {
        BookBuilder builder(packagePath, options);
        result.bytes = builder.Build(outputPath);
        result.ok = true;
    } catch (const Failure& f) {
        result.file = f.file;
        result.message = f.message;
    } catch (const std::bad_alloc&) {
        result.file = packagePath.substr(packagePath.rfind('/') + 1);
        result.message = "There was not enough memory to encode the book.";
    } catch (const std::exception& e) {
        result.file = packagePath.substr(packagePath.rfind('/') + 1);
        result.message = std::string("The encoder stopped: ") + e.what() + ".";
    }
    return result;
}

}  // namespace quillory::kestrune::lit
