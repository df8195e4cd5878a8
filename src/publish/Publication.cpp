#include "publish/Publication.h"

#include <QProcess>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <future>
#include <optional>
#include <system_error>

#include "epub/EpubWriter.h"
#include "markup/XmlEscape.h"
#include "frontmatter/CoverImages.h"
#include "frontmatter/ExLibrisPage.h"
#include "package/Assembly.h"
#include "package/LinkDiscovery.h"
#include "package/PackageFile.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "platform/TextFiles.h"
#include "publish/WordProof.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

namespace fs = std::filesystem;

namespace {

QString NativeQString(const std::string& path) { return QString::fromUtf8(ToNativePath(path)); }

// What a file looked like at one moment: enough to tell whether it was written since.
struct FileStamp {
    bool exists = false;
    fs::file_time_type modified{};
    std::uintmax_t size = 0;
};

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    std::error_code ec;
    const fs::path p(ToNativePath(path));
    if (!fs::is_regular_file(p, ec)) return stamp;
    stamp.modified = fs::last_write_time(p, ec);
    if (ec) return stamp;
    stamp.size = fs::file_size(p, ec);
    stamp.exists = !ec;
    return stamp;
}

// Was the file written after `before` was taken, at or after `startedAt`? The log of
// an earlier run has the same stamp as before the compiler started (or an older time).
bool WrittenSince(const FileStamp& before, const FileStamp& after, fs::file_time_type startedAt) {
    if (!after.exists) return false;
    const bool changed = !before.exists || after.modified != before.modified || after.size != before.size;
    // File systems with coarse time stamps round down by up to two seconds.
    return changed && after.modified + std::chrono::seconds(2) >= startedAt;
}

// Is there something at path that is not an ordinary file (a folder, a device), its
// links followed?
bool SomethingElseAt(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(ToNativePath(path)), ec);
    return fs::exists(status) && !fs::is_regular_file(status);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(fs::path(ToNativePath(a)), fs::path(ToNativePath(b)), ec) && !ec;
}

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The documents folder by the name the desktop gives it, the last part of its path
// ("Documents", "Dokumente"); empty for the root folder.
std::string DocumentsFolderName(const std::string& documentsFolder) {
    return ExtractFileName(WithoutTrailingSlash(documentsFolder));
}

std::string NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// A log in the compiler's layout, written by the wizard when the compiler left none for
// this run, so that the log viewer explains what happened instead of showing an old
// log. Its first line is never "[ERROR_NONE]"; like the compiler's, it is UTF-8.
std::string ExplanationLog(const std::string& code, const std::string& error,
                           const std::string& because = "the package compiler left no log of this publication") {
    return ReferencesToUtf8("[ERROR_" + code + "]\n\nERROR: " + error + "\n\nThis log was written by Quillory on " +
                      NowText() + " because " + because + ".\n");
}

std::string Plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Collects the publication's file problems; the first one is named on the Finished page.
class FileProblems {
public:
    void Add(const std::string& text) {
        if (first_.empty()) first_ = text;
        ++count_;
    }
    bool Any() const { return count_ > 0; }
    std::string Text() const {
        if (count_ <= 1) return first_;
        return first_ + " " + std::to_string(count_ - 1) + (count_ == 2 ? " other file" : " other files") +
               " could not be written either.";
    }

private:
    std::string first_;
    int count_ = 0;
};

// The files of the book folder the publication may replace or remove: those of an earlier
// book published there, named by its package file (which the wizard wrote). The book
// folder may be the folder the author's documents lie in: a file there that the new book
// would replace must be one of the earlier book's, or hold what the new file holds.
// Anything else is the author's own, and the publication stops rather than overwrite it.
class BookFolderFiles {
public:
    BookFolderFiles(const std::string& bookFolder, const std::string& packageFileName, bool isSourceFolder)
        : folder_(bookFolder), guarded_(isSourceFolder) {
        const std::string package = bookFolder + packageFileName;
        if (!FileExists(package)) return;
        const std::string text = ReadDocumentText(package);
        // The wizard names itself in every package file it writes.
        if (text.find("<dc:Contributor file-as=\"Quillory\" role=\"bkp\">Quillory</dc:Contributor>") == std::string::npos)
            return;
        earlier_.insert(packageFileName);
        StringList lines;
        lines.SetText(text);
        for (const std::string& line : lines) {
            if (FindText("<item ", line, 1, Match::IgnoringCase) == 0) continue;
            const int href = FindText("href=\"", line, 1, Match::IgnoringCase);
            if (href == 0) continue;
            const std::size_t first = static_cast<std::size_t>(href) + 5;
            const std::size_t close = line.find('"', first);
            if (close != std::string::npos) earlier_.insert(DecodeXmlText(line.substr(first, close - first)));
        }
    }

    // Once the new book is saved (saved names its files): a file of the earlier book that
    // the new one no longer names would be a stale copy beside it, and is removed. Not
    // where the book folder is the documents' own folder: there the earlier book's
    // pictures and style sheets are the author's own files. A name that would lead out of
    // the book folder is never followed.
    void RemoveStale(const std::set<std::string>& saved) const {
        if (guarded_) return;
        // Compared as the file system names them, so that no spelling of a saved file's
        // name can remove it.
        std::set<std::string> kept;
        for (const std::string& name : saved) kept.insert(ToNativePath(folder_ + name));
        for (const std::string& name : earlier_) {
            if (NameInSourceFolder(std::string(), name) != name || kept.count(ToNativePath(folder_ + name))) continue;
            if (FileExists(folder_ + name)) (void)DeleteFileAt(folder_ + name);  // a copy of the wizard's own
        }
    }

    // Throws PlatformError naming the file when name in the book folder is the author's
    // own and differs from the new file at source.
    void RefuseToReplace(const std::string& name, const std::string& source, const std::string& shownFolder) const {
        if (!guarded_ || earlier_.count(name) || !FileExists(folder_ + name)) return;
        if (FileSize(folder_ + name) == FileSize(source) && ReadFileBytes(folder_ + name) == ReadFileBytes(source)) return;
        throw PlatformError("The file " + Quoted(name) + " in the folder " + Quoted(shownFolder) +
                            " is not a file of this ebook, and the publication would replace it with one of its own. "
                            "Nothing was saved there: move or rename that file, or give the ebook another file name.");
    }

private:
    std::string folder_;
    bool guarded_;
    std::set<std::string> earlier_;
};

}  // namespace

std::string ReadLogHead(const std::string& logPath) {
    bool cut = false;
    std::string head = ReadFileStart(logPath, kLogShownBytes, &cut);
    if (!cut) return head;
    // Not half a character at the cut: the log stays valid UTF-8.
    std::size_t start = head.size();
    while (start > 0 && head.size() - start < 4 && (static_cast<unsigned char>(head[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
        const unsigned char lead = static_cast<unsigned char>(head[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (head.size() - (start - 1) < length) head.resize(start - 1);
    }
    return head + "\n\n\xE2\x80\xA6 The log is longer than " + std::to_string(kLogShownBytes >> 20) +
           " MB; only its beginning is shown here. The whole log is " + ReferencesToUtf8(Quoted(logPath)) + ".\n";
}

CompilerRun RunCompiler(const std::string& compilerPath, const std::string& packagePath,
                        const std::string& workFolder, const std::function<void()>& whileWaiting) {
    CompilerRun run;
    QProcess process;
    process.setProgram(NativeQString(compilerPath));
    process.setArguments({NativeQString(packagePath)});
    process.setWorkingDirectory(NativeQString(workFolder));
    // The compiler's verdict is its log; what it prints is not needed.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        run.Problem = process.errorString().toStdString();
        return run;
    }
    run.Started = true;
    // The window repaints at least once while the compiler runs, however soon it ends.
    // A stop ends the compiler with the run (the process object kills it on leaving).
    if (whileWaiting) whileWaiting();
    StopIfRequested();
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) break;
        if (whileWaiting) whileWaiting();
        StopIfRequested();
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        run.ExitCode = -1;
        run.Problem = "the compiler crashed";
    } else {
        run.ExitCode = process.exitCode();
    }
    return run;
}

namespace {

// One publication: the compiler's run and its verdict, then the book folder, the EPUB
// copy and the word proof, each a step of its own in the order they run.
class PublicationRun {
public:
    PublicationRun(PublicationRecord& info, Globals& globals, const PublishOptions& options)
        : info_(info), globals_(globals), options_(options),
          bookFolder_(WithoutTrailingSlash(globals.DocumentsFolder + info.BaseName) + "/"),
          compilerPath_(globals.ProgramFolder + kCompilerFileName),
          logPath_(globals.ProgramFolder + kCompilerLogName),
          packagePath_(globals.WorkFolder + info.PackageFileName),
          book_(globals.WorkFolder + info.LitFileName) {
        outcome_.BookFolder = WithoutTrailingSlash(globals.DocumentsFolder + info.BaseName);
        outcome_.SavedBook = bookFolder_ + info.LitFileName;
    }

    // Work begun beside the compiler and not waited for (the compilation failed, or the
    // run was stopped) is given up; the futures wait for it to end.
    ~PublicationRun() { sideWorkGivenUp_ = true; }

    PublishOutcome Run() {
        if (!RefuseNamesLeavingTheirFolders()) return std::move(outcome_);
        StartReadingTheAuthorsWords();
        StartMakingTheEpubCopy();
        CompileAndJudgeTheLog();
        MakeTheEpubCopy();
        NotePicturesWithoutAlternativeText();
        // The saved sources keep the Ex Libris picture the page shows (the built-in one
        // too): the package in the book folder publishes the same book again.
        ProcessMessages();
        WaitForTheCompiledBook();
        SaveIntoTheBookFolder();
        ProcessMessages();
        outcome_.Completed = compiled_ && bookArrived_ && !problems_.Any();
        ExplainAFailureAfterSuccess();
        SaveTheEpubCopy();
        ProveTheWordsOfTheSavedBook();
        TellTheOutcome();
        return std::move(outcome_);
    }

private:
    void ProcessMessages() const {
        if (options_.ProcessMessages) options_.ProcessMessages();
    }
    void Step(const char* text, bool bookSaved = false) const {
        if (options_.Step) options_.Step(RunStep{text, 0, 0, bookSaved});
    }
    // The log of the program folder becomes text; the outcome carries it even when it
    // cannot be written.
    void WriteLog() const {
        try {
            WriteFileBytes(logPath_, outcome_.LogText);
        } catch (const PlatformError&) {
            // The outcome still carries the explanation for the log viewer.
        }
    }

    // The compiler writes the book beside the package and the run saves into the book
    // folder: a name that leaves those folders ("../evil") is refused before anything runs.
    bool RefuseNamesLeavingTheirFolders() {
        for (const std::string* name : {&info_.BaseName, &info_.PackageFileName, &info_.LitFileName})
            if (!StaysInFolder(*name)) {
                const std::string error = "The ebook file name " + Quoted(*name) +
                                          " is not a plain file name, so the ebook was not compiled and nothing was saved.";
                outcome_.LogText = ExplanationLog("BOOK_NAME", error);
                WriteLog();
                outcome_.PageTitle = kPublicationFailed;
                outcome_.Picture = FinishedPicture::PublicationFailed;
                outcome_.FinishedText = "A problem occurred during ebook publication. " + error;
                outcome_.FinishedAction = kViewErrorLog;
                return false;
            }
        return true;
    }

    // The words of the author's documents as the compiler is given them, for the proof
    // of the finished book. A package that cannot be read fails in the compiler.
    // They are read while the compiler works (the run mostly waits for it there).
    void StartReadingTheAuthorsWords() {
        PrepareWordProof();
        proofReading_ = std::async(std::launch::async, [packagePath = packagePath_, newBook = options_.SourceNew] {
            return ReadProofSource(packagePath, newBook);
        });
    }

    // The EPUB copy and the note of pictures without alternative text come from the
    // package as the compiler is given it (the compiler only reads it), so they are made
    // on a second core while the compiler works. Both are used only when it succeeds.
    // The EPUB copy notes the pictures from the pages it parses anyway.
    void StartMakingTheEpubCopy() {
        if (!options_.SaveEpub) {
            picturesReading_ = std::async(std::launch::async, [packagePath = packagePath_, &givenUp = sideWorkGivenUp_] {
                const GiveUpOnThisThread onGivingUp(givenUp);
                return PicturesWithoutAlternativeText(packagePath);
            });
            return;
        }
        epubMaking_ = std::async(std::launch::async, [packagePath = packagePath_, &givenUp = sideWorkGivenUp_] {
            const GiveUpOnThisThread onGivingUp(givenUp);
            EpubCopy copy;
            copy.Bytes = MakeEpub(packagePath, &copy.PicturesWithoutAlt);
            // Its pages for the word proof are read back from those bytes here, while the
            // compiler still works.
            copy.ReadBack = ReadEpubBack(copy.Bytes);
            return copy;
        });
    }

    // The compiled book's pages for the word proof, read back while the EPUB copy is
    // finished on the other core, instead of after saving: this thread would only wait.
    // A stop ends the reading with the run. A book that is not there yet is read at the
    // proof as before.
    void ReadTheBookBackBesideTheCopy() {
        if (!proofSource_ || !FileExists(book_)) return;
        bookReadBack_ = ReadLitBack(book_, true);
    }

    // The pages the proof compares: those read beside the copy, or read now.
    PagesReadBack TheBookReadBack() {
        if (bookReadBack_) return std::move(*bookReadBack_);
        return ReadLitBack(book_, false);
    }

    // Waits for work begun beside the compiler; the window keeps repainting and a stop
    // ends the wait (the work itself stops at the same request).
    template <typename T>
    T Await(std::future<T>& work) const {
        while (work.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (options_.Repaint) options_.Repaint();
            StopIfRequested();
        }
        return work.get();
    }

    // The exit code is not judged: the log is. A log counts only when this run wrote it;
    // otherwise the wizard writes one that says why there is none.
    void CompileAndJudgeTheLog() {
        ProcessMessages();
        Step(kCompilingStep);
        const FileStamp logBefore = StampOf(logPath_);
        const auto startedAt = fs::file_time_type::clock::now();
        const CompilerRun run = RunCompiler(compilerPath_, packagePath_, globals_.WorkFolder, options_.Repaint);
        const FileStamp logAfter = StampOf(logPath_);
        try {
            proofSource_ = proofReading_.get();
        } catch (const PlatformError&) {
            proofSource_.reset();
        }
        if (run.Started && WrittenSince(logBefore, logAfter, startedAt)) {
            try {
                outcome_.LogText = ReadLogHead(logPath_);
            } catch (const PlatformError&) {
                outcome_.LogText.clear();  // gone again: explained below like a missing log
            }
            StringList lines;
            lines.SetText(outcome_.LogText);
            compiled_ = !lines.Empty() && lines[0] == "[ERROR_NONE]";
            outcome_.CompilerWarnings = CompilerWarningCount(outcome_.LogText);
        }
        if (Trim(outcome_.LogText).empty()) ExplainTheMissingLog(run);
    }

    void ExplainTheMissingLog(const CompilerRun& run) {
        std::string code, error;
        if (!run.Started) {
            code = "NOT_STARTED";
            error = compilerPath_ + ": the package compiler could not be started (" + run.Problem +
                    "). Reinstall Quillory so that " + Quoted(kCompilerFileName) +
                    " lies beside the wizard's program, then publish again.";
        } else {
            code = "NO_LOG";
            error = logPath_ + ": the package compiler ended (" +
                    (run.Problem.empty() ? "exit code " + std::to_string(run.ExitCode) : run.Problem) +
                    ") without writing its log for this publication, so the ebook was not made. Check that "
                    "the program folder can be written and that the disk is not full, then publish again.";
        }
        outcome_.LogText = ExplanationLog(code, error);
        WriteLog();
    }

    // The pictures the compiled book shows without alternative text, told once it is
    // published. A page that cannot be read again here is no reason to fail it: the
    // compiler has read it. The EPUB copy noted them while it was made; without one (none
    // was asked for, or it failed) they are read here.
    void NotePicturesWithoutAlternativeText() {
        if (!compiled_) return;
        try {
            const std::vector<std::string> notes = epubMade_                  ? std::move(epubCopy_.PicturesWithoutAlt)
                                                   : picturesReading_.valid() ? Await(picturesReading_)
                                                                              : PicturesWithoutAlternativeText(packagePath_);
            for (const std::string& note : notes) picturesWithoutAlt_.Add(note);
        } catch (const PlatformError&) {
            picturesWithoutAlt_.Clear();
        }
    }

    // The EPUB copy is made from the package exactly as it was compiled and saved after
    // the .lit book. A failed compilation leaves it unused.
    void MakeTheEpubCopy() {
        if (!compiled_ || !options_.SaveEpub) return;
        outcome_.SavedEpub = bookFolder_ + ChangeFileExt(info_.LitFileName, ".epub");
        Step(kEpubStep);
        ReadTheBookBackBesideTheCopy();
        try {
            epubCopy_ = Await(epubMaking_);
            epubMade_ = true;
        } catch (const PlatformError& e) {
            outcome_.EpubProblem = e.what();
        }
    }

    // The compiled book, waited for while the compiler's file system catches up.
    void WaitForTheCompiledBook() {
        if (!compiled_) return;
        bookArrived_ = WaitForFile(book_, options_.BookWaitMilliseconds);
        if (bookArrived_) return;
        const int seconds = options_.BookWaitMilliseconds / 1000;
        problems_.Add("The compiler reported success, but the ebook " + Quoted(info_.LitFileName) +
                      " did not appear within " +
                      (seconds >= 1 ? Plural(seconds, "second", "seconds")
                                    : Plural(options_.BookWaitMilliseconds, "millisecond", "milliseconds")) +
                      ".");
    }

    // The book folder receives every source file (never a .lit of the work folder) and
    // the book, all or nothing: the files are staged beside those of an earlier book and
    // replace them only once every one is whole, so a failure (a full disk, a stop)
    // leaves the earlier book exactly as it was. A failed compilation saves nothing.
    void SaveIntoTheBookFolder() {
        if (!compiled_ || !bookArrived_ || problems_.Any()) return;
        Step(kSavingStep);
        // The book name was checked on entry: the book folder lies inside the documents folder.
        const bool folderExisted = DirectoryExists(bookFolder_);
        if (SameFolder(bookFolder_, globals_.ProgramFolder) || SameFolder(bookFolder_, globals_.WorkFolder)) {
            problems_.Add("The folder " + Quoted(outcome_.BookFolder) + " is the wizard's own folder; nothing was saved there.");
            return;
        }
        if (!CreateFolder(bookFolder_)) {
            problems_.Add("The folder " + Quoted(outcome_.BookFolder) + " could not be created.");
            return;
        }
        try {
            ReplaceTheBookFolderFiles();
        } catch (const PlatformError& e) {
            problems_.Add(e.what());
        } catch (const RunStopped&) {
            if (!folderExisted) RemoveFolder(bookFolder_);
            throw;
        }
        // A folder made for this book that holds nothing of it goes again.
        if (problems_.Any() && !folderExisted) RemoveFolder(bookFolder_);
    }

    void ReplaceTheBookFolderFiles() {
        const BookFolderFiles earlier(bookFolder_, info_.PackageFileName, SameFolder(bookFolder_, globals_.SourceFolder));
        FolderReplacement replacement(bookFolder_);
        // A folder of the user's in the way of a file is told for every such file.
        const auto inTheWay = [&](const std::string& name, const char* what) {
            if (!SomethingElseAt(bookFolder_ + name)) return false;
            problems_.Add(std::string(what) + " " + Quoted(name) + " could not be copied to the folder " +
                          Quoted(outcome_.BookFolder) + ".");
            return true;
        };
        // Files of a work folder that goes with the run need no second copy.
        const auto add = [&](const std::string& source, const std::string& name, const char* what) {
            if (options_.WorkFolderIsTemporary)
                replacement.AddShared(source, name, what);
            else
                replacement.AddCopy(source, name, what);
        };
        std::set<std::string> saved{info_.LitFileName};
        for (const std::string& name : ListFiles(globals_.WorkFolder)) {
            StopIfRequested();
            if (ExtractExtensionLower(name) == ".lit" || inTheWay(name, "The file")) continue;
            earlier.RefuseToReplace(name, globals_.WorkFolder + name, outcome_.BookFolder);
            add(globals_.WorkFolder + name, name, "The file");
            saved.insert(name);
        }
        // Files in folders below the work folder keep their places in the book folder.
        for (const std::string& name : info_.ManifestFiles) {
            if (name.find('/') == std::string::npos || !FileExists(globals_.WorkFolder + name)) continue;
            StopIfRequested();
            (void)CreateFolder(ExtractFilePath(bookFolder_ + name));  // the copy below tells when it is missing
            if (inTheWay(name, "The file")) continue;
            earlier.RefuseToReplace(name, globals_.WorkFolder + name, outcome_.BookFolder);
            add(globals_.WorkFolder + name, name, "The file");
            saved.insert(name);
        }
        ProcessMessages();
        if (!inTheWay(info_.LitFileName, "The ebook")) add(book_, info_.LitFileName, "The ebook");
        StopIfRequested();
        if (problems_.Any()) return;
        replacement.Commit();
        earlier.RemoveStale(saved);
    }

    // The compiler's log says "[ERROR_NONE]": what failed afterwards goes first, marked
    // as the error, with the compiler's own log below it.
    void ExplainAFailureAfterSuccess() {
        if (!compiled_ || outcome_.Completed) return;
        outcome_.LogText = ExplanationLog("PUBLICATION", problems_.Text(),
                                          "the publication failed after the package compiler reported success. "
                                          "The compiler's own log follows") +
                           "\n" + outcome_.LogText;
        WriteLog();
    }

    void SaveTheEpubCopy() {
        if (!outcome_.Completed || !epubMade_) return;
        try {
            WriteFileReplacing(outcome_.SavedEpub, epubCopy_.Bytes);
            outcome_.EpubSaved = true;
        } catch (const PlatformError& e) {
            outcome_.EpubProblem = e.what();
        }
    }

    // Every word of the author's documents in the saved book (and its EPUB copy):
    // missing words are told, and listed in the log, but the book stays published.
    void ProveTheWordsOfTheSavedBook() {
        if (!outcome_.Completed || !proofSource_) return;
        Step(kProofStep, true);
        const WordProofReport proof =
            ProveWords(*proofSource_, TheBookReadBack(), outcome_.EpubSaved ? &epubCopy_.ReadBack : nullptr);
        outcome_.WordProof = proof.Sentence;
        outcome_.WordsMissing = proof.Missing;
        if (proof.LogEntries.empty()) return;
        outcome_.LogText += proof.LogEntries;
        try {
            WriteFileParts(logPath_, {ReadFileBytes(logPath_), proof.LogEntries});
        } catch (const PlatformError&) {
            // The outcome still carries the list for the log viewer.
        }
    }

    // The Finished page's title, picture, text and action.
    void TellTheOutcome() {
        if (outcome_.Completed) {
            outcome_.PicturesWithoutAlt = std::move(picturesWithoutAlt_);
            outcome_.PageTitle = kPublicationCompleted;
            outcome_.Picture = FinishedPicture::PublishedRead;
            outcome_.FinishedText = "The ebook was successfully published. It can be found in the \"" +
                                    DocumentsFolderName(globals_.DocumentsFolder) + "/" + info_.BaseName + "\" folder.";
            if (outcome_.EpubSaved)
                outcome_.FinishedText += " " + std::string(kEpubSavedText);
            else if (options_.SaveEpub)
                outcome_.FinishedText += " " + std::string(kEpubFailedText) + " " + outcome_.EpubProblem;
            outcome_.FinishedAction = "Read \"" + info_.Title + "\"";
            outcome_.ShowReaderImage = options_.ReaderInstalled;
            return;
        }
        outcome_.PageTitle = kPublicationFailed;
        outcome_.Picture = FinishedPicture::PublicationFailed;
        if (!compiled_) outcome_.FinishedText = kCompilationFailedText;
        if (problems_.Any())
            outcome_.FinishedText +=
                (outcome_.FinishedText.empty() ? "A problem occurred during ebook publication. " : " ") + problems_.Text();
        outcome_.FinishedAction = kViewErrorLog;
        outcome_.ShowReaderImage = false;
    }

    PublicationRecord& info_;
    Globals& globals_;
    const PublishOptions& options_;
    const std::string bookFolder_;    // ends with "/"
    const std::string compilerPath_;
    const std::string logPath_;
    const std::string packagePath_;
    const std::string book_;          // the compiled book in the work folder
    PublishOutcome outcome_;
    FileProblems problems_;
    std::future<ProofSource> proofReading_;
    std::optional<ProofSource> proofSource_;
    std::atomic<bool> sideWorkGivenUp_{false};  // outlives the futures below
    std::future<std::vector<std::string>> picturesReading_;
    // The EPUB copy, and its pages read back for the proof.
    struct EpubCopy {
        std::string Bytes;
        EpubReadBack ReadBack;
        std::vector<std::string> PicturesWithoutAlt;  // noted while it was made
    };
    std::future<EpubCopy> epubMaking_;
    bool compiled_ = false;
    StringList picturesWithoutAlt_;
    EpubCopy epubCopy_;
    bool epubMade_ = false;
    std::optional<PagesReadBack> bookReadBack_;  // the compiled book's pages, read beside the copy
    bool bookArrived_ = false;
};

}  // namespace

PublishOutcome Publish(PublicationRecord& info, Globals& globals, const PublishOptions& options) {
    return PublicationRun(info, globals, options).Run();
}

PublishOutcome RunPublishing(PublicationRecord& info, Globals& globals, const AssemblyInput& assembly,
                             const PublishOptions& options) {
    info.PublicationDate = TodayText();
    AssemblyNotes notes;
    if (options.SourceNew) {
        if (options.Step) options.Step(RunStep{kCollectingStep});
        AssemblyInput input = assembly;
        input.Converting = [&assembly, &options](int number, int count, const std::string& document) {
            if (assembly.Converting) assembly.Converting(number, count, document);
            if (options.Step) options.Step(RunStep{ConvertingStep(number, count, document), number, count});
        };
        notes = AssemblePackage(info, globals, input);
    }
    PublishOutcome outcome = Publish(info, globals, options);
    outcome.MissingFiles = std::move(notes.MissingFiles);
    outcome.OutsideLinks = std::move(notes.OutsideLinks);
    return outcome;
}

WorkFolderBeforeRun::WorkFolderBeforeRun(const Globals& globals, bool sourceNew)
    : folder_(globals.WorkFolder), sourceNew_(sourceNew) {
    if (sourceNew_) {
        for (const PictureKind kind : {PictureKind::DesktopCover, PictureKind::PocketPCCover, PictureKind::ExLibris}) {
            const std::string name = PictureFileOf(kind).FileName;
            if (FileExists(folder_ + name)) pictures_.emplace_back(name, ReadFileBytes(folder_ + name));
        }
        return;
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(ToNativePath(folder_), ec), end; !ec && it != end; it.increment(ec))
        files_.push_back(it->path().string());
    std::sort(files_.begin(), files_.end());
}

void WorkFolderBeforeRun::Restore() const {
    const fs::path folder(ToNativePath(folder_));
    std::error_code ec;
    if (sourceNew_) {
        // Everything the run made goes, then the pictures come back as they were.
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        for (const fs::path& entry : entries) fs::remove_all(entry, ec);
        for (const auto& [name, bytes] : pictures_) WriteFileBytes(folder_ + name, bytes);
        return;
    }
    // The deepest first, so that a folder the run made is empty when its turn comes.
    std::vector<std::string> now;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        now.push_back(it->path().string());
    std::sort(now.rbegin(), now.rend());
    for (const std::string& path : now)
        if (!std::binary_search(files_.begin(), files_.end(), path)) fs::remove_all(fs::path(path), ec);
}

int CompilerWarningCount(const std::string& logText) {
    const std::size_t summary = logText.rfind("\nSummary: ");
    if (summary != std::string::npos) {
        const std::size_t end = logText.find('\n', summary + 1);
        const std::string line = logText.substr(summary + 1, end == std::string::npos ? std::string::npos : end - summary - 1);
        const std::size_t word = line.find(" warning");
        if (word != std::string::npos) {
            std::size_t digits = word;
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits - 1]))) --digits;
            if (digits < word) return std::stoi(line.substr(digits, std::min<std::size_t>(word - digits, 9)));
        }
    }
    int count = 0;
    for (std::size_t at = logText.find("WARNING: "); at != std::string::npos; at = logText.find("WARNING: ", at + 1))
        if (at == 0 || logText[at - 1] == '\n') ++count;
    return count;
}

std::string PublicationNotes(const PublishOutcome& outcome, const std::string& warningsLog) {
    std::string text;
    const auto list = [&text](const StringList& lines, const std::string& heading) {
        if (lines.Empty()) return;
        text += heading + "\r\n";
        for (const std::string& line : lines) text += "    " + line + "\r\n";
    };
    list(outcome.MissingFiles, "Not in the book, because these files were not found (page: file):");
    list(outcome.OutsideLinks,
         "Left out of the book, because these files lie outside the source folder (page: file; links keep their "
         "words):");
    list(outcome.PicturesWithoutAlt,
         "These pictures have no alternative text, so readers who cannot see them miss what they show; give each an "
         "alt that says it, or an empty alt if it is only decoration (page: picture):");
    if (outcome.CompilerWarnings > 0)
        text += "The compiler reported " + Plural(outcome.CompilerWarnings, "warning", "warnings") + "; " + warningsLog +
                ".\r\n";
    if (!text.empty()) text.resize(text.size() - 2);  // no line break after the last line
    return text;
}

}  // namespace quillory
