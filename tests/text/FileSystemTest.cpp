/*
 * Tests the file layer: name mapping, listing, copy, delete and rename, path helpers, folder
 * clearing and identifier text. Names inside the program are 8-bit strings while names on disk are
 * UTF-8. Writing maps a name up to UTF-8 and listing maps it back; a disk name that cannot be held
 * in 8 bits is refused and reported, never altered. Every test works inside its own TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Globals.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "support/TempDir.h"

using namespace quillory;
using quillory::test::TempDir;

TEST(FileLayer, EightBitNamesMapToUtf8OnDisk) {
    TempDir d;
    const std::string name = "Caf\xE9.htm";  // é as one 8-bit character
    // The 8-bit byte E9 in the name reaches the disk as the two bytes C3 A9, and FileExists and
    // ListFiles map the name back.
    WriteFileBytes(d.path() + name, "x");
    EXPECT_TRUE(std::filesystem::exists(d.path() + "Caf\xC3\xA9.htm"));
    EXPECT_TRUE(FileExists(d.path() + name));
    EXPECT_EQ(ListFiles(d.path()), std::vector<std::string>{name});
}

TEST(FileLayer, NamesBeyondEightBitsAreRefusedNotMangled) {
    TempDir d;
    d.write("Chapter \xE2\x80\x94 One.htm", "x");  // an em dash in the name
    d.write("ok.htm", "x");
    std::vector<std::string> refused;
    // The name outside the 8-bit range is left out of the list and counted in the optional refused
    // list, while ok.htm is still listed.
    EXPECT_EQ(ListFiles(d.path(), &refused), std::vector<std::string>{"ok.htm"});
    ASSERT_EQ(refused.size(), 1u);
    try {
        FromNativePath("Chapter \xE2\x80\x94 One.htm");
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        // The message names the file with the dash as a reference the message box shows.
        EXPECT_NE(std::string(e.what()).find("\"Chapter &#8212; One.htm\""), std::string::npos) << e.what();
    }
    // A UTF-8 name that fits in 8 bits maps back to single bytes.
    EXPECT_EQ(FromNativePath("Caf\xC3\xA9"), "Caf\xE9");
}

TEST(FileLayer, ListingSkipsHiddenFilesAndFoldersAndSorts) {
    TempDir d;
    d.write("b.txt", "");
    d.write("A.txt", "");
    d.write(".hidden", "");
    std::filesystem::create_directory(d.path() + "sub");
    // Dot files and subfolders are left out, and the remaining names come back sorted.
    EXPECT_EQ(ListFiles(d.path()), (std::vector<std::string>{"A.txt", "b.txt"}));
}

// These operations report failure with a bool: copying from a missing source answers false.
// Reading a path that was renamed away throws PlatformError.
TEST(FileLayer, CopyReplacesDeleteAndRename) {
    TempDir d;
    const std::string a = d.write("a", "new"), b = d.write("b", "old");
    EXPECT_TRUE(CopyFileReplacing(a, b));
    EXPECT_EQ(TempDir::read(b), "new");
    EXPECT_FALSE(CopyFileReplacing(d.path() + "missing", b));
    EXPECT_TRUE(DeleteFileAt(a));
    EXPECT_FALSE(FileExists(a));
    EXPECT_TRUE(RenameFile(b, a));
    EXPECT_TRUE(FileExists(a));
    EXPECT_THROW(ReadFileBytes(b), PlatformError);
}

TEST(FileLayer, PathPieces) {
    // ExtractFilePath keeps the trailing slash and gives "" for a bare name. ChangeFileExt looks
    // only at the last name, so the dot in the folder "x.y" is not taken as an extension.
    // MatchesMask ignores case, and "*.*" also matches a name with no dot.
    EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractFilePath("c.txt"), "");
    EXPECT_EQ(ChangeFileExt("x.y/c.txt", ".xhtml"), "x.y/c.xhtml");
    EXPECT_EQ(ChangeFileExt("x.y/c", ".xhtml"), "x.y/c.xhtml");
    EXPECT_EQ(IncludeTrailingSlash("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingSlash("/a/"), "/a/");
    EXPECT_TRUE(MatchesMask("TOC.htm", "toc.*"));
    EXPECT_TRUE(MatchesMask("a.jpg", "*.JPG"));
    EXPECT_FALSE(MatchesMask("a.jpeg", "*.jpg"));
    EXPECT_TRUE(MatchesMask("anything", "*.*"));
}

// ClearFolder deletes the files that match the mask and skips dot files. With its last argument
// true it also removes the folder, but only if nothing is left in it. Here an empty mask also
// cleared a.htm.
TEST(ClearFolder, EmptiesMatchingFilesAndRemovesOnlyAnEmptyFolder) {
    TempDir d;
    const std::string work = d.path() + "work/";
    std::filesystem::create_directory(work);
    std::ofstream(work + "a.htm") << "x";
    std::ofstream(work + "b.jpg") << "x";
    ClearFolder(work, "*.jpg", false);
    EXPECT_TRUE(FileExists(work + "a.htm"));
    EXPECT_FALSE(FileExists(work + "b.jpg"));
    std::ofstream(work + ".hidden") << "x";
    ClearFolder(work, "", true);
    EXPECT_FALSE(FileExists(work + "a.htm"));
    EXPECT_TRUE(DirectoryExists(work));  // the hidden file keeps it
    std::filesystem::remove(work + ".hidden");
    ClearFolder(work, "*.*", true);
    EXPECT_FALSE(DirectoryExists(work));
}

// TodayText must be 10 characters with dashes at indexes 4 and 7, and its first four characters
// must equal CurrentYearText. MakeRandomIdentifier must be 24 decimal digits.
TEST(Identifiers, DatesAndRandomDigits) {
    const std::string today = TodayText();
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today[7], '-');
    EXPECT_EQ(today.substr(0, 4), CurrentYearText());
    const std::string id = MakeRandomIdentifier();
    ASSERT_EQ(id.size(), 24u);
    for (char c : id) EXPECT_TRUE(c >= '0' && c <= '9');
}
