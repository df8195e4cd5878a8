/*
 * Unpacks a .lit file into a folder. ReadLitFile decodes the whole book into memory first; then
 * the folder is checked, and the package document, pages, style sheets and pictures are written
 * one after another through WriteWhole. A read error, a write error or running out of memory all
 * end as an UnpackResult whose message is a full sentence, so no exception reaches the caller.
 */
#include "LitUnpack.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace quillory::kestrune::lit {

namespace {

namespace fs = std::filesystem;

// Thrown only by WriteWhole and caught only in UnpackLitBook, so a failed write reaches the caller
// as the result's message, just as a read error does.
struct WriteFailure {
    std::string message;
};

// Makes any missing parent folders, then replaces the file with bytes. The stream state is tested
// after close, so a failed write or a failed final flush is reported.
void WriteWhole(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw WriteFailure{"The folder " + path.parent_path().string() + " cannot be made: " + ec.message() + "."};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw WriteFailure{"The file " + path.string() + " could not be written completely (is the disk full?)."};
}

}  // namespace

UnpackResult UnpackLitBook(const std::string& litPath, const std::string& folder, const LitReadLimits& limits) {
    UnpackResult result;
    try {
        // The book is read in full before the folder is looked at, so a damaged book leaves no
        // folder or files behind.
        const LitBook book = ReadLitFile(litPath, limits);
        const fs::path root(folder);
        std::error_code ec;
        // A missing folder is accepted and WriteWhole makes it. A path that exists must be an
        // empty directory. When is_directory or is_empty reports an error it returns false, which
        // refuses the folder.
        if (fs::exists(root, ec) && (!fs::is_directory(root, ec) || !fs::is_empty(root, ec))) {
            result.message = "The folder " + folder + " is not empty; Kestrune unpacks a book only into a new or empty folder.";
            return result;
        }
        // "Book.lit" has the stem "Book" and so gives "Book.opf"; a path with no stem falls back
        // to "book".
        std::string base = fs::path(litPath).stem().string();
        if (base.empty()) base = "book";
        const fs::path package = root / (base + ".opf");
        WriteWhole(package, book.package);
        for (const LitPage& page : book.pages) WriteWhole(root / page.href, page.xhtml);
        for (const LitFile& f : book.styleSheets) WriteWhole(root / f.href, f.bytes);
        for (const LitFile& f : book.pictures) WriteWhole(root / f.href, f.bytes);
        // ok is set only after every file has been written. A failure partway through leaves the
        // files written up to that point.
        result.ok = true;
        result.packagePath = package.string();
        result.message = "Unpacked " + std::to_string(book.pages.size()) + " pages, " +
                         std::to_string(book.styleSheets.size()) + " style sheets and " +
                         std::to_string(book.pictures.size()) + " pictures into " + package.string() + ".";
    } catch (const LitReadError& e) {
        result.message = e.what();
    } catch (const WriteFailure& e) {
        result.message = e.message;
    } catch (const std::bad_alloc&) {
        result.message = "There was not enough memory to read the book.";
    }
    return result;
}

}  // namespace quillory::kestrune::lit
