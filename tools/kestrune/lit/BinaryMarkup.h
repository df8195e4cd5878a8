#pragma once
// The binary markup of a LIT book: pages (from libxml2's tree of each page) and the
// package document (/meta). A stream is a sequence of code points: text as it is, an
// element start as 0, flags, tag, attributes, 0; an element end as 0, flags, 0.
#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CssDisplay.h"

namespace quillory::kestrune::lit {

// Element flags.
inline constexpr std::uint32_t kFlagOpen = 0x01;
inline constexpr std::uint32_t kFlagClose = 0x02;
inline constexpr std::uint32_t kFlagBlock = 0x04;
inline constexpr std::uint32_t kFlagHead = 0x08;

// A page or the package that cannot be written in the book's form; what says why.
class MarkupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the code-point grammar; tracks nothing but the bytes.
class MarkupWriter {
public:
    // Starts an element (0, flags, tag); the tag is its code, or its name when code is 0.
    void Open(std::uint32_t flags, std::uint16_t code, std::string_view name);
    void Attribute(std::uint16_t code, std::string_view name, std::string_view value);  // a string value
    void NumberAttribute(std::uint16_t code, std::string_view name, unsigned number);
    void EndAttributes() { out_ += '\0'; }
    void Text(std::string_view utf8);
    // The text with each run of blanks (space, tab, CR, LF, VT, FF) written as one space.
    void CollapsedText(std::string_view utf8);
    void Close(std::uint32_t flags);  // the end triple of an element opened with flags
    std::size_t Size() const { return out_.size(); }
    std::string& Bytes() { return out_; }

    // A value is written as a number when it is a canonical decimal below 0xD000.
    static bool IsNumber(std::string_view value, unsigned* number);

private:
    void Name(std::uint16_t code, std::string_view name);
    std::string out_;
};

struct PageBreak {
    std::uint32_t offset;                  // of the break inside the page's markup
    std::vector<std::uint32_t> ancestors;  // tag offsets of the broken element's ancestors
};

struct EncodedPage {
    std::string markup;
    std::vector<std::pair<std::string, std::uint32_t>> anchors;  // id/name values and their tag offsets
    std::vector<PageBreak> breaks;
};

// What a page's links and style sheets can reach inside the book.
struct BookLinks {
    std::unordered_map<std::string, std::string> idByHref;       // file name as in the manifest -> internal id
    std::unordered_map<std::string, StyleSheet> styleSheetByHref;  // file name -> the sheet, read once
};

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The deepest nesting of elements a page of the book can have, counting the root as 1.
// The book's readers stop taking a page in at a little more (calibre at 257 levels) and
// drop the text below without a word, so a deeper page is refused instead.
inline constexpr int kDeepestElement = 250;

// Parses a page as XML, and as HTML when it is not well-formed XML (as the package
// check reads it). No network, no external entities; a page is read at any depth. The
// tree is for reading only: short texts are kept inside their nodes.
// Throws MarkupError when the page cannot be read whole (it declares entities of its
// own, or the HTML reading ends before the page does). Null only when nothing could be
// read at all.
DocPtr ParsePage(const std::string& bytes, const std::string& url, bool* parsedAsHtml);

// Reads a page as HTML, whole: MarkupError when the reading ends before the page does
// (at a NUL character between elements, for one). Null only when nothing could be read.
DocPtr ParseHtmlPage(const std::string& bytes, const std::string& url);

// The binary markup of a parsed page whose internal id is ownId. Throws MarkupError
// for what the format cannot hold, and for markup that grows beyond sizeLimit bytes.
// pageHref is the page's name in the manifest: its links and style sheets are read from
// its folder.
EncodedPage EncodePage(const xmlDoc* doc, bool parsedAsHtml, const std::string& ownId, const BookLinks& links,
                       std::size_t sizeLimit, const std::string& pageHref = {});

// A link value as the format stores it: 2 + internal id [+ "#" fragment] for a file of
// the book, 3 + the value as written otherwise. A relative value is read from the folder
// of pageHref (the linking page's name in the manifest; empty: the package folder).
std::string LinkValue(std::string_view value, const std::string& ownId, const BookLinks& links,
                      const std::string& pageHref = {});

}  // namespace quillory::kestrune::lit
