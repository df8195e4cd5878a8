#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace quillory::test {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes. path() ends with "/".
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("quillory-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return dir_.string() + "/"; }
    // Writes raw bytes to a file in the folder and answers its path.
    // A name with "/" makes the folders it names.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string p = path() + name;
        if (name.find('/') != std::string::npos) std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path dir_;
};

}  // namespace quillory::test
