#include "publish/Publication.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "epub/EpubWriter.h"
#include "frontmatter/ExLibris01.h"
#include "package/Assembly.h"
#include "package/LinkDiscovery.h"
#include "package/PackageFile.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/TextFiles.h"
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
    if (whileWaiting) whileWaiting();
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) break;
        if (whileWaiting) whileWaiting();
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        run.ExitCode = -1;
        run.Problem = "the compiler crashed";
    } else {
        run.ExitCode = process.exitCode();
    }
    return run;
}

PublishOutcome Publish(TPackageFileInfo& info, Globals& globals, const PublishOptions& options) {
    const auto processMessages = [&options] {
        if (options.ProcessMessages) options.ProcessMessages();
    };
    PublishOutcome outcome;
    FileProblems problems;
    outcome.BookFolder = WithoutTrailingSlash(globals.DocumentsFolder + info.BaseName);
    const std::string bookFolder = outcome.BookFolder + "/";
    outcome.SavedBook = bookFolder + info.LitFileName;
    const std::string compilerPath = globals.ProgramFolder + kCompilerFileName;
    const std::string logPath = globals.ProgramFolder + kCompilerLogName;
    const std::string packagePath = globals.WorkFolder + info.PackageFileName;

    // The compiler writes the book beside the package and the run saves into the book
    // folder: a name that leaves those folders ("../evil") is refused before anything runs.
    for (const std::string* name : {&info.BaseName, &info.PackageFileName, &info.LitFileName})
        if (!StaysInFolder(*name)) {
            const std::string error = "The ebook file name " + Quoted(*name) +
                                      " is not a plain file name, so the ebook was not compiled and nothing was saved.";
            outcome.LogText = ExplanationLog("BOOK_NAME", error);
            try {
                WriteFileBytes(logPath, outcome.LogText);
            } catch (const PlatformError&) {
                // The outcome still carries the explanation for the log viewer.
            }
            outcome.PageTitle = kPublicationFailed;
            outcome.Picture = FinishedPicture::PublicationFailed;
            outcome.FinishedText = "A problem occurred during ebook publication. " + error;
            outcome.FinishedAction = kViewErrorLog;
            return outcome;
        }

    // 1-3: compile. The exit code is not judged: the log is.
    processMessages();
    const FileStamp logBefore = StampOf(logPath);
    const auto startedAt = fs::file_time_type::clock::now();
    const CompilerRun run = RunCompiler(compilerPath, packagePath, globals.WorkFolder, options.Repaint);
    const FileStamp logAfter = StampOf(logPath);

    // A log counts only when this run wrote it; otherwise the wizard writes one that says
    // why there is none.
    bool compiled = false;
    if (run.Started && WrittenSince(logBefore, logAfter, startedAt)) {
        try {
            outcome.LogText = ReadLogHead(logPath);
        } catch (const PlatformError&) {
            outcome.LogText.clear();  // gone again: explained below like a missing log
        }
        StringList lines;
        lines.SetText(outcome.LogText);
        compiled = !lines.Empty() && lines[0] == "[ERROR_NONE]";
    }
    if (Trim(outcome.LogText).empty()) {
        std::string code, error;
        if (!run.Started) {
            code = "NOT_STARTED";
            error = compilerPath + ": the package compiler could not be started (" + run.Problem +
                    "). Reinstall Quillory so that " + Quoted(kCompilerFileName) +
                    " lies beside the wizard's program, then publish again.";
        } else {
            code = "NO_LOG";
            error = logPath + ": the package compiler ended (" +
                    (run.Problem.empty() ? "exit code " + std::to_string(run.ExitCode) : run.Problem) +
                    ") without writing its log for this publication, so the ebook was not made. Check that "
                    "the program folder can be written and that the disk is not full, then publish again.";
        }
        outcome.LogText = ExplanationLog(code, error);
        try {
            WriteFileBytes(logPath, outcome.LogText);
        } catch (const PlatformError&) {
            // The outcome still carries the explanation for the log viewer.
        }
    }

    // The EPUB copy is made from the package exactly as it was compiled (before the
    // Ex Libris clean-up below) and saved after the .lit book.
    std::string epubBytes;
    bool epubMade = false;
    if (compiled && options.SaveEpub) {
        outcome.SavedEpub = bookFolder + ChangeFileExt(info.LitFileName, ".epub");
        try {
            epubBytes = MakeEpub(packagePath);
            epubMade = true;
        } catch (const PlatformError& e) {
            outcome.EpubProblem = e.what();
        }
    }

    // 4: a new personalised e-book keeps the built-in Ex Libris picture only inside the
    // compiled book; the saved sources do not carry it.
    if (options.SourceNew && AddsExLibrisPage(globals) && globals.ExLibrisImageSource.empty()) {
        try {
            (void)DeleteFileAt(globals.WorkFolder + "Ex Libris Image.jpg");  // absent when never made
            WriteExLibrisPage(globals);
            RemoveExLibrisImageItem(info, globals);
        } catch (const PlatformError& e) {
            problems.Add(e.what());
        }
    }
    processMessages();

    // 6-7: the book folder receives every source file (never a .lit of the work folder).
    bool folderReady = false;
    // The book name was checked on entry: the book folder lies inside the documents folder.
    if (SameFolder(bookFolder, globals.ProgramFolder) || SameFolder(bookFolder, globals.WorkFolder)) {
        problems.Add("The folder " + Quoted(outcome.BookFolder) +
                     " is the wizard's own folder; nothing was saved there.");
    } else {
        // Files of an earlier book stay until their copies replace them whole: the book
        // folder may be the author's source folder, and a failed copy must lose nothing.
        (void)CreateFolder(bookFolder);  // an existing folder is fine: looked at just below
        folderReady = DirectoryExists(bookFolder);
        if (!folderReady) problems.Add("The folder " + Quoted(outcome.BookFolder) + " could not be created.");
    }
    if (folderReady) {
        for (const std::string& name : ListFiles(globals.WorkFolder)) {
            if (ExtractExtensionLower(name) == ".lit") continue;
            if (!CopyFileReplacing(globals.WorkFolder + name, bookFolder + name))
                problems.Add("The file " + Quoted(name) + " could not be copied to the folder " +
                             Quoted(outcome.BookFolder) + ".");
        }
    }
    processMessages();

    // 9-11: the outcome.
    bool bookArrived = false;
    if (compiled) {
        const std::string book = globals.WorkFolder + info.LitFileName;
        bookArrived = WaitForFile(book, options.BookWaitMilliseconds);
        if (!bookArrived) {
            const int seconds = options.BookWaitMilliseconds / 1000;
            problems.Add("The compiler reported success, but the ebook " + Quoted(info.LitFileName) +
                         " did not appear within " +
                         (seconds >= 1 ? Plural(seconds, "second", "seconds")
                                       : Plural(options.BookWaitMilliseconds, "millisecond", "milliseconds")) +
                         ".");
        } else if (folderReady) {
            processMessages();
            if (!CopyFileReplacing(book, outcome.SavedBook))
                problems.Add("The ebook " + Quoted(info.LitFileName) + " could not be copied to the folder " +
                             Quoted(outcome.BookFolder) + ".");
        }
    }

    outcome.Completed = compiled && bookArrived && !problems.Any();
    if (compiled && !outcome.Completed) {
        // The compiler's log says "[ERROR_NONE]": what failed afterwards goes first, marked
        // as the error, with the compiler's own log below it.
        outcome.LogText = ExplanationLog("PUBLICATION", problems.Text(),
                                         "the publication failed after the package compiler reported success. "
                                         "The compiler's own log follows") +
                          "\n" + outcome.LogText;
        try {
            WriteFileBytes(logPath, outcome.LogText);
        } catch (const PlatformError&) {
            // The outcome still carries the explanation for the log viewer.
        }
    }
    if (outcome.Completed && epubMade) {
        try {
            WriteFileReplacing(outcome.SavedEpub, epubBytes);
            outcome.EpubSaved = true;
        } catch (const PlatformError& e) {
            outcome.EpubProblem = e.what();
        }
    }
    if (outcome.Completed) {
        outcome.PageTitle = kPublicationCompleted;
        outcome.Picture = FinishedPicture::PublishedRead;
        outcome.FinishedText = "The ebook was successfully published. It can be found in the \"" +
                               DocumentsFolderName(globals.DocumentsFolder) + "/" + info.BaseName + "\" folder.";
        if (outcome.EpubSaved)
            outcome.FinishedText += " " + std::string(kEpubSavedText);
        else if (options.SaveEpub)
            outcome.FinishedText += " " + std::string(kEpubFailedText) + " " + outcome.EpubProblem;
        outcome.FinishedAction = "Read \"" + info.Title + "\"";
        outcome.ShowReaderImage = options.ReaderInstalled;
    } else {
        outcome.PageTitle = kPublicationFailed;
        outcome.Picture = FinishedPicture::PublicationFailed;
        if (!compiled)
            outcome.FinishedText = kCompilationFailedText;
        if (problems.Any())
            outcome.FinishedText += (outcome.FinishedText.empty()
                                         ? "A problem occurred during ebook publication. "
                                         : " ") +
                                    problems.Text();
        outcome.FinishedAction = kViewErrorLog;
        outcome.ShowReaderImage = false;
    }
    return outcome;
}

PublishOutcome RunPublishing(TPackageFileInfo& info, Globals& globals, const AssemblyInput& assembly,
                             const PublishOptions& options) {
    info.PublicationDate = TodayText();
    if (options.SourceNew) AssemblePackage(info, globals, assembly);
    return Publish(info, globals, options);
}

}  // namespace quillory
