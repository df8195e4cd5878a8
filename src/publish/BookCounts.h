#pragma once
// The figures of a published book and its author, read back from its package.
#include <string>

namespace quillory {

struct BookCounts {
    int Documents = 0;    // the pages of the manifest (the table of contents and Ex Libris pages included)
    int Pictures = 0;     // the pictures of the manifest
    long long Words = 0;  // words (runs of characters between blanks) in the pages' bodies
};

// Counts the book whose package file is packagePath (8-bit path of the file layer); a
// page that cannot be read adds no words. Throws PlatformError when the package cannot
// be read.
BookCounts CountBook(const std::string& packagePath);

// The package's author: the text of its first creator (UTF-8, blanks at both ends
// trimmed); empty when it names none or cannot be read.
std::string ReadPackageAuthor(const std::string& packagePath);

// The words in a text: runs of characters other than blanks (space, tab, CR, LF, and
// the no-break space as UTF-8).
long long CountWords(const std::string& utf8);

}  // namespace quillory
