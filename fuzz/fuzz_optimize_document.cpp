// The HTML pass on any bytes: a whole document with a title taken from its first line.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "convert/OptimizeXHTML.h"
#include "convert/PageText.h"
#include "text/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Up to the first line feed (at most 64 bytes): the title; the rest: the document.
    std::size_t cut = input.find('\n');
    if (cut == std::string::npos || cut > 64) cut = 0;
    const std::string title = input.substr(0, cut);
    const std::string text = input.substr(cut);

    // Finishing the lines of a page in place equals the primitives applied in turn.
    for (const bool collapse : {true, false}) {
        std::string expected = input;
        if (collapse) quillory::CollapseSpaces(expected);
        quillory::RemoveBlankLines(expected);
        std::string finished = "x\r\n" + input;
        quillory::FinishLines(finished, 3, collapse);
        FUZZ_CHECK(finished == "x\r\n" + expected);
    }

    std::string page = "unchanged";
    quillory::OptimizeDocument(text, title, page);
    if (text.empty()) {
        FUZZ_CHECK(page == "unchanged");
        return 0;
    }
    static const std::string doctype = "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n";
    FUZZ_CHECK(page.compare(0, doctype.size(), doctype) == 0);
    FUZZ_CHECK(page.size() >= 2 && page.compare(page.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(page.find("  ") == std::string::npos);  // runs of blanks are shrunk

    // The output may be the input itself.
    std::string same = text;
    quillory::OptimizeDocument(same, title, same);
    FUZZ_CHECK(same == page);
    return 0;
}
