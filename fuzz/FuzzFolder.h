#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"

// A private temporary folder for targets whose code under test reads files: made once per
// process under the system's temporary folder, removed when the process ends. The path
// ends with "/", like every folder of the program.
inline const std::string& FuzzFolder() {
    static const std::string folder = [] {
        std::filesystem::path base = std::filesystem::temp_directory_path() / "quillory-fuzz-XXXXXX";
        std::string pattern = base.string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern + "/";
    }();
    return folder;
}

// Writes bytes to path, replacing the file; a failure aborts (it is no finding of the
// code under test, but nothing else could be checked).
inline void WriteFuzzFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good());
}
