// The plain-text page on any bytes, with a title taken from the first line.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "markup/RuleTables.h"
#include "convert/TextToXhtml.h"
#include "text/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t cut = input.find('\n');
    if (cut == std::string::npos || cut > 64) cut = 0;
    const std::string title = input.substr(0, cut);
    std::string text = input.substr(cut);
    const std::string original = text;

    quillory::TextToXhtml(text, title);
    if (quillory::FindText("<html>", original, 1, quillory::Match::IgnoringCase) > 0) {
        FUZZ_CHECK(text == original);
        return 0;
    }
    static const std::string doctype = "<!DOCTYPE html SYSTEM \"oeb101.dtd\">\r\n";
    FUZZ_CHECK(text.compare(0, doctype.size(), doctype) == 0);
    // Every "&" of the page begins a character reference (a NUL ends the page early).
    FUZZ_CHECK(quillory::EscapeLooseAmpersands(text) == text);
    if (original.find('\0') == std::string::npos && title.find('\0') == std::string::npos)
        FUZZ_CHECK(text.size() >= 9 && text.compare(text.size() - 9, 9, "</html>\r\n") == 0);
    return 0;
}
