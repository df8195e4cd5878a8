// The publication run on hand-written packages: outcome texts, the book folder, logs
// that do not belong to this run, and files that cannot be written.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <signal.h>

#include "PublishSupport.h"
#include "frontmatter/ExLibrisPage.h"
#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "publish/BookCounts.h"
#include "publish/CompilerLog.h"
#include "frontmatter/CoverImages.h"
#include "publish/Publication.h"
#include "publish/PublicationSteps.h"
#include "support/FileSizeLimit.h"
#include "text/Encodings.h"

namespace quillory::test {
namespace {

const char* const kCompletedText =
    "The ebook was successfully published. It can be found in the \"Documents/Tiny Book\" folder.";

void ExpectFailedPage(const PublishOutcome& o) {
    EXPECT_FALSE(o.Completed);
    EXPECT_EQ(o.PageTitle, "Publication Failed");
    EXPECT_EQ(o.Picture, FinishedPicture::PublicationFailed);
    EXPECT_EQ(o.FinishedAction, "View error log");
    EXPECT_FALSE(o.ShowReaderImage);
}

// Copied, or (a work folder that goes with the run) the same files under second names:
// the book folder holds the same.
TEST(Publish, CompiledBookAndSourcesLandInTheBookFolder) {
    for (const bool workFolderIsTemporary : {false, true}) {
        SCOPED_TRACE(workFolderIsTemporary ? "temporary work folder" : "work folder kept");
        PublishSetup s;
        s.options.WorkFolderIsTemporary = workFolderIsTemporary;
        s.InstallCompiler();
        s.PutTinyPackage();
        // A file named X.LIT in the work folder is never saved; a book folder from an
        // earlier publication keeps its other files and gets the new book.
        WriteText(s.Work() + "Stale.LIT", "old");
        CreateFolder(s.BookFolder());
        WriteText(s.BookFolder() + "Tiny Book.lit", "an earlier book");
        WriteText(s.BookFolder() + "b.xhtml", "an earlier page");
        WriteText(s.BookFolder() + "notes of my own.txt", "kept");

        const PublishOutcome o = Publish(s.info, s.globals, s.options);

        ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
        EXPECT_EQ(o.PageTitle, "Publication Completed");
        EXPECT_EQ(o.Picture, FinishedPicture::PublishedRead);
        EXPECT_EQ(o.FinishedText, kCompletedText);
        EXPECT_EQ(o.FinishedAction, "Read \"Stormy Nights & Days\"");
        EXPECT_TRUE(o.ShowReaderImage);
        EXPECT_EQ(o.BookFolder, s.globals.DocumentsFolder + "Tiny Book");
        EXPECT_EQ(o.SavedBook, s.globals.DocumentsFolder + "Tiny Book/Tiny Book.lit");
        EXPECT_EQ(FirstLine(o.LogText), "[ERROR_NONE]");
        EXPECT_EQ(o.LogText, TempDir::read(s.LogPath()));

        EXPECT_EQ(FilesIn(s.BookFolder()),
                  (StringList{"b.xhtml", "chapter one.htm.xhtml", "Cover Image Desktop.jpg", "Ex Libris.xhtml",
                              "notes of my own.txt", "style.css", "Tiny Book.lit", "Tiny Book.opf", "toc.xhtml"}));
        EXPECT_EQ(TempDir::read(o.SavedBook), TempDir::read(s.Work() + "Tiny Book.lit"));
        EXPECT_EQ(TempDir::read(o.SavedBook).substr(0, 8), "ITOLITLS");
        EXPECT_EQ(TempDir::read(s.BookFolder() + "b.xhtml"), TempDir::read(s.Work() + "b.xhtml"));
        EXPECT_EQ(fs::hard_link_count(ToNativePath(o.SavedBook)), workFolderIsTemporary ? 2u : 1u);

        // The window was let to process messages between the stages and to repaint while
        // the compiler worked.
        EXPECT_GE(s.messages, 4);
        EXPECT_GE(s.repaints, 1);
    }
}

// A failed compilation saves nothing: the book folder keeps the earlier book exactly.
TEST(Publish, FailedCompilationLeavesTheEarlierBookAsItWas) {
    PublishSetup s;
    s.InstallCompiler();
    s.PutTinyPackage();
    CreateFolder(s.BookFolder());
    WriteText(s.BookFolder() + "Tiny Book.opf", "the earlier package");
    WriteText(s.BookFolder() + "Tiny Book.lit", "the earlier book");
    std::string package = TempDir::read(s.Work() + "Tiny Book.opf");
    package.replace(package.find("idref=\"document_2\""), 18, "idref=\"document_9\"");
    WriteText(s.Work() + "Tiny Book.opf", package);
    s.options.SaveEpub = true;  // no copy of a book the compiler refused

    const PublishOutcome o = Publish(s.info, s.globals, s.options);

    ExpectFailedPage(o);
    EXPECT_EQ(o.FinishedText,
              "A problem occurred during ebook publication. Please review the error log and correct any problems "
              "in the source documents.");
    EXPECT_EQ(FirstLine(o.LogText), "[ERROR_PACKAGE]");
    EXPECT_NE(o.LogText.find("ERROR: Tiny Book.opf, line 36: The spine names \"document_9\""), std::string::npos)
        << o.LogText;
    EXPECT_EQ(FilesIn(s.BookFolder()), (StringList{"Tiny Book.lit", "Tiny Book.opf"}));
    EXPECT_FALSE(o.EpubSaved);
    EXPECT_EQ(TempDir::read(s.BookFolder() + "Tiny Book.opf"), "the earlier package");
    EXPECT_EQ(TempDir::read(s.BookFolder() + "Tiny Book.lit"), "the earlier book");
}

// What the compiler left behind, and whether the wizard must explain it itself.
struct LogCase {
    const char* name;
    const char* compiler;  // stand-in body; nullptr: no compiler in the program folder
    const char* firstLine; // of the log after the run
    const char* error;     // part of its first "ERROR: " entry
};

TEST(Publish, OnlyALogWrittenByThisRunCounts) {
    const LogCase cases[] = {
        {"no compiler", nullptr, "[ERROR_NOT_STARTED]", "the package compiler could not be started"},
        {"compiler writes no log", "exit 0", "[ERROR_NO_LOG]",
         "the package compiler ended (exit code 0) without writing its log"},
        {"compiler crashes", "kill -SEGV $$", "[ERROR_NO_LOG]", "the package compiler ended (the compiler crashed)"},
        {"empty log", ": > \"$log\"", "[ERROR_NO_LOG]", "without writing its log"},
        {"success with a trailing blank", "printf '[ERROR_NONE] \\n' > \"$log\"; printf ITOLITLS > \"${1%.opf}.lit\"",
         "[ERROR_NONE] ", nullptr},
        {"success in small letters", "printf '[error_none]\\n' > \"$log\"; printf ITOLITLS > \"${1%.opf}.lit\"",
         "[error_none]", nullptr},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        PublishSetup s;
        s.PutTinyPackage();
        if (c.compiler) s.InstallStandIn(c.compiler);
        // An earlier run's log and book: neither may pass for this run's.
        WriteText(s.LogPath(), "[ERROR_NONE]\r\n\r\nan earlier run\r\n");
        fs::last_write_time(s.LogPath(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        WriteText(s.Work() + "Tiny Book.lit", "ITOLITLS earlier");

        const PublishOutcome o = Publish(s.info, s.globals, s.options);

        ExpectFailedPage(o);
        EXPECT_EQ(o.FinishedText,
                  "A problem occurred during ebook publication. Please review the error log and correct any "
                  "problems in the source documents.");
        const std::string log = TempDir::read(s.LogPath());
        EXPECT_EQ(FirstLine(log), c.firstLine);
        EXPECT_EQ(o.LogText, log);
        EXPECT_EQ(log.find("an earlier run"), std::string::npos);
        if (c.error) {
            // The log viewer finds the explanation as the first error entry.
            const std::size_t at = log.find("ERROR: ");
            ASSERT_NE(at, std::string::npos) << log;
            EXPECT_NE(log.find(c.error, at), std::string::npos) << log;
        }
        // Nothing saved, no book folder made.
        EXPECT_FALSE(DirectoryExists(s.BookFolder()));
    }
}

TEST(Publish, BookThatNeverArrivesFailsAfterTheWaitLimit) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallStandIn("printf '[ERROR_NONE]\\n' > \"$log\"");
    s.options.BookWaitMilliseconds = 1000;
    const PublishOutcome o = Publish(s.info, s.globals, s.options);
    ExpectFailedPage(o);
    const std::string problem = "The compiler reported success, but the ebook \"Tiny Book.lit\" did not appear within 1 second.";
    EXPECT_EQ(o.FinishedText, "A problem occurred during ebook publication. " + problem);
    EXPECT_FALSE(FileExists(s.BookFolder() + "Tiny Book.lit"));
    // The log viewer shows the wizard's explanation, its error first, the compiler's
    // "[ERROR_NONE]" log below it; the same text lies in the program folder.
    EXPECT_EQ(FirstLine(o.LogText), "[ERROR_PUBLICATION]");
    EXPECT_EQ(o.LogText.find("\n\nERROR: " + problem + "\n\n"), FirstLine(o.LogText).size()) << o.LogText;
    EXPECT_NE(o.LogText.find("\n[ERROR_NONE]\n"), std::string::npos) << o.LogText;
    EXPECT_EQ(TempDir::read(s.LogPath()), o.LogText);

    // Limits below a second are told in milliseconds.
    s.options.BookWaitMilliseconds = 300;
    EXPECT_NE(Publish(s.info, s.globals, s.options).FinishedText.find("did not appear within 300 milliseconds."),
              std::string::npos);
}

TEST(Publish, ABookFolderThatCannotBeWrittenAfterACleanCompileShowsTheExplanationInTheLog) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallSucceedingStandIn();
    WriteText(s.globals.DocumentsFolder + "Tiny Book", "a file in the way");
    const PublishOutcome o = Publish(s.info, s.globals, s.options);
    ExpectFailedPage(o);
    EXPECT_EQ(FirstLine(TempDir::read(s.LogPath())), "[ERROR_PUBLICATION]");
    EXPECT_NE(o.LogText.find("ERROR: The folder \"" + s.globals.DocumentsFolder + "Tiny Book\" could not be created."),
              std::string::npos)
        << o.LogText;
}

// A book name that leads out of the work and documents folders: the compiler never
// runs and nothing is written outside the wizard's own log.
TEST(Publish, ABookNameThatLeavesTheFoldersIsRefusedBeforeTheCompilerRuns) {
    for (const std::string name : {"../evil", "..", "a/b"}) {
        SCOPED_TRACE(name);
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallStandIn("touch \"$(dirname \"$0\")/compiler-ran\"\nprintf '[ERROR_NONE]\\n' > \"$log\"");
        s.info.BaseName = name;
        s.info.PackageFileName = name + ".opf";
        s.info.LitFileName = name + ".lit";
        const PublishOutcome o = Publish(s.info, s.globals, s.options);
        ExpectFailedPage(o);
        EXPECT_EQ(o.FinishedText, "A problem occurred during ebook publication. The ebook file name \"" + name +
                                      "\" is not a plain file name, so the ebook was not compiled and nothing "
                                      "was saved.");
        EXPECT_FALSE(FileExists(s.program.path() + "compiler-ran"));
        EXPECT_EQ(FirstLine(TempDir::read(s.LogPath())), "[ERROR_BOOK_NAME]");
        EXPECT_EQ(FilesIn(s.program.path()), (StringList{kCompilerFileName, kCompilerLogName}));
        // Nothing beside the documents folder ("../evil" would land there) and nothing in it.
        EXPECT_TRUE(FilesIn(s.documents.path()).Empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(s.documents.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(s.globals.DocumentsFolder), fs::directory_iterator()), 0);
    }
}

// The head of a log of many megabytes: cut at a character's start, with a notice.
TEST(Publish, OnlyTheHeadOfAHugeLogIsRead) {
    TempDir d;
    std::string log = "[ERROR_PACKAGE]\n\n";
    while (log.size() < kLogShownBytes - 1) log += "WARNING: cafe ";
    log.resize(kLogShownBytes - 1);  // the next character straddles the cut
    log += "\xC3\xA9 and much more";
    log += std::string(3 << 20, 'x');
    const std::string path = d.write("Kestrune.log", log);
    const std::string head = ReadLogHead(path);
    EXPECT_LT(head.size(), kLogShownBytes + 400);
    EXPECT_TRUE(IsValidUtf8(head));
    EXPECT_EQ(head.find('x'), std::string::npos);
    EXPECT_NE(head.find("The log is longer than 1 MB; only its beginning is shown here. The whole log is \"" + path + "\"."),
              std::string::npos);
    const std::string small = d.write("small.log", "[ERROR_NONE]\n");
    EXPECT_EQ(ReadLogHead(small), "[ERROR_NONE]\n");
}

struct FolderCase {
    const char* name;
    std::function<void(PublishSetup&)> spoil;
    std::string (*expected)(const PublishSetup&);
};

TEST(Publish, FolderOrFileThatCannotBeWrittenFailsThePublication) {
    const FolderCase cases[] = {
        {"book folder cannot be made",
         [](PublishSetup& s) { WriteText(s.globals.DocumentsFolder + "Tiny Book", "a file in the way"); },
         [](const PublishSetup& s) {
             return "A problem occurred during ebook publication. The folder \"" + s.globals.DocumentsFolder +
                    "Tiny Book\" could not be created.";
         }},
        {"a source cannot be copied",
         [](PublishSetup& s) { CreateFolder(s.BookFolder() + "style.css"); },
         [](const PublishSetup& s) {
             return "A problem occurred during ebook publication. The file \"style.css\" could not be copied to the "
                    "folder \"" + s.globals.DocumentsFolder + "Tiny Book\".";
         }},
        {"two sources cannot be copied",
         [](PublishSetup& s) {
             CreateFolder(s.BookFolder() + "style.css");
             CreateFolder(s.BookFolder() + "toc.xhtml");
         },
         [](const PublishSetup& s) {
             return "A problem occurred during ebook publication. The file \"style.css\" could not be copied to the "
                    "folder \"" + s.globals.DocumentsFolder + "Tiny Book\". 1 other file could not be written either.";
         }},
        {"the book cannot be copied",
         [](PublishSetup& s) { CreateFolder(s.BookFolder() + "Tiny Book.lit/inside"); },
         [](const PublishSetup& s) {
             return "A problem occurred during ebook publication. The ebook \"Tiny Book.lit\" could not be copied to "
                    "the folder \"" + s.globals.DocumentsFolder + "Tiny Book\".";
         }},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        c.spoil(s);
        const PublishOutcome o = Publish(s.info, s.globals, s.options);
        ExpectFailedPage(o);
        EXPECT_EQ(o.FinishedText, c.expected(s));
        // All or nothing: not one file of the new book is saved.
        EXPECT_FALSE(FileExists(o.SavedBook));
        EXPECT_TRUE(FilesIn(s.BookFolder()).Empty()) << FilesIn(s.BookFolder()).Text();
    }
}

// The book folder may be the author's own folder. A copy that fails half-way (the file
// size limit stands in for a full disk) fails the publication and leaves the file it
// would have replaced as it was, and every other file of the earlier book too: the new
// book's files are all staged before any takes the place of an earlier one.
TEST(Publish, AFailedCopyKeepsTheFileItWouldReplace) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallSucceedingStandIn();
    s.options.SaveEpub = true;
    const std::string chapter = "chapter one.htm.xhtml";
    WriteText(s.Work() + chapter, std::string(300000, 'n'));
    CreateFolder(s.BookFolder());
    const std::string old(200026, 'o');
    WriteText(s.BookFolder() + chapter, old);
    const std::map<std::string, std::string> earlier = {
        {"Tiny Book.lit", "the earlier book"}, {"Tiny Book.opf", "the earlier package"},
        {"Tiny Book.epub", "the earlier copy"}, {"b.xhtml", "the earlier page"}};
    for (const auto& [name, text] : earlier) WriteText(s.BookFolder() + name, text);

    const PublishOutcome o = [&] {
        const FileSizeLimit limit(196608);
        EXPECT_TRUE(limit.active());
        return Publish(s.info, s.globals, s.options);
    }();

    ExpectFailedPage(o);
    EXPECT_EQ(o.FinishedText, "A problem occurred during ebook publication. The file \"" + chapter +
                                  "\" could not be copied to the folder \"" + s.globals.DocumentsFolder + "Tiny Book\".");
    EXPECT_EQ(TempDir::read(s.BookFolder() + chapter), old);
    for (const auto& [name, text] : earlier) EXPECT_EQ(TempDir::read(s.BookFolder() + name), text) << name;
    EXPECT_EQ(FilesIn(s.BookFolder()).Count(), earlier.size() + 1);
    for (const auto& entry : fs::directory_iterator(s.BookFolder()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a part-copy was left: " << entry.path();
}

// The book folder may be the very folder the documents lie in. A file there that the
// new book would replace must be one of an earlier book published there (its package
// file, written by the wizard, names it) or already hold the same bytes; anything else
// is the author's own, and the publication stops and names it, saving nothing.
TEST(Publish, TheAuthorsOwnFilesBesideTheDocumentsAreNeverReplaced) {
    struct Case {
        const char* what;
        std::function<void(PublishSetup&)> prepare;
        const char* refused;  // the file named, or nullptr: published
    };
    const Case cases[] = {
        {"the author's own table of contents",
         [](PublishSetup& s) { WriteText(s.BookFolder() + "toc.xhtml", "the author's contents"); }, "toc.xhtml"},
        {"the author's own Ex Libris page",
         [](PublishSetup& s) { WriteText(s.BookFolder() + "Ex Libris.xhtml", "the author's bookplate"); },
         "Ex Libris.xhtml"},
        {"a package file the wizard did not write",
         [](PublishSetup& s) {
             WriteText(s.BookFolder() + "Tiny Book.opf", "<package><manifest>\r\n<item id=\"t\" href=\"toc.xhtml\" />");
             WriteText(s.BookFolder() + "toc.xhtml", "the author's contents");
         },
         "Tiny Book.opf"},
        {"files of a book published there before",
         [](PublishSetup& s) {
             fs::copy_file(s.Work() + "Tiny Book.opf", s.BookFolder() + "Tiny Book.opf");
             WriteText(s.BookFolder() + "toc.xhtml", "the earlier contents");
             WriteText(s.BookFolder() + "Ex Libris.xhtml", "the earlier bookplate");
         },
         nullptr},
        {"a file that holds what the new one holds",
         [](PublishSetup& s) { fs::copy_file(s.Work() + "toc.xhtml", s.BookFolder() + "toc.xhtml"); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        CreateFolder(s.BookFolder());
        s.globals.SourceFolder = s.BookFolder();
        s.options.SourceNew = true;
        WriteText(s.BookFolder() + "notes.htm", "the author's document");
        c.prepare(s);
        std::map<std::string, std::string> before;
        for (const std::string& name : FilesIn(s.BookFolder())) before[name] = TempDir::read(s.BookFolder() + name);

        const PublishOutcome o = Publish(s.info, s.globals, s.options);

        if (c.refused) {
            ExpectFailedPage(o);
            EXPECT_NE(o.FinishedText.find("The file \"" + std::string(c.refused) + "\" in the folder"), std::string::npos)
                << o.FinishedText;
            std::map<std::string, std::string> after;
            for (const std::string& name : FilesIn(s.BookFolder())) after[name] = TempDir::read(s.BookFolder() + name);
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(o.Completed) << o.FinishedText;
            EXPECT_EQ(TempDir::read(s.BookFolder() + "toc.xhtml"), TempDir::read(s.Work() + "toc.xhtml"));
            EXPECT_EQ(TempDir::read(s.BookFolder() + "notes.htm"), "the author's document");
        }
    }
}

// A stop requested after the compiler (Ctrl-C on the command line) ends the run before
// anything is saved: the earlier book stays, and nothing half-copied is left beside it.
TEST(Publish, AStopAfterTheCompilerSavesNothing) {
    for (const bool workFolderIsTemporary : {false, true}) {
        SCOPED_TRACE(workFolderIsTemporary ? "temporary work folder" : "work folder kept");
        PublishSetup s;
        s.options.WorkFolderIsTemporary = workFolderIsTemporary;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        CreateFolder(s.BookFolder());
        WriteText(s.BookFolder() + "Tiny Book.lit", "the earlier book");
        s.options.ProcessMessages = [&s] {
            if (++s.messages == 2) RequestStop(2);  // the first call comes before the compiler
        };
        EXPECT_THROW(Publish(s.info, s.globals, s.options), RunStopped);
        ClearStopRequest();
        EXPECT_EQ(TempDir::read(s.BookFolder() + "Tiny Book.lit"), "the earlier book");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(s.BookFolder())) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"Tiny Book.lit"});
    }
}

// The run tells its steps in order; once the book is saved a stop asked for no longer
// applies (the window disables Cancel then, but the answer to its question may come late):
// the run ends as published.
TEST(Publish, StepsInOrderAndAStopAfterSavingNoLongerApplies) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallCompiler();
    s.options.SaveEpub = true;
    std::vector<std::string> steps;
    s.options.Step = [&steps](const RunStep& step) {
        steps.push_back(step.Text + (step.BookSaved ? " (saved)" : ""));
        if (step.BookSaved) RequestStop(2);
    };
    const PublishOutcome outcome = Publish(s.info, s.globals, s.options);
    ClearStopRequest();
    EXPECT_EQ(steps, (std::vector<std::string>{kCompilingStep, kEpubStep, kSavingStep,
                                               std::string(kProofStep) + " (saved)"}));
    EXPECT_TRUE(outcome.Completed) << outcome.FinishedText;
    EXPECT_TRUE(outcome.EpubSaved) << outcome.EpubProblem;
    EXPECT_FALSE(outcome.WordProof.empty());
}

// A stop while the book is read back for the proof, as the EPUB copy is finished, ends
// the run before anything is saved.
TEST(Publish, AStopWhileTheBookIsReadBackSavesNothing) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallCompiler();
    s.options.SaveEpub = true;
    s.options.Step = [](const RunStep& step) {
        if (step.Text == kEpubStep) RequestStop(2);
    };
    EXPECT_THROW(Publish(s.info, s.globals, s.options), RunStopped);
    ClearStopRequest();
    EXPECT_FALSE(DirectoryExists(s.BookFolder()));
}

// A stop while the compiler works ends the compiler with the run, and nothing is saved.
TEST(Publish, AStopWhileTheCompilerWorksEndsIt) {
    PublishSetup s;
    s.PutTinyPackage();
    // A compiler that would work for a minute, and says who it is.
    s.InstallStandIn("echo $$ > \"$(dirname \"$0\")/compiler.pid\"\nexec sleep 60");
    s.options.SaveEpub = true;  // the copy begun beside the compiler stops with the run
    s.options.Repaint = [&s] {
        if (++s.repaints == 3) RequestStop(2);
    };
    EXPECT_THROW(Publish(s.info, s.globals, s.options), RunStopped);
    ClearStopRequest();
    const std::string pid = TempDir::read(s.globals.ProgramFolder + "compiler.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the compiler still runs";
    EXPECT_FALSE(DirectoryExists(s.BookFolder()));
}

// After a stop the work folder holds again what it held before the run: for a new e-book
// the pictures chosen on the Images page (as they were), for an imported package the
// package's files; whatever the run added goes, folders too.
TEST(WorkFolderBeforeRun, RestoresWhatTheFolderHeldBeforeTheRun) {
    for (const bool sourceNew : {true, false}) {
        SCOPED_TRACE(sourceNew ? "new e-book" : "imported package");
        PublishSetup s;
        const std::string work = s.Work();
        WriteText(work + kDesktopCoverPicture.FileName, "the chosen cover");
        WriteText(work + "a.htm.xhtml", "a page from before");
        const WorkFolderBeforeRun before(s.globals, sourceNew);
        // What a run leaves behind (a new e-book's run writes the pictures it finds missing,
        // or the Ex Libris picture again; a package's run changes none of its files).
        if (sourceNew) WriteText(work + kDesktopCoverPicture.FileName, "made again");
        WriteText(work + kPocketPCCoverPicture.FileName, "made by the run");
        WriteText(work + "Tiny Book.opf", "package");
        CreateFolder(work + "images/deep/");
        WriteText(work + "images/deep/map.png", "picture");
        before.Restore();
        EXPECT_EQ(TempDir::read(work + kDesktopCoverPicture.FileName), "the chosen cover");
        const StringList kept = sourceNew ? StringList{kDesktopCoverPicture.FileName}
                                          : StringList{"a.htm.xhtml", kDesktopCoverPicture.FileName};
        EXPECT_EQ(FilesIn(work), kept);
        EXPECT_FALSE(DirectoryExists(work + "images"));
    }
}

// The EPUB copy comes second: when it cannot be written (a folder of the user's in its
// way) the .lit book is still the publication, and the Finished text says why there is
// no copy.
TEST(Publish, AFailedEpubCopyLeavesThePublicationCompleted) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallSucceedingStandIn();
    s.options.SaveEpub = true;
    const std::string epub = s.BookFolder() + "Tiny Book.epub";
    ASSERT_TRUE(CreateFolder(epub));
    WriteText(epub + "/notes.txt", "the user's");

    const PublishOutcome o = Publish(s.info, s.globals, s.options);

    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    EXPECT_EQ(o.PageTitle, "Publication Completed");
    EXPECT_EQ(o.FinishedAction, "Read \"Stormy Nights & Days\"");
    EXPECT_EQ(TempDir::read(o.SavedBook), "ITOLITLS stand-in");
    EXPECT_EQ(FirstLine(o.LogText), "[ERROR_NONE]");
    EXPECT_EQ(o.SavedEpub, epub);
    EXPECT_FALSE(o.EpubSaved);
    // The reason names the copy that could not be written.
    EXPECT_NE(o.EpubProblem.find(epub), std::string::npos) << o.EpubProblem;
    EXPECT_EQ(o.FinishedText, std::string(kCompletedText) + " " + kEpubFailedText + " " + o.EpubProblem);
    EXPECT_EQ(TempDir::read(epub + "/notes.txt"), "the user's");
    // Nothing half-written is left beside the book.
    EXPECT_EQ(FilesIn(s.BookFolder()),
              (StringList{"b.xhtml", "chapter one.htm.xhtml", "Cover Image Desktop.jpg", "Ex Libris.xhtml", "style.css",
                          "Tiny Book.lit", "Tiny Book.opf", "toc.xhtml"}));
}

// The pictures without alternative text are told alike whether the EPUB copy noted them
// while it was made, or no copy was asked for, or the copy could not be made.
TEST(Publish, PicturesWithoutAltAreToldWithOrWithoutTheEpubCopy) {
    const struct {
        const char* what;
        bool epub;
        bool copyFails;
    } cases[] = {{"no copy", false, false}, {"a copy", true, false}, {"a copy that cannot be made", true, true}};
    for (const auto& c : cases) {
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        s.options.SaveEpub = c.epub;
        WriteText(s.Work() + "b.xhtml",
                  "<html><head><title>B</title></head><body><p><img src=\"Cover Image Desktop.jpg\"/></p></body></html>");
        if (c.copyFails) {
            // A file the manifest names and the folder does not hold: the copy cannot be made.
            std::string package = TempDir::read(s.Work() + "Tiny Book.opf");
            package.replace(package.find("</manifest>"), 0, "<item id=\"gone\" href=\"gone.css\" media-type=\"text/css\" />");
            WriteText(s.Work() + "Tiny Book.opf", package);
        }
        const PublishOutcome o = Publish(s.info, s.globals, s.options);
        ASSERT_TRUE(o.Completed) << c.what << ": " << o.FinishedText;
        EXPECT_EQ(o.EpubSaved, c.epub && !c.copyFails) << c.what << ": " << o.EpubProblem;
        EXPECT_EQ(std::vector<std::string>(o.PicturesWithoutAlt.begin(), o.PicturesWithoutAlt.end()),
                  std::vector<std::string>{"b.xhtml: Cover Image Desktop.jpg"})
            << c.what;
    }
}

TEST(Publish, NothingInTheProgramFolderIsEverDeleted) {
    PublishSetup s;
    s.PutTinyPackage();
    s.InstallSucceedingStandIn();
    // A book whose folder would be the program folder itself.
    const std::string program = s.globals.ProgramFolder.substr(0, s.globals.ProgramFolder.size() - 1);
    s.globals.DocumentsFolder = ExtractFilePath(program);
    s.info.BaseName = ExtractFileName(program);
    WriteText(s.globals.ProgramFolder + "b.xhtml", "the program's own file");
    const PublishOutcome o = Publish(s.info, s.globals, s.options);
    ExpectFailedPage(o);
    EXPECT_NE(o.FinishedText.find("is the wizard's own folder"), std::string::npos) << o.FinishedText;
    EXPECT_EQ(TempDir::read(s.globals.ProgramFolder + "b.xhtml"), "the program's own file");
    EXPECT_TRUE(FileExists(s.globals.ProgramFolder + kCompilerFileName));

    // A file name that would lead out of the documents folder saves nothing anywhere.
    for (const char* base : {"..", "../Tiny Book", ""}) {
        SCOPED_TRACE(base);
        PublishSetup t;
        t.PutTinyPackage();
        t.InstallSucceedingStandIn();
        t.info.BaseName = base;
        t.globals.DocumentsFolder = t.documents.path() + "My Documents/";
        CreateFolder(t.globals.DocumentsFolder);
        WriteText(t.documents.path() + "b.xhtml", "a neighbour's file");
        const PublishOutcome p = Publish(t.info, t.globals, t.options);
        ExpectFailedPage(p);
        EXPECT_NE(p.FinishedText.find("is not a plain file name"), std::string::npos) << p.FinishedText;
        EXPECT_EQ(TempDir::read(t.documents.path() + "b.xhtml"), "a neighbour's file");
        EXPECT_EQ(FilesIn(t.documents.path()), StringList{"b.xhtml"});
    }
}

TEST(Publish, ReaderIconOnlyWhenTheReaderIsInstalled) {
    for (bool installed : {true, false}) {
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        s.options.ReaderInstalled = installed;
        const PublishOutcome o = Publish(s.info, s.globals, s.options);
        ASSERT_TRUE(o.Completed) << o.FinishedText;
        EXPECT_EQ(o.ShowReaderImage, installed);
        EXPECT_EQ(o.FinishedText, kCompletedText);
    }
}

// The outcome names the documents folder as the desktop does, by the last part of its
// path, whatever the language or the folder in use.
TEST(Publish, FinishedTextNamesTheDocumentsFolderByItsName) {
    const struct {
        const char* folder;  // under the temporary folder
        const char* shown;
    } cases[] = {
        {"Dokumente/", "Dokumente/Tiny Book"},
        {"My Documents/", "My Documents/Tiny Book"},
        {"Documents partag\xe9s/", "Documents partag\xe9s/Tiny Book"},
        {"home/jane//", "jane/Tiny Book"},  // the home folder stands in when there is no documents folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        s.globals.DocumentsFolder = s.documents.path() + c.folder;
        ASSERT_TRUE(CreateFolder(s.globals.DocumentsFolder));
        const PublishOutcome o = Publish(s.info, s.globals, s.options);
        ASSERT_TRUE(o.Completed) << o.FinishedText;
        EXPECT_EQ(o.FinishedText, std::string("The ebook was successfully published. It can be found in the \"") +
                                      c.shown + "\" folder.");
        EXPECT_TRUE(FileExists(o.SavedBook));
    }
}

// The saved sources keep the Ex Libris picture the page shows, the built-in one too: the
// package in the book folder publishes the same book again.
TEST(Publish, TheSavedSourcesKeepTheExLibrisPicture) {
    struct {
        bool sourceNew;
        const char* imageSource;
    } cases[] = {{true, ""}, {true, "my picture.jpg"}, {false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sourceNew ? "new " : "imported ") + c.imageSource);
        PublishSetup s;
        s.PutTinyPackage();
        s.options.SourceNew = c.sourceNew;
        s.globals.PersonalizeEbook = true;
        s.globals.ExLibrisImageSource = c.imageSource;
        s.globals.ExLibrisName = "Petra Quill";
        fs::copy_file(s.Work() + "Cover Image Desktop.jpg", s.Work() + "Ex Libris Image.jpg");
        WriteExLibrisPage(s.globals);
        std::string package = TempDir::read(s.Work() + "Tiny Book.opf");
        const std::string item = "    <item id=\"Ex Libris Image\" href=\"Ex Libris Image.jpg\" media-type=\"image/jpeg\" />\r\n";
        package.insert(package.find("    <item id=\"document_2\""), item);
        WriteText(s.Work() + "Tiny Book.opf", package);
        s.InstallSucceedingStandIn();

        const PublishOutcome o = Publish(s.info, s.globals, s.options);

        ASSERT_TRUE(o.Completed) << o.FinishedText;
        EXPECT_EQ(TempDir::read(s.BookFolder() + "Ex Libris Image.jpg"), TempDir::read(s.Work() + "Cover Image Desktop.jpg"));
        EXPECT_NE(TempDir::read(s.BookFolder() + "Tiny Book.opf").find(item), std::string::npos);
        EXPECT_NE(TempDir::read(s.BookFolder() + "Ex Libris.xhtml").find("<img src=\"Ex Libris Image.jpg\""),
                  std::string::npos);
    }
}

// A book published again into its folder: what the earlier book's package named there and
// the new book no longer holds goes once the new book is saved; the author's other files,
// names that lead out of the folder and, where the book folder is the documents' own
// folder, the earlier book's files stay.
TEST(Publish, StaleFilesOfTheEarlierBookLeaveTheBookFolder) {
    struct Case {
        const char* what;
        bool documentsFolder;  // the book folder is the folder the documents lie in
        bool earlierByWizard;  // the earlier package was written by the wizard
        std::vector<std::string> gone, kept;
    };
    const Case cases[] = {
        {"an earlier book of the wizard's", false, true, {"old.htm.xhtml", "images/old.png"},
         {"mine.txt", "b.xhtml", "style.css", "Tiny Book.lit"}},
        {"the documents' own folder", true, true, {}, {"old.htm.xhtml", "images/old.png", "mine.txt", "b.xhtml"}},
        {"a package the wizard did not write", false, false, {}, {"old.htm.xhtml", "images/old.png", "mine.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PublishSetup s;
        s.PutTinyPackage();
        s.InstallSucceedingStandIn();
        const std::string outside = s.documents.path() + "Documents/outside.txt";
        WriteText(outside, "beside the book folder");
        CreateFolder(s.BookFolder());
        CreateFolder(s.BookFolder() + "images");
        std::string earlier = TempDir::read(s.Work() + "Tiny Book.opf");
        if (!c.earlierByWizard) earlier.replace(earlier.find("file-as=\"Quillory\""), 20, "file-as=\"Someone\"");
        const std::string items = "    <item id=\"old\" href=\"old.htm.xhtml\" media-type=\"text/x-oeb1-document\" />\r\n"
                                  "    <item id=\"pic\" href=\"images/old.png\" media-type=\"image/png\" />\r\n"
                                  "    <item id=\"out\" href=\"../outside.txt\" media-type=\"text/plain\" />\r\n";
        earlier.insert(earlier.find("    <item id=\"document_2\""), items);
        WriteText(s.BookFolder() + "Tiny Book.opf", earlier);
        for (const char* name : {"old.htm.xhtml", "images/old.png", "mine.txt", "b.xhtml"})
            WriteText(s.BookFolder() + name, "earlier");
        if (c.documentsFolder) {
            s.globals.SourceFolder = s.BookFolder();
            s.options.SourceNew = true;
        }

        const PublishOutcome o = Publish(s.info, s.globals, s.options);

        ASSERT_TRUE(o.Completed) << o.FinishedText;
        for (const std::string& name : c.gone) EXPECT_FALSE(FileExists(s.BookFolder() + name)) << name;
        for (const std::string& name : c.kept) EXPECT_TRUE(FileExists(s.BookFolder() + name)) << name;
        EXPECT_EQ(TempDir::read(s.BookFolder() + "b.xhtml"), TempDir::read(s.Work() + "b.xhtml"));
        EXPECT_EQ(TempDir::read(outside), "beside the book folder");
    }
}

TEST(PublicationReport, WarningsOfTheLogWithTheirDocuments) {
    const std::string log =
        "[ERROR_NONE]\r\n\r\nWARNING: a.xhtml, line 6, column 2: The link \"x.htm\" names a file that is not in the manifest.\r\n\r\n"
        "Encoder: Kestrune's own LIT writer.\n\nWARNING: Book.opf: The date \"soon\" is not a date.\nIt is kept as written.\n\n"
        "WARNING: the whole book has no cover\n\nERROR: b.xhtml: not a warning";
    const std::vector<LogWarning> warnings = LogWarnings(log);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].Document, "a.xhtml");
    EXPECT_EQ(warnings[0].Text, "line 6, column 2: The link \"x.htm\" names a file that is not in the manifest.");
    EXPECT_EQ(warnings[1].Document, "Book.opf");
    EXPECT_EQ(warnings[1].Text, "The date \"soon\" is not a date.\r\nIt is kept as written.");
    EXPECT_EQ(warnings[2].Document, "");
    EXPECT_EQ(warnings[2].Text, "the whole book has no cover");
}

TEST(PublicationReport, WordsAreRunsBetweenBlanks) {
    const std::pair<const char*, long long> cases[] = {
        {"", 0}, {"   \r\n\t", 0}, {"one", 1}, {" two  words ", 2}, {"l'\xC3\xA9t\xC3\xA9 \xE2\x80\x94 gone", 3},
        {"no\xC2\xA0" "break", 2}, {"a\nb\r\nc\td", 4}};
    for (const auto& [text, words] : cases) EXPECT_EQ(CountWords(text), words) << text;
}

}  // namespace
}  // namespace quillory::test
