#pragma once
// The code tables of the binary markup: tag and attribute codes for pages and for the
// package document. The data lives in CodeTables.cpp, which make_code_tables.py writes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillory::kestrune::lit {

struct CodeName {
    std::uint16_t code;
    const char* name;
};
struct TagAttribute {
    std::uint16_t tag;
    std::uint16_t code;
    const char* name;
};

extern const CodeName kPageTags[];
extern const std::size_t kPageTagCount;
extern const CodeName kPageAttributes[];  // valid on every page tag
extern const std::size_t kPageAttributeCount;
extern const TagAttribute kTagAttributes[];  // valid on one page tag
extern const std::size_t kTagAttributeCount;
extern const CodeName kPackageTags[];
extern const std::size_t kPackageTagCount;
extern const CodeName kPackageAttributes[];
extern const std::size_t kPackageAttributeCount;

// The code of a page tag (lower-case name), or 0 when it has none.
std::uint16_t PageTagCode(std::string_view name);
// The code of an attribute on the page tag with code tag (0: no tag): the tag's own
// table first, then the attributes of every tag; 0 when it has none. Code 0x8000 is
// never answered: a reader takes it for the custom-name marker.
std::uint16_t PageAttributeCode(std::uint16_t tag, std::string_view name);
// The codes of the package document's tags and attributes, 0 when there is none. Where
// the table holds a name twice (href) the later code is the one readers expect.
std::uint16_t PackageTagCode(std::string_view name);
std::uint16_t PackageAttributeCode(std::string_view name);

}  // namespace quillory::kestrune::lit
