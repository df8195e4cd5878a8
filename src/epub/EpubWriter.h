#pragma once
// The EPUB copy of a book (src/epub): EPUB 3 with an EPUB 2 NCX, made from the Open eBook
// package the assembly wrote (or the user imported) and the files beside it.
#include <string>
#include <vector>

namespace quillory {

// The bytes of an EPUB 3 book made from the package file at packagePath (an 8-bit path
// of the file layer) and the files its manifest names beside it: "mimetype" first and
// stored, "META-INF/container.xml", the package document upgraded to EPUB 3 with the same
// metadata, a navigation document and an NCX made from the table of contents, every page
// as well-formed XHTML in the XHTML namespace, style sheets and pictures byte for byte.
// Throws PlatformError with a readable reason naming the file when a file cannot be read
// or the package cannot be understood. WriteFileReplacing saves it. With
// picturesWithoutAlt, it also gives what PicturesWithoutAlternativeText answers for the
// package, noted from the pages it parses anyway.
std::string MakeEpub(const std::string& packagePath, std::vector<std::string>* picturesWithoutAlt = nullptr);

// The pictures of the book (pictures its files hold) that a page shows with no alt at all,
// as "page: picture" in the words of the package and its pages (8-bit texts), in the
// order of the manifest and each once per page. A picture whose alt is empty is the
// author's choice of decoration and is not named. Throws PlatformError as MakeEpub does.
std::vector<std::string> PicturesWithoutAlternativeText(const std::string& packagePath);

}  // namespace quillory
