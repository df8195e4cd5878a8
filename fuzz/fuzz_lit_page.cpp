// The LIT writer's page encoder on any bytes: a style sheet, a line "%%", then the page
// (read as XML, or as HTML when it is not well-formed), encoded into binary markup with
// the style sheet linked as "book.css" and "next.xhtml" as another page of the book.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "lit/BinaryMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::kestrune::lit;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find("\n%%\n");
    BookLinks links;
    links.idByHref = {{"page.xhtml", "page"}, {"next.xhtml", "next"}, {"book.css", "css"}};
    links.styleSheetByHref.emplace("book.css", StyleSheet(cut == std::string::npos ? std::string() : input.substr(0, cut)));
    const std::string page = cut == std::string::npos ? input : input.substr(cut + 4);

    EncodedPage encoded;
    bool asHtml = false;
    DocPtr doc;
    try {
        doc = ParsePage(page, "page.xhtml", &asHtml);
        if (!doc) return 0;
        encoded = EncodePage(doc.get(), asHtml, "page", links, 16 * page.size() + (1 << 20));
    } catch (const MarkupError&) {
        return 0;  // refused with a reason: what the format cannot hold, or a page not read whole
    }
    const std::string& m = encoded.markup;
    // Anchors and breaks point into the markup, anchors at the start of an element.
    for (const auto& [name, offset] : encoded.anchors) {
        FUZZ_CHECK(offset + 2 < m.size());
        FUZZ_CHECK(m[offset] == '\0' && (static_cast<unsigned char>(m[offset + 1]) & kFlagOpen));
    }
    std::uint32_t previous = 0;
    for (const PageBreak& b : encoded.breaks) {
        FUZZ_CHECK(b.offset <= m.size() && b.offset >= previous);
        // The ancestors' starts precede the break, outermost first.
        for (std::size_t i = 0; i < b.ancestors.size(); ++i) {
            FUZZ_CHECK(b.ancestors[i] < b.offset && m[b.ancestors[i]] == '\0');
            if (i > 0) FUZZ_CHECK(b.ancestors[i - 1] < b.ancestors[i]);
        }
        previous = b.offset;
    }
    if (xmlDocGetRootElement(doc.get())) FUZZ_CHECK(m.size() >= 4 && m[0] == '\0');
    return 0;
}
