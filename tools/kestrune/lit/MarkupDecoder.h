#pragma once
// The binary markup of a LIT book read back as XML text: a page as XHTML, /meta as the
// package document. Links stored as a book item's id come back as paths relative to the
// file being written; everything else is written as the book holds it.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "LitReadError.h"

namespace quillory::kestrune::lit {

enum class MarkupKind { Page, Package };

struct MarkupContext {
    MarkupKind kind = MarkupKind::Page;
    std::string what;                           // "the page ch1.html": how messages name the stream
    std::string ownHref;                        // the file being written, relative to the package
    const std::map<std::string, std::string>* hrefById = nullptr;  // item id -> href (package-relative)
    std::size_t maxOutput = ~std::size_t{0};  // the text may grow to this many bytes at most
};

// The element tree as XML text (no declaration). Throws LitReadError naming ctx.what and
// the fault for markup that breaks the grammar (unknown codes, an element closed that was
// never opened, bytes that are not UTF-8, a stream that ends inside an element).
std::string DecodeMarkup(std::string_view markup, const MarkupContext& ctx);

// What the markup holds, in the order of the XML text DecodeMarkup writes, for a reader
// that wants it without that text. Names come as the text spells them (an XML name, its
// prefix kept); values and text as UTF-8, as an XML parser reading the text would hand
// them over: references resolved, characters XML cannot hold left out, links as paths.
// Text outside the root element (blanks only) is handed over too; the package
// document's indentation is the text's own and is not.
class MarkupHandler {
public:
    virtual ~MarkupHandler() = default;
    virtual void OpenElement(std::string_view name) = 0;
    // The attributes of the element opened last, before anything else comes.
    virtual void Attribute(std::string_view name, std::string_view value) = 0;
    // A run of text; the text between two tags may come in more than one run.
    virtual void Text(std::string_view text) = 0;
    // Also right after the attributes for an element with no content.
    virtual void CloseElement(std::string_view name) = 0;
};

// The same markup to handler, refused for the same faults; ctx.maxOutput bounds the bytes
// handed over (names, values and text), which it answers.
std::size_t DecodeMarkup(std::string_view markup, const MarkupContext& ctx, MarkupHandler& handler);

// Reads the UTF-8 character at pos into cp and moves pos past it; false at the end of
// s or when the bytes there are not UTF-8 (pos is then left where it was).
bool NextCodePoint(std::string_view s, std::size_t& pos, std::uint32_t& cp);

// The path of target as written in the file at from (both relative to the package). File
// names stay as they are (blanks too, as packages write them); only "%", "#" and "?",
// which would change what the address means, are escaped.
std::string RelativeHref(const std::string& from, const std::string& target);

}  // namespace quillory::kestrune::lit
