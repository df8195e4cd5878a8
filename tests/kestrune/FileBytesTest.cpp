// The compiler's whole-file reader: what it answers for files of every size, for a file
// whose size the system does not tell, and for what cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lit/FileBytes.h"
#include "support/TempDir.h"

namespace quillory::kestrune::lit {
namespace {

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

TEST(FileBytes, ReadsFilesOfEverySizeWholeAndReplacesWhatTheBufferHeld) {
    const test::TempDir dir;
    // Empty, one byte, around the first buffer of a file without size, and large.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                   std::size_t{4097}, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        const std::string content = Pattern(size);
        const std::string path = dir.write("f" + std::to_string(size), content);
        std::string bytes = "left over from the file before";
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes.size(), content.size());
        EXPECT_TRUE(bytes == content);
    }
}

TEST(FileBytes, ReadsAFileWhoseSizeTheSystemDoesNotTell) {
    // /proc files say they are empty; this one is several kilobytes.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile("/proc/self/maps", bytes));
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.back(), '\n');
}

TEST(FileBytes, AnswersFalseForWhatCannotBeRead) {
    const test::TempDir dir;
    const std::string locked = dir.write("locked.html", "<p>secret</p>");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    struct Case {
        std::string name, path;
    };
    std::vector<Case> cases = {{"missing file", dir.path() + "missing.html"},
                               {"a folder", dir.path()},
                               {"below a file", locked + "/page.html"}};
    // Permissions do not stop the superuser.
    if (::geteuid() != 0) cases.push_back({"not permitted", locked});
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_FALSE(ReadWholeFile(c.path, bytes)) << c.name;
    }
}

}  // namespace
}  // namespace quillory::kestrune::lit
