// The import of an existing package and the link scans on any bytes: the input is written
// as the package file "book.opf" into a source folder that also holds a page, a picture
// and a style sheet, and imported (ImportPackageFile); the same bytes are then read as a
// page "page.htm" for its named anchors (ListNamedAnchors) and for the files it links to
// (DiscoverLinkedFiles, with and without a generated table of contents).
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "markup/TagScan.h"
#include "package/LinkDiscovery.h"
#include "package/PackageImport.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace {

struct Folders {
    std::string source, work;
    Folders() {
        source = FuzzFolder() + "source/";
        work = FuzzFolder() + "work/";
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(work);
        WriteFuzzFile(source + "chapter.xhtml", "<html><body><p>A page.</p></body></html>\r\n");
        WriteFuzzFile(source + "cover.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
        WriteFuzzFile(source + "book.css", "p { margin: 0 }\r\n");
    }
};

bool IsSupported(const std::string& name) {
    const std::string ext = quillory::ExtractExtensionLower(name);
    for (const char* e : {".css", ".xhtml", ".xml", ".gif", ".jpg", ".jpeg", ".png"})
        if (ext == e) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    static const Folders folders;
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The import.
    const std::string package = folders.source + "book.opf";
    WriteFuzzFile(package, input);
    Globals globals;
    globals.SourceFolder = folders.source;
    globals.WorkFolder = folders.work;
    PublicationRecord info;
    const ImportResult result = ImportPackageFile(info, globals, package);
    FUZZ_CHECK(info.PackageFileName == "book.opf" || !result.Accepted);
    if (result.Accepted) {
        FUZZ_CHECK(result.Warning.empty());
        FUZZ_CHECK(!info.ManifestFiles.Empty());
        for (const std::string& name : info.ManifestFiles) {
            FUZZ_CHECK(IsPlainFileName(name) && IsSupported(name));
            FUZZ_CHECK(std::filesystem::is_regular_file(folders.source + name) ||
                       std::filesystem::is_directory(folders.source + name));
        }
        FUZZ_CHECK(info.LitFileName == "book.lit");
    } else {
        FUZZ_CHECK(!result.Warning.empty());
    }

    // The page's named anchors: "page.htm#name", each once ignoring case, no "=" in a name.
    const std::string page = folders.source + "page.htm";
    WriteFuzzFile(page, input);
    StringList anchors;
    anchors.SetText(ListNamedAnchors(page));
    StringList seen;
    for (const std::string& entry : anchors) {
        FUZZ_CHECK(entry.compare(0, 9, "page.htm#") == 0);
        FUZZ_CHECK(entry.find('=') == std::string::npos);
        FUZZ_CHECK(seen.IndexOf(entry) < 0);
        seen.Add(entry);
    }

    // The files the page links to: the page itself always, then plain names only.
    for (const bool createToc : {false, true}) {
        StringList linked;
        linked.SetText(DiscoverLinkedFiles("page.htm\r\n", folders.source, createToc));
        FUZZ_CHECK(linked.IndexOf("page.htm") >= 0);
        for (const std::string& name : linked) FUZZ_CHECK(!name.empty() && IsPlainFileName(name));
    }
    return 0;
}
