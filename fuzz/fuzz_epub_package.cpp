// The EPUB copy of a whole book on any bytes: the input is the package file "book.opf",
// optionally followed by a line "%%" and the text of the page "chapter.xhtml" (a default
// page stands there otherwise). Beside them lie a picture "cover.jpg" and a style sheet
// "book.css", so a package may name them. MakeEpub either refuses with PlatformError or
// makes a zip whose first entry is the stored "mimetype" and whose XML files (package
// document, navigation, NCX, pages) are all well-formed.
#include <libxml/parser.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "epub/EpubWriter.h"
#include "platform/PlatformError.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string f = FuzzFolder() + "epub/";
        std::filesystem::create_directories(f);
        WriteFuzzFile(f + "cover.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
        WriteFuzzFile(f + "book.css", "p { background: url(cover.jpg) }\r\n");
        return f;
    }();
    return folder;
}

const char kDefaultPage[] =
    "<html><head><title>Contents</title><link rel=\"stylesheet\" href=\"book.css\" type=\"text/css\" /></head>\r\n"
    "<body><h1><a name=\"top\">One</a></h1><p><a href=\"#top\">top</a> <a href=\"chapter.xhtml\">again</a> "
    "<img src=\"cover.jpg\" alt=\"\" /></p></body></html>\r\n";

bool EndsWith(const std::string& s, const char* end) {
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Every file of the zip that is XML parses without recovery.
void CheckEntries(const std::string& epub) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(epub.data(), epub.size(), 0, &error);
    FUZZ_CHECK(source != nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    FUZZ_CHECK(archive != nullptr);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    FUZZ_CHECK(count >= 5);
    FUZZ_CHECK(std::string(zip_get_name(archive, 0, 0)) == "mimetype");
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!EndsWith(name, ".xhtml") && !EndsWith(name, ".opf") && !EndsWith(name, ".ncx") &&
            !EndsWith(name, ".xml"))
            continue;
        zip_stat_t st;
        FUZZ_CHECK(zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0);
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(zip_fread(file, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size));
        zip_fclose(file);
        // Pages keep their depth, also beyond libxml2's default limit of 256.
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        if (!doc) std::fprintf(stderr, "not well-formed: %s\n", name.c_str());
        FUZZ_CHECK(doc != nullptr);
        xmlFreeDoc(doc);
    }
    zip_discard(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find("\n%%\n");
    const std::string& folder = Folder();
    WriteFuzzFile(folder + "book.opf", input.substr(0, cut));
    WriteFuzzFile(folder + "chapter.xhtml", cut == std::string::npos ? kDefaultPage : input.substr(cut + 4));

    std::string epub;
    try {
        epub = quillory::MakeEpub(folder + "book.opf");
    } catch (const quillory::PlatformError& e) {
        FUZZ_CHECK(e.what()[0] != '\0');  // refused with a reason
        return 0;
    }
    // The first local header: "mimetype", stored, its bytes right after the header.
    FUZZ_CHECK(epub.size() > 58);
    FUZZ_CHECK(epub.compare(0, 4, "PK\x03\x04") == 0);
    FUZZ_CHECK(epub[8] == 0 && epub[9] == 0);
    FUZZ_CHECK(epub.compare(30, 8, "mimetype") == 0);
    const std::size_t extra = static_cast<unsigned char>(epub[28]) | static_cast<unsigned char>(epub[29]) << 8;
    FUZZ_CHECK(epub.compare(38 + extra, 20, "application/epub+zip") == 0);
    CheckEntries(epub);
    return 0;
}
