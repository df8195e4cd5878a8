// Tag rewriting on any tag text, on its own, without a document pass around it.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "convert/OptimizeXHTML.h"
#include "markup/RuleTables.h"
#include "text/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string tag(reinterpret_cast<const char*>(data), size);
    const std::string r = quillory::RewriteTag(tag);
    FUZZ_CHECK(r == quillory::RewriteTag(tag));

    quillory::StringList items;
    quillory::SplitTag(tag, items);
    if (items.Empty()) {
        FUZZ_CHECK(r.empty());
        return 0;
    }
    const std::string name = quillory::LowerCase(items[0]);
    for (std::size_t k = 1; k < items.Count(); ++k) {
        const std::string& item = items[k];
        FUZZ_CHECK(!quillory::Trim(item).empty());
        // A value is always in double quotes.
        if (item.find('=') != std::string::npos) FUZZ_CHECK(item.back() == '"');
        quillory::IsAttributeAllowed(name, item);
    }
    if (quillory::IsVerbatimTag(name)) {
        FUZZ_CHECK(r == tag);
    } else {
        // Every "&" of a rewritten tag begins a character reference.
        FUZZ_CHECK(quillory::EscapeLooseAmpersands(r) == r);
    }
    return 0;
}
