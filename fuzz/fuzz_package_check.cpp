// The compiler's strict check of a package on any bytes. The input is the package file
// "book.opf", optionally followed by a line "%%" and the text of the page
// "chapter.xhtml" (a default page stands there otherwise). Beside them lie a JPEG
// picture "cover.jpg", a style sheet "book.css" and a picture "plate.png" whose bytes
// are not a PNG, so a package may name them.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "PackageCheck.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string f = FuzzFolder() + "package/";
        std::filesystem::create_directories(f);
        WriteFuzzFile(f + "cover.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
        WriteFuzzFile(f + "book.css", "p { margin: 0 }\r\n");
        WriteFuzzFile(f + "plate.png", "GIF89a");
        return f;
    }();
    return folder;
}

const char kDefaultPage[] =
    "<!DOCTYPE html PUBLIC \"+//ISBN 0-9673008-1-9//DTD OEB 1.0.1 Document//EN\" \"oeb101.dtd\">\r\n"
    "<html><head><title>A</title><link rel=\"stylesheet\" href=\"book.css\" type=\"text/css\" /></head>\r\n"
    "<body><p><a href=\"#n\">n</a> <img src=\"cover.jpg\" alt=\"\" /></p></body></html>\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::kestrune;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find("\n%%\n");
    const std::string& folder = Folder();
    WriteFuzzFile(folder + "book.opf", input.substr(0, cut));
    WriteFuzzFile(folder + "chapter.xhtml", cut == std::string::npos ? kDefaultPage : input.substr(cut + 4));

    const PackageCheck check = CheckPackage(folder + "book.opf");
    FUZZ_CHECK(check.ErrorCount() + check.WarningCount() == static_cast<int>(check.problems.size()));
    for (const Problem& problem : check.problems) {
        FUZZ_CHECK(!problem.message.empty());
        FUZZ_CHECK(!problem.file.empty());
    }
    if (check.ErrorCount() == 0) {
        FUZZ_CHECK(!check.metadata.title.empty());
        FUZZ_CHECK(check.documents >= 1);
    }
    FUZZ_CHECK(check.documents >= 0 && check.pictures >= 0 && check.styleSheets >= 0);
    return 0;
}
