#pragma once
// The LIT reader: the container (headers, the directory of named streams), the sections
// (plain, LZX-compressed, DES-sealed with the book key of the sealed storage), the book's
// manifest, its pages decoded back to XHTML and /meta back to a package document.
//
// A damaged or hostile file is refused with LitReadError whose message names what is
// wrong. Every size the file declares is checked against the file and against
// LitReadLimits before anything is allocated, so reading takes time and memory bounded
// by the file's size and the limits.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LitReadError.h"

namespace quillory::kestrune::lit {

struct LitReadLimits {
    std::uint64_t maxFileBytes = 1ull << 30;       // the .lit file itself
    std::uint64_t maxSectionBytes = 256ull << 20;  // one decoded compressed or sealed section
    // Everything read back together (package document, pages as XML, style sheets and
    // pictures): the markup of a section that size spelled out as XML, with room to spare.
    // Items of a hostile book may all name the same bytes; this keeps them bounded too.
    std::uint64_t maxBookBytes = 1ull << 30;
};

struct LitStream {
    std::string name;  // "/data/ch1/content"; folders end with "/"
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The container: its directory and the bytes of any named stream.
class LitContainer {
public:
    // Takes the whole file. Reads the headers, the directory and the section names.
    explicit LitContainer(std::string file, const LitReadLimits& limits = {});

    const std::vector<LitStream>& Streams() const { return streams_; }
    bool Has(const std::string& name) const { return byName_.count(name) != 0; }
    // The stream's bytes; LitReadError when it is missing or lies outside its section.
    std::string Read(const std::string& name);

private:
    const std::string& Section(std::uint64_t number);
    std::string DecodeSection(std::uint64_t number);
    std::string BookKey();

    std::string file_;
    LitReadLimits limits_;
    std::uint64_t contentOffset_ = 0;
    std::vector<LitStream> streams_;
    std::map<std::string, std::size_t> byName_;
    std::vector<std::string> sectionNames_;
    std::map<std::uint64_t, std::string> sections_;  // decoded sections, by number
    int decoding_ = 0;                               // guards against sections that need themselves
};

enum class LitGroup { LinearPage, OtherPage, StyleSheet, Picture };

// An item of the book's manifest.
struct LitItem {
    std::string id;    // the book's own id: names the item's streams under /data/
    std::string href;  // its file name, relative to the package
    std::string mediaType;
    LitGroup group = LitGroup::Picture;
};

struct LitPage {
    std::string id, href;
    std::string xhtml;    // the page as an XHTML document
    bool linear = true;   // read in the spine's order (false: beside it, such as notes)
};

struct LitFile {
    std::string id, href, mediaType;
    std::string bytes;  // as the book holds it
};

// A whole book, read back. The pages come in the order of the package's spine (its linear
// pages, then the others), so pages[i] is the i-th document of the package the book was
// made from, whatever file name the book gave it: a caller compares them by position.
struct LitBook {
    std::string package;         // the package document
    std::vector<LitPage> pages;  // every page, in reading order (the spine's, then the rest)
    std::vector<LitFile> styleSheets;
    std::vector<LitFile> pictures;
};

// The manifest stream read into its items (pages in reading order within their group).
std::vector<LitItem> ReadManifest(const std::string& stream);

class MarkupHandler;

// A book read one item at a time, for a caller that wants less than all of it, or a page's
// markup without its XHTML. ReadLitBook is this reader asked for everything, in the order
// of the items; what it refuses, the reader refuses at the same item. All that an item
// gives back counts against limits.maxBookBytes.
class LitBookReader {
public:
    // The container and the manifest, checked.
    explicit LitBookReader(std::string file, const LitReadLimits& limits = {});

    // The manifest's items: pages in reading order (the spine's, then the rest), then the
    // style sheets and pictures.
    const std::vector<LitItem>& Items() const { return items_; }
    static bool IsPage(const LitItem& item) { return item.group == LitGroup::LinearPage || item.group == LitGroup::OtherPage; }

    std::string PackageDocument();
    // A page as LitBook::pages holds it, an XHTML document.
    std::string PageXhtml(const LitItem& page);
    // A page's markup handed to handler as DecodeMarkup reads it.
    void DecodePage(const LitItem& page, MarkupHandler& handler);
    // A style sheet or picture as the book holds it.
    LitFile File(const LitItem& item);

private:
    std::size_t Budget() const;

    LitContainer container_;
    LitReadLimits limits_;
    std::vector<LitItem> items_;
    std::map<std::string, std::string> hrefById_;
    std::uint64_t given_ = 0;  // bytes given back so far
};

// Reads a whole book from the bytes of a .lit file; LitReadError when it is damaged.
LitBook ReadLitBook(std::string file, const LitReadLimits& limits = {});
// The same from a file on disk; also LitReadError when the file cannot be read.
LitBook ReadLitFile(const std::string& path, const LitReadLimits& limits = {});
// A page's XHTML (as DecodeMarkup gives it) as a document, as LitBook::pages holds it: the
// XML declaration, and the Open eBook document type for a page without the XHTML namespace.
std::string PageDocument(std::string xhtml);
// The bytes of a .lit file on disk, for LitBookReader; LitReadError when it cannot be read
// or is larger than limits.maxFileBytes.
std::string ReadLitFileBytes(const std::string& path, const LitReadLimits& limits = {});

}  // namespace quillory::kestrune::lit
