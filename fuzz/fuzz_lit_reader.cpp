// The LIT reader on any bytes, as a whole book: the container, the directory, the
// sections (LZX, the sealed storage), the manifest, the pages and the package document.
// Within limits of 16 MiB it either refuses the file with LitReadError and a reason or
// gives back a book whose package document and pages are well-formed XML and whose
// files all stay inside the book's folder.
#include <libxml/parser.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "lit/LitReader.h"

namespace {

bool WellFormed(const std::string& xml) {
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

bool InsideFolder(const std::string& href) {
    return !href.empty() && href[0] != '/' && ("/" + href + "/").find("/../") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::kestrune::lit;
    LitReadLimits limits;
    limits.maxFileBytes = 16u << 20;
    limits.maxSectionBytes = 16u << 20;
    limits.maxBookBytes = 64u << 20;
    LitBook book;
    try {
        book = ReadLitBook(std::string(reinterpret_cast<const char*>(data), size), limits);
    } catch (const LitReadError& e) {
        FUZZ_CHECK(e.what()[0] != '\0');
        return 0;
    }
    FUZZ_CHECK(WellFormed(book.package));
    for (const LitPage& page : book.pages) {
        FUZZ_CHECK(WellFormed(page.xhtml));
        FUZZ_CHECK(InsideFolder(page.href));
    }
    for (const auto* files : {&book.styleSheets, &book.pictures})
        for (const LitFile& f : *files) {
            FUZZ_CHECK(InsideFolder(f.href));
            FUZZ_CHECK(f.bytes.size() <= size);
        }
    return 0;
}
