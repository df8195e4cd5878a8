#pragma once
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/TableOfContents.h"
#include "package/Assembly.h"
#include "platform/FileSystem.h"
#include "publish/Publication.h"
#include "support/TempDir.h"
#include "text/StringList.h"

namespace quillory::test {

namespace fs = std::filesystem;

inline std::string Fixtures() { return std::string(QUILLORY_FIXTURES_DIR) + "/"; }

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

inline StringList FilesIn(const std::string& folder) {
    StringList names;
    for (const std::string& n : ListFiles(folder)) names.Add(n);
    names.Sort();
    return names;
}

// A wizard's surroundings in temporary folders: the program folder with its work folder,
// the documents folder (named "Documents", as on most desktops), the record and the globals, and hooks that count their calls.
struct PublishSetup {
    TempDir program, documents;
    Globals globals;
    PublicationRecord info;
    PublishOptions options;
    int messages = 0, repaints = 0;

    PublishSetup() {
        globals.ProgramFolder = program.path();
        globals.WorkFolder = program.path() + kWorkFolderName + "/";
        CreateFolder(globals.WorkFolder);
        globals.DocumentsFolder = documents.path() + "Documents/";
        CreateFolder(globals.DocumentsFolder);
        options.ProcessMessages = [this] { ++messages; };
        options.Repaint = [this] { ++repaints; };
    }

    std::string Work() const { return globals.WorkFolder; }
    std::string BookFolder() const { return globals.DocumentsFolder + info.BaseName + "/"; }
    std::string LogPath() const { return globals.ProgramFolder + kCompilerLogName; }

    // The real compiler, copied into the program folder.
    void InstallCompiler() const {
        fs::copy_file(KESTRUNE_PATH, program.path() + kCompilerFileName, fs::copy_options::overwrite_existing);
    }

    // A shell script in the compiler's place, for the paths where the wizard, not the
    // compiler, is under test. "$1" is the package path.
    void InstallStandIn(const std::string& body) const {
        const std::string path = program.write(kCompilerFileName, "#!/bin/sh\nlog=\"$(dirname \"$0\")/Kestrune.log\"\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }
    // One that reports success and leaves a book-shaped file.
    void InstallSucceedingStandIn() const {
        InstallStandIn("printf '[ERROR_NONE]\\n\\nSummary: made by a stand-in.\\n' > \"$log\"\n"
                       "printf 'ITOLITLS stand-in' > \"${1%.opf}.lit\"");
    }

    // The hand-written package of the compiler's tests, placed in the work folder as the
    // assembly run would leave it.
    void PutTinyPackage() {
        for (const auto& entry : fs::directory_iterator(Fixtures() + "kestrune/tiny"))
            fs::copy_file(entry.path(), fs::path(Work()) / entry.path().filename());
        info.BaseName = "Tiny Book";
        info.LitFileName = "Tiny Book.lit";
        info.PackageFileName = "Tiny Book.opf";
        info.Title = "Stormy Nights & Days";
        info.ManifestFiles = {"b.xhtml", "chapter one.htm.xhtml", "style.css"};
        options.SourceNew = false;
    }
};

// Runs a calibre tool; answers its exit code and output.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

inline ToolRun RunTool(const std::string& command) {
    ToolRun run;
    FILE* p = ::popen(("QT_QPA_PLATFORM=offscreen " + command + " 2>&1").c_str(), "r");
    if (!p) return run;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
    const int status = ::pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string Shell(const std::string& path) { return "'" + path + "'"; }

// The fixture book as the pages leave it: a personalised new e-book with the built-in
// Ex Libris picture shown, a desktop cover and a generated table of contents.
inline void PrepareFixtureBook(PublishSetup& s, AssemblyInput& input) {
    s.globals.SourceFolder = Fixtures() + "book/";
    s.globals.ExLibrisName = "Ren\xE9" "e Dubois";
    s.globals.ExLibrisDate = "2024";
    s.globals.PersonalizeEbook = true;
    s.globals.ExLibrisImageShown = true;
    s.globals.ExLibrisImageSource.clear();
    CopyFileReplacing(s.globals.SourceFolder + "ferry.jpg", s.Work() + "Cover Image Desktop.jpg");

    PublicationRecord& info = s.info;
    info.AuthorFirstName = "Ren\xE9" "e";
    info.AuthorLastName = "Dubois";
    info.Title = "Tom & Jerry&#8217;s Crossing";
    info.BaseName = "Crossing";
    info.PackageFileName = "Crossing.opf";
    info.LitFileName = "Crossing.lit";
    info.DocType = "Manuscript.Novel";
    info.IdentifierScheme = "Quillory";
    info.IdentifierValue = "123456789012345678901234";
    info.Language = "en-us";
    info.Subjects = {"Fiction", "Travel"};
    info.Description = "A short crossing.";
    info.Coverage = "Brittany, 1950";

    input.DocumentList = {"chapter1.htm", "chapter2.html", "epilogue.txt", "afterword.xhtml"};
    input.CreateToc = true;
    input.ExLibrisImageJpeg = TempDir::read(s.globals.SourceFolder + "ferry.jpg");
    ASSERT_TRUE(BuildTocEntries(info, input.DocumentList, s.globals.SourceFolder));
    info.TocTitles.SetValue("chapter1.htm", "The Crossing");
    info.TocTitles.SetValue("chapter2.html", "Night & Morning");
    info.TocTitles.SetValue("epilogue.txt", "Epilogue");
    info.TocTitles.SetValue("afterword.xhtml", "Afterword");
    s.options.SourceNew = true;
}

}  // namespace quillory::test
