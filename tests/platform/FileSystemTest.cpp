#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "book/Globals.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

using namespace quillory;
using quillory::test::FileSizeLimit;
using quillory::test::TempDir;

TEST(FileLayer, EightBitNamesMapToUtf8OnDisk) {
    TempDir d;
    const std::string name = "Caf\xE9.htm";  // é as one 8-bit character
    WriteFileBytes(d.path() + name, "x");
    EXPECT_TRUE(std::filesystem::exists(d.path() + "Caf\xC3\xA9.htm"));
    EXPECT_TRUE(FileExists(d.path() + name));
    EXPECT_EQ(ListFiles(d.path()), std::vector<std::string>{name});
}

// In memory a character beyond U+00FF is "&#N;"; on disk, in listings and back it is the
// character itself. Names that cannot be mapped are refused with their name.
TEST(FileLayer, NamesBeyondLatin1CarryTheirCharactersOnDisk) {
    TempDir d;
    struct Case {
        std::string memory, disk;
    };
    const Case cases[] = {
        {"Pawe&#322; &#321;ukasiewicz - The Licence Reader &#8212; GPL", "Pawe\xC5\x82 \xC5\x81ukasiewicz - The Licence Reader \xE2\x80\x94 GPL"},
        {"&#x141;\xF3" "d&#378;.htm", "\xC5\x81\xC3\xB3" "d\xC5\xBA.htm"},  // hex too; ó stays one 8-bit byte
        {"book &#128218;.lit", "book \xF0\x9F\x93\x9A.lit"},              // beyond the first plane
        {"Q&amp;A &#233;.htm", "Q&amp;A &#233;.htm"},                       // 8-bit references are literal text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToNativePath(c.memory), c.disk) << c.memory;
        WriteFileBytes(d.path() + c.memory, "x");
        EXPECT_TRUE(std::filesystem::exists(d.path() + c.disk)) << c.disk;
        EXPECT_TRUE(FileExists(d.path() + c.memory)) << c.memory;
    }
    EXPECT_EQ(FromNativePath("\xC5\x81\xC3\xB3" "d\xC5\xBA.htm"), "&#321;\xF3" "d&#378;.htm");
    // A folder of such a name holds files like any other.
    ASSERT_TRUE(CreateFolder(d.path() + "Pawe&#322;/"));
    WriteFileBytes(d.path() + "Pawe&#322;/&#321;.txt", "x");
    EXPECT_EQ(ListFiles(d.path() + "Pawe&#322;/"), std::vector<std::string>{"&#321;.txt"});

    // Not UTF-8, or a reference written literally on disk (it would come back as the
    // character's name, another file): refused, never mangled.
    TempDir e;
    e.write("bad\xFF.htm", "x");
    e.write("a&#322;.htm", "x");
    e.write("ok.htm", "x");
    std::vector<std::string> refused;
    EXPECT_EQ(ListFiles(e.path(), &refused), std::vector<std::string>{"ok.htm"});
    EXPECT_EQ(refused.size(), 2u);
    for (const std::string native : {"bad\xFF.htm", "a&#322;.htm"}) {
        try {
            FromNativePath(native);
            ADD_FAILURE() << "no error for " << native;
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot be read as the name of a file"), std::string::npos) << e.what();
        }
    }
}

TEST(FileLayer, LongestComponentCountsTheBytesOnDisk) {
    EXPECT_EQ(LongestNativeComponent("/a/bc/def"), 3u);
    EXPECT_EQ(LongestNativeComponent("/x/&#8212;&#8212;"), 6u);  // two em dashes, three bytes each
    EXPECT_EQ(LongestNativeComponent("\xE9\xE9\xE9/"), 6u);
    TempDir d;
    EXPECT_GE(MaxNameLength(d.path()), 14u);
}

TEST(FileLayer, ListingSkipsHiddenFilesAndFoldersAndSorts) {
    TempDir d;
    d.write("b.txt", "");
    d.write("A.txt", "");
    d.write(".hidden", "");
    std::filesystem::create_directory(d.path() + "sub");
    EXPECT_EQ(ListFiles(d.path()), (std::vector<std::string>{"A.txt", "b.txt"}));
}

TEST(FileLayer, CopyReplacesDeleteAndRename) {
    TempDir d;
    const std::string a = d.write("a", "new"), b = d.write("b", "old");
    EXPECT_TRUE(CopyFileReplacing(a, b));
    EXPECT_EQ(TempDir::read(b), "new");
    EXPECT_FALSE(CopyFileReplacing(d.path() + "missing", b));
    // A file copied onto itself, by its name or through a link, stays whole; a folder is
    // no file to copy.
    std::filesystem::create_symlink(b, d.path() + "alias");
    EXPECT_TRUE(CopyFileReplacing(b, b));
    EXPECT_TRUE(CopyFileReplacing(d.path() + "alias", b));
    EXPECT_EQ(TempDir::read(b), "new");
    CreateFolder(d.path() + "folder");
    EXPECT_FALSE(CopyFileReplacing(d.path() + "folder", d.path() + "copy"));
    EXPECT_FALSE(PathExists(d.path() + "copy"));
    std::filesystem::remove(d.path() + "alias");
    EXPECT_TRUE(DeleteFileAt(a));
    EXPECT_FALSE(FileExists(a));
    EXPECT_TRUE(RenameFile(b, a));
    EXPECT_TRUE(FileExists(a));
    EXPECT_THROW(ReadFileBytes(b), PlatformError);
}

// A file is read whole, or up to a limit with word of what was left, whatever its size
// against the pieces it is read in.
TEST(FileLayer, ReadsAFileWholeOrUpToALimit) {
    TempDir d;
    for (const std::size_t size : {0, 1, 65535, 65536, 65537, 200003}) {
        std::string bytes(size, ' ');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
        const std::string path = d.path() + "f" + std::to_string(size) + ".bin";
        WriteFileBytes(path, bytes);
        EXPECT_EQ(ReadFileBytes(path), bytes) << size;
        for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, std::size_t{65536}, size, size + 1}) {
            bool cut = false;
            EXPECT_EQ(ReadFileStart(path, limit, &cut), bytes.substr(0, std::min(limit, size))) << size << " " << limit;
            EXPECT_EQ(cut, limit < size) << size << " " << limit;
        }
    }
}

// A copy that fails half-way (here the file size limit stands in for a full disk) leaves
// the old target whole and no part-copy behind.
TEST(FileLayer, AFailedCopyLeavesTheOldFileAsItWas) {
    TempDir d;
    const std::string old(200026, 'o');
    const std::string source = d.write("chapter-new.xhtml", std::string(300000, 'n'));
    const std::string target = d.write("chapter.xhtml", old);
    const bool copied = [&] {
        const FileSizeLimit limit(196608);
        EXPECT_TRUE(limit.active());
        return CopyFileReplacing(source, target);
    }();
    EXPECT_FALSE(copied);
    EXPECT_EQ(TempDir::read(target), old);
    EXPECT_EQ(ListFiles(d.path()), (std::vector<std::string>{"chapter-new.xhtml", "chapter.xhtml"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path()), std::filesystem::directory_iterator()), 2);
    // With room again the copy replaces it whole.
    EXPECT_TRUE(CopyFileReplacing(source, target));
    EXPECT_EQ(FileSize(target), 300000u);
}

// The compiler's log goes through the same write under a hidden name, with a path in the
// file system's own UTF-8: the name stays as given, a failed write keeps the old file and
// names the path as given.
TEST(FileLayer, NativeWholeFileWritesReplaceOnlyWhenWhole) {
    TempDir d;
    const std::string log = d.path() + "\xC5\x81\xC3\xB3" "d\xC5\xBA.log";  // "Łódź.log" in UTF-8
    WriteNativeFileReplacing(log, "first");
    WriteNativeFileReplacing(log, "second");
    EXPECT_EQ(TempDir::read(log), "second");
    {
        const FileSizeLimit limit(196608);
        EXPECT_TRUE(limit.active());
        try {
            WriteNativeFileReplacing(log, std::string(300000, 'x'));
            ADD_FAILURE() << "a write beyond the limit succeeded";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(log), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(TempDir::read(log), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path()), std::filesystem::directory_iterator()), 1);
}

TEST(FileLayer, PathPieces) {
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

// Files that replace a folder's files together: staged files take their names only all
// at once; a name that cannot be taken puts back every file replaced so far and removes
// every file added, and a replacement that ends uncommitted leaves nothing behind.
TEST(FolderReplacement, ReplacesAllOrPutsEverythingBack) {
    TempDir d;
    const std::string folder = d.path() + "book/";
    CreateFolder(folder);
    d.write("book/a.txt", "old a");
    d.write("new a", "new a");
    d.write("new b", "new b");
    const auto namesIn = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };

    {  // ended without Commit: nothing changes, nothing is left
        FolderReplacement r(folder);
        r.AddCopy(d.path() + "new a", "a.txt");
        r.AddBytes("b.txt", "new b");
        EXPECT_EQ(TempDir::read(folder + "a.txt"), "old a");
    }
    EXPECT_EQ(namesIn(), std::vector<std::string>{"a.txt"});

    {  // the last name is too long for the disk: the rename fails after the others took place
        FolderReplacement r(folder);
        r.AddCopy(d.path() + "new a", "a.txt");
        r.AddBytes("b.txt", "new b");
        r.AddBytes(std::string(300, 'c') + ".txt", "never");
        EXPECT_THROW(r.Commit(), PlatformError);
    }
    EXPECT_EQ(namesIn(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(TempDir::read(folder + "a.txt"), "old a");

    {
        FolderReplacement r(folder);
        r.AddCopy(d.path() + "new a", "a.txt");
        r.AddCopy(d.path() + "new b", "b.txt");
        EXPECT_THROW(r.AddCopy(d.path() + "missing", "c.txt"), PlatformError);
        r.Commit();
    }
    EXPECT_EQ(namesIn(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(TempDir::read(folder + "a.txt"), "new a");
    EXPECT_EQ(TempDir::read(folder + "b.txt"), "new b");
}

// A file shared with the folder (a second name, not a copy) is staged and committed like a
// copy: nothing shows before Commit, nothing is left without it, and once committed the
// folder's file outlives its source. A symbolic link is followed, as a copy follows it.
TEST(FolderReplacement, SharedFilesArriveOnlyWithTheCommit) {
    TempDir d;
    namespace fs = std::filesystem;
    const std::string folder = d.path() + "book/";
    CreateFolder(folder);
    d.write("work/page.xhtml", "page");
    d.write("work/book.lit", "book");
    fs::create_symlink(d.path() + "work/page.xhtml", d.path() + "work/alias.xhtml");
    {
        FolderReplacement r(folder);
        r.AddShared(d.path() + "work/page.xhtml", "page.xhtml");
        EXPECT_FALSE(PathExists(folder + "page.xhtml"));
    }
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(TempDir::read(d.path() + "work/page.xhtml"), "page");
    {
        FolderReplacement r(folder);
        r.AddShared(d.path() + "work/page.xhtml", "page.xhtml");
        r.AddShared(d.path() + "work/alias.xhtml", "alias.xhtml");
        r.AddShared(d.path() + "work/book.lit", "book.lit", "The ebook");
        EXPECT_THROW(r.AddShared(d.path() + "work/missing.css", "missing.css"), PlatformError);
        r.Commit();
    }
    fs::remove_all(d.path() + "work");
    EXPECT_EQ(TempDir::read(folder + "page.xhtml"), "page");
    EXPECT_EQ(TempDir::read(folder + "book.lit"), "book");
    EXPECT_EQ(TempDir::read(folder + "alias.xhtml"), "page");
    EXPECT_FALSE(fs::is_symlink(folder + "alias.xhtml"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

// Containment by where a file really lies, its links followed, compared by whole
// folder names.
TEST(FileLayer, LiesInsideFolderFollowsLinksAndComparesWholeNames) {
    TempDir d;
    CreateFolder(d.path() + "book");
    CreateFolder(d.path() + "book-private");
    d.write("book/page.xhtml", "p");
    d.write("book-private/secret.css", "s");
    namespace fs = std::filesystem;
    fs::create_symlink(d.path() + "book/page.xhtml", d.path() + "book/alias.xhtml");
    fs::create_symlink(d.path() + "book-private/secret.css", d.path() + "book/secret.css");
    fs::create_symlink("../book-private/secret.css", d.path() + "book/relative.css");
    const struct {
        const char* name;
        bool inside;
    } cases[] = {{"page.xhtml", true}, {"alias.xhtml", true}, {"secret.css", false}, {"relative.css", false},
                 {"missing.css", false}, {".", false}};
    for (const auto& c : cases)
        EXPECT_EQ(LiesInsideFolder(d.path() + "book/" + c.name, d.path() + "book/"), c.inside) << c.name;
    EXPECT_FALSE(LiesInsideFolder(d.path() + "book-private/secret.css", d.path() + "book"));
    EXPECT_EQ(RealPath(d.path() + "book/secret.css"), RealPath(d.path() + "book-private/secret.css"));
}

// The folder resolved once must answer every name as the full resolution does: plain
// names, nested folders, links inside and out (of files and of folders on the way),
// steps that climb, a link loop, a name beyond Latin-1, the folder reached through a link.
TEST(FileLayer, FolderBoundsAnswerAsTheFullResolution) {
    TempDir d;
    namespace fs = std::filesystem;
    CreateFolder(d.path() + "book/images");
    CreateFolder(d.path() + "book-private");
    d.write("book/page.xhtml", "p");
    d.write("book/images/map.png", "m");
    d.write("book-private/secret.css", "s");
    d.write("book/\xC5\x82.css", "l");
    fs::create_symlink(d.path() + "book/page.xhtml", d.path() + "book/alias.xhtml");
    fs::create_symlink(d.path() + "book-private/secret.css", d.path() + "book/secret.css");
    fs::create_symlink("../book-private/secret.css", d.path() + "book/relative.css");
    fs::create_symlink("../book-private", d.path() + "book/outside");
    fs::create_symlink("images", d.path() + "book/pictures");
    fs::create_symlink("../page.xhtml", d.path() + "book/images/up.xhtml");
    fs::create_symlink("loop.css", d.path() + "book/loop.css");
    fs::create_symlink(d.path() + "book", d.path() + "shelf");
    const struct {
        const char* name;
        bool inside;
    } cases[] = {{"page.xhtml", true},
                 {"images/map.png", true},
                 {"images", true},
                 {"&#322;.css", true},
                 {"alias.xhtml", true},
                 {"pictures/map.png", true},
                 {"images/up.xhtml", true},
                 {"./page.xhtml", true},
                 {"images//map.png", true},
                 {"images/../page.xhtml", true},
                 {"secret.css", false},
                 {"relative.css", false},
                 {"outside/secret.css", false},
                 {"images/../../book-private/secret.css", false},
                 {"loop.css", false},
                 {"missing.css", false},
                 {"images/missing.png", false},
                 {"missing/../page.xhtml", false},
                 {"page.xhtml/x", false},
                 {".", false},
                 {"..", false},
                 {"", false}};
    for (const char* folder : {"book/", "shelf/"}) {
        const FolderBounds bounds(d.path() + folder);
        for (const auto& c : cases) {
            EXPECT_EQ(bounds.Holds(c.name), c.inside) << folder << c.name;
            EXPECT_EQ(bounds.Holds(c.name), LiesInsideFolder(d.path() + folder + c.name, d.path() + folder))
                << folder << c.name;
        }
    }
    EXPECT_FALSE(FolderBounds(d.path() + "missing/").Holds("page.xhtml"));
}

TEST(Identifiers, SourceDateEpochFixesTheDateInUtc) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    const Case cases[] = {{"1700000000", 1700000000}, {"0", 0},          {"253402300799", 253402300799},
                          {"253402300800", {}},       {"", {}},          {"-1", {}},
                          {"17e8", {}},               {" 1700000000", {}}, {"99999999999999999999999", {}}};
    for (const Case& c : cases) EXPECT_EQ(ParseSourceDateEpoch(c.text), c.seconds) << c.text;

    // 2023-12-31 23:30 UTC is already 2024 east of Greenwich: the date stays UTC's.
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone ? zone : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    ::setenv(kSourceDateEpochName, "1704065400", 1);
    EXPECT_EQ(TodayText(), "2023-12-31");
    EXPECT_EQ(CurrentYearText(), "2023");
    EXPECT_EQ(StampSeconds(), 1704065400);
    ::setenv(kSourceDateEpochName, "yesterday", 1);
    EXPECT_NE(SourceDateEpochProblem().find("SOURCE_DATE_EPOCH \"yesterday\" is not"), std::string::npos);
    EXPECT_FALSE(SourceDateEpoch());
    ::unsetenv(kSourceDateEpochName);
    EXPECT_EQ(SourceDateEpochProblem(), "");
    if (zone) ::setenv("TZ", savedZone.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

// Work begun beside the compiler is given up through its own flag: StopIfRequested stops
// the thread that took the flag, once it is set, and no other thread.
TEST(StopRequest, GivingUpStopsOnlyTheThreadThatTookTheFlag) {
    std::atomic<bool> givenUp{false};
    std::atomic<bool> flagTaken{false};
    std::promise<void> checkNow;
    std::future<void> checked = std::async(std::launch::async, [&] {
        const GiveUpOnThisThread onGivingUp(givenUp);
        StopIfRequested();  // not yet given up
        flagTaken = true;
        checkNow.get_future().wait();
        StopIfRequested();
    });
    while (!flagTaken) std::this_thread::yield();
    givenUp = true;
    EXPECT_NO_THROW(StopIfRequested());  // this thread never took the flag
    checkNow.set_value();
    EXPECT_THROW(checked.get(), RunStopped);
    // Once the object is gone the thread's checks are its own again.
    {
        const GiveUpOnThisThread onGivingUp(givenUp);
        EXPECT_THROW(StopIfRequested(), RunStopped);
    }
    EXPECT_NO_THROW(StopIfRequested());
}
