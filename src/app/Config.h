#pragma once

namespace quillory {

// Web addresses the wizard links to. They live here, in one place, so that a new site
// means one change.

// The maker's page about the wizard: the footer of "Ex Libris.xhtml" and the About box.
inline constexpr const char* ProductPageAddress = "https://www.brindlecoe.example/products.html?software=Quillory";

}  // namespace quillory
