#pragma once
// The book's state (src/book): the web addresses.

namespace quillory {

// Web addresses the wizard links to. They live here, in one place, so that a new site
// means one change.

// The maker's page about the wizard: the footer of "Ex Libris.xhtml" and the About box.
inline constexpr const char* ProductPageAddress = "https://www.brindlecoe.example/products.html?software=Quillory";

// Where the reading application is downloaded ("Download Reader." on the Intro page):
// calibre, whose viewer reads the books this wizard makes.
inline constexpr const char* ReaderDownloadAddress = "https://calibre-ebook.com/download_linux";

// Where a publisher learns about publishing commercial e-books (the two links on the
// Source page): the README's section on what the books hold and do not hold.
inline constexpr const char* PublisherLicenseAddress =
    "https://www.brindlecoe.example/quillory/README.html#publishing-commercial-books";

}  // namespace quillory
