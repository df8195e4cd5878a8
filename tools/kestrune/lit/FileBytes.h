#pragma once
// A whole file read into memory, as the compiler reads packages, pages, style sheets and
// pictures: one look at its size, then reads straight into a buffer of that size.
#include <string>

namespace quillory::kestrune::lit {

// Replaces bytes with the file's content. False when the file cannot be opened or read
// (missing, not permitted, a folder); bytes is then unspecified. A file that grows while
// it is read is read to its end; one whose size the system does not tell (a pipe, a
// file of /proc) is read all the same.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace quillory::kestrune::lit
