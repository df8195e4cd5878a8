#pragma once
// Pages for the EPUB copy (src/epub): a page of the package read with libxml2 (as XML when
// it is well-formed, otherwise with the HTML parser) and written again as XHTML that an
// EPUB 3 reading system and its checker accept: the XHTML namespace, the elements and
// attributes of today's HTML, old presentational markup turned into the same styles,
// anchors as valid ids, and links that point at the book's files under their EPUB names.
// Every word stays.
#include <libxml/tree.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillory {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

class LaterAnchors;

// The book's files as the pages name them (manifest hrefs, UTF-8) and as the EPUB holds
// them, and every page's anchors (an id or an old "a name") with the id they get.
struct EpubNames {
    std::map<std::string, std::string> files;                               // href -> EPUB name
    std::map<std::string, std::map<std::string, std::string>> anchors;      // page href -> anchor -> id
    // While a page is written before the pages after it are read: where an address into
    // one of those pages waits for its anchors. Null: every address is written whole.
    LaterAnchors* later = nullptr;

    // The manifest href a link names, also when it writes it in other letter case; null
    // when the book has no such file.
    const std::string* Href(const std::string& href) const;
    // The EPUB name of a manifest href, also when a link writes it in other letter case;
    // empty when the book has no such file.
    std::string FileName(const std::string& href) const;
};

// How deep a page's elements may nest. The repair walks a page recursively; this depth
// leaves it ample room on the stack of any thread that runs it. A deeper page is an
// error naming it, never a page cut short.
inline constexpr std::size_t kMaxPageDepth = 4000;

// Parses a page: as XML when it is well-formed, otherwise with libxml2's HTML parser
// (recovering). Bytes that are valid UTF-8 are read as UTF-8, others as Windows-1252;
// NUL bytes are left out. Nothing is fetched and no external entity is read. The page is
// read whole or not at all: a parser that stops before the end of the page, a page
// nested deeper than kMaxPageDepth or larger than 2 GB throws PlatformError naming the
// page by name. Null only when libxml2 cannot make a document at all. The tree is for
// reading: its short texts are held in their nodes, and a change to them would break it.
XmlDocPtr ParseBookPage(const std::string& bytes, const std::string& name);

// Every anchor of a parsed page, in document order, with the id it gets in the EPUB:
// ids become XML names ("Table of Contents" -> "Table_of_Contents"), unique in the page.
std::map<std::string, std::string> PageAnchors(xmlDoc* page);

// Addresses into pages whose anchors are not known yet. The EPUB copy writes each page
// as soon as it has read it, so that it parses every page once and holds one page's tree
// at a time; an address of an anchor in a page further on is written as a mark, and the
// mark is replaced by the address once every page's anchors are known.
class LaterAnchors {
public:
    // Every page of the book waits for its anchors until Arrived names it.
    explicit LaterAnchors(std::set<std::string> pageHrefs) : waiting_(std::move(pageHrefs)) {}
    // The page's anchors are in EpubNames::anchors from now on.
    void Arrived(const std::string& pageHref) { waiting_.erase(pageHref); }
    bool Waits(const std::string& pageHref) const { return waiting_.count(pageHref) > 0; }

    // Starts the marks of a page: their prefix is a text its bytes do not hold.
    void StartPage(const std::string& pageBytes);
    // The mark standing for the address of anchor in the page href (a manifest href).
    std::string Mark(const std::string& href, const std::string& anchor);

    // Where the marks of the page started last stand in its written text. False when
    // they cannot be told from the page's own words (its text holds the prefix, or a
    // mark went with an element that was left out): the page is then written again once
    // every anchor is known.
    struct Spot {
        std::size_t at, length, mark;
    };
    bool FindMarks(const std::string& written, std::vector<Spot>& spots) const;
    // The written page with every mark replaced by the address it stands for.
    std::string Filled(std::string written, const std::vector<Spot>& spots, const EpubNames& names) const;

private:
    std::set<std::string> waiting_;
    std::vector<std::pair<std::string, std::string>> marks_;  // page href, anchor
    std::string prefix_;
    std::size_t pageStart_ = 0;  // the first mark of the page started last
};

// Where a link or a picture address of the page pageHref points in the EPUB: an external
// address stays as it is; a book file gets its EPUB name and, when the anchor exists, its
// id; an address of a file the book does not hold answers empty.
std::string EpubAddress(const std::string& value, const std::string& pageHref, const EpubNames& names);

// A style sheet's text with url() and @import addresses of book files renamed in the
// EPUB and addresses of scripts and local files ("javascript:", "file:") left out; a
// relative address of a file the book does not hold makes its url() "none" and drops
// its @import rule; anything else is left byte for byte.
std::string RenameStyleAddresses(const std::string& css, const std::string& sheetHref, const EpubNames& names);

// One entry of a table of contents: where it points (already an EPUB address) and its
// text with runs of white space made single blanks.
struct EpubTocEntry {
    std::string target;
    std::string text;
};

// The links of a contents page (pageHref) that point at other pages of the book (the
// files names.anchors holds), in order.
std::vector<EpubTocEntry> PageLinks(xmlDoc* page, const std::string& pageHref, const EpubNames& names);

// The page's title (white space made single), or its first heading, or empty.
std::string PageTitle(xmlDoc* page);

// What a page holds that the book's statement of accessibility rests on: the pictures it
// shows from the book (a picture the book does not hold is no picture of it), whether
// they carry alternative text, and its headings.
struct PageAccessFacts {
    int pictures = 0;
    int described = 0;    // pictures whose alt says something
    int decorative = 0;   // pictures whose alt the author left empty, marking them as decoration
    std::vector<std::string> undescribed;  // pictures with no alt at all, as the page names them, each once
    bool headings = false;
};

// The facts of a parsed page (pageHref as in names).
PageAccessFacts PageAccess(xmlDoc* page, const std::string& pageHref, const EpubNames& names);

// The page as XHTML for the EPUB: UTF-8 with an XML declaration and "<!DOCTYPE html>".
// fallbackTitle is used when the page has no title; language (when not empty) is the
// book's language, given to the root when the page names none.
std::string RepairedPage(xmlDoc* page, const std::string& pageHref, const EpubNames& names,
                         const std::string& fallbackTitle, const std::string& language);

}  // namespace quillory
