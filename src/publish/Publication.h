#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "publish/PublicationSteps.h"

namespace quillory {

struct AssemblyInput;

// The package compiler beside the wizard's executable, and the log it leaves there.
#ifdef _WIN32
inline constexpr const char* kCompilerFileName = "Kestrune.exe";
#else
inline constexpr const char* kCompilerFileName = "Kestrune";
#endif
inline constexpr const char* kCompilerLogName = "Kestrune.log";
// How long the run waits for the compiled book once the compiler has ended.
inline constexpr int kBookWaitMilliseconds = 60000;
// How much of a log the wizard reads and shows: its first megabyte (a log the size of
// the disk is never read whole).
inline constexpr std::size_t kLogShownBytes = 1 << 20;
// The first kLogShownBytes of the log at logPath (never ending inside a UTF-8
// character), followed by a notice that names the log when it is longer. Throws
// PlatformError when the log cannot be read.
std::string ReadLogHead(const std::string& logPath);

// The outcome of starting the compiler and waiting for it.
struct CompilerRun {
    bool Started = false;
    int ExitCode = 0;      // meaningful when Started
    std::string Problem;   // why it did not start, or that it crashed
};

// Starts the compiler (its path and the package path as two separate arguments, no
// shell, no quoting needed) with workFolder as its current directory and waits for it
// to end, calling whileWaiting about every 100 ms. A requested stop (StopRequest.h) ends
// the compiler and throws RunStopped. Paths are 8-bit texts of the file layer.
CompilerRun RunCompiler(const std::string& compilerPath, const std::string& packagePath,
                        const std::string& workFolder, const std::function<void()>& whileWaiting);

// Which stored picture the sidebar shows on the Finished page.
enum class FinishedPicture { PublishedRead, PublicationFailed };

// What the publication run answers: whether the book was published, and the texts that
// tell the user so. The window's Finished page and the command line show it and nothing
// else.
struct PublishOutcome {
    bool Completed = false;
    std::string PageTitle;        // kPublicationCompleted / kPublicationFailed
    std::string FinishedText;     // what became of the book, and why
    std::string FinishedAction;   // what the user may do next: read the book, or kViewErrorLog
    bool ShowReaderImage = false; // the book can be opened in the reading application
    FinishedPicture Picture = FinishedPicture::PublicationFailed;
    std::string BookFolder;       // DocumentsFolder + BaseName, without "/" at its end
    std::string SavedBook;        // BookFolder + "/" + LitFileName
    // The EPUB copy (PublishOptions::SaveEpub): BookFolder + "/" + the book's file name with
    // ".epub"; EpubSaved when it was written, otherwise EpubProblem says why. A failed
    // copy never fails the publication; FinishedText then says so.
    std::string SavedEpub;
    bool EpubSaved = false;
    std::string EpubProblem;
    std::string LogText;          // the log of this run as it lies in the program folder (UTF-8, at
                                  // most kLogShownBytes and a notice): the compiler's, or the
                                  // wizard's explanation when it left none or the run failed
                                  // after it reported success
    // What the author should hear besides the outcome (PublicationNotes puts it in words):
    int CompilerWarnings = 0;     // the warnings in the compiler's log (the log lists them)
    StringList MissingFiles;      // "page: target": files the pages name that were not found
    StringList OutsideLinks;      // "page: target": references to files outside the source
                                  // folder, left out of the book (links keep their words)
    StringList PicturesWithoutAlt; // "page: picture": pictures of the published book whose page
                                   // gives them no alternative text (an empty alt is the author's
                                   // choice and is not listed)
    // The word proof of a saved book (the .lit read back, and the EPUB copy when saved,
    // compared with the author's documents): one sentence the Finished page and the command
    // line show after FinishedText. WordsMissing when words are missing or the book could
    // not be read back: a warning, the book is saved and the log lists every missing word.
    std::string WordProof;
    bool WordsMissing = false;
};

// What the work folder held before a run, so that a stopped run can be undone there: for
// a new e-book the folder then holds again only the pictures chosen on the Images page
// (covers, Ex Libris picture), as before the run; for an imported package what the
// import copied (the files the run added go). Throws PlatformError when a picture cannot
// be read or written.
class WorkFolderBeforeRun {
public:
    WorkFolderBeforeRun(const Globals& globals, bool sourceNew);
    void Restore() const;

private:
    std::string folder_;
    bool sourceNew_;
    std::vector<std::pair<std::string, std::string>> pictures_;  // name, bytes (new e-book)
    std::vector<std::string> files_;                             // every file below the folder (package)
};

// The number of warnings the compiler's log reports (its summary line, else its entries).
int CompilerWarningCount(const std::string& logText);

// The notes after a publication as lines of text (CR LF between them), empty when there
// are none: the files not found, the references left out, the pictures without
// alternative text, the compiler's warnings. The sentence on the warnings ends with
// warningsLog, which tells where the author finds them (the window's error log by
// default; the command line says where its log is).
std::string PublicationNotes(const PublishOutcome& outcome, const std::string& warningsLog = "the error log lists them");

// The fixed texts of the Finished page.
inline constexpr const char* kPublicationCompleted = "Publication Completed";
inline constexpr const char* kPublicationFailed = "Publication Failed";
inline constexpr const char* kViewErrorLog = "View error log";
inline constexpr const char* kCompilationFailedText =
    "A problem occurred during ebook publication. Please review the error log and correct any "
    "problems in the source documents.";

// The sentence the Finished text gains when an EPUB copy was asked for.
inline constexpr const char* kEpubSavedText = "An EPUB copy for other e-readers is in the same folder.";
inline constexpr const char* kEpubFailedText = "The EPUB copy for other e-readers could not be made:";
// The first sentence when the assembly of a new e-book stopped (PlatformError): no
// compiler ran and nothing was saved.
inline constexpr const char* kAssemblyFailedText =
    "The ebook could not be assembled, so it was not published and nothing was saved.";

// What the publication run is told besides the record and the globals.
struct PublishOptions {
    bool SourceNew = true;         // a new e-book (not an imported package)
    bool ReaderInstalled = true;   // the reading application was found
    int BookWaitMilliseconds = kBookWaitMilliseconds;
    // Also save an EPUB copy of the compiled package beside the .lit book.
    bool SaveEpub = false;
    // The work folder is this run's own and removed after it (the command line's): the
    // book folder's files may then be its files under a second name (hard links) instead
    // of copies. Never for a work folder that lives on, whose files are rewritten in place.
    bool WorkFolderIsTemporary = false;
    // The front end's turn to process pending messages (run at the start, after the Ex Libris
    // clean-up and after the copies). Waits for files run the wait hook of the text
    // layer (SetWaitHook) instead.
    std::function<void()> ProcessMessages;
    // Run about every 100 ms while the compiler works: repaint, but take no input.
    std::function<void()> Repaint;
    // Told each step as it begins (PublicationSteps.h); called on the run's own thread.
    std::function<void(const RunStep& step)> Step;
};

// The publication run: compiles WorkFolder + PackageFileName with the compiler in
// ProgramFolder, judges the outcome from the compiler's log of this run (a log left by
// an earlier run never counts) and, on success, saves the sources (the Ex Libris picture
// its page shows too, so that the saved package publishes the same book again) and the
// book in the book folder DocumentsFolder + BaseName (with options.SaveEpub an EPUB copy
// after it), and
// answers what the Finished page shows. The book folder changes only when the whole new
// book is in place: every file is staged first and the earlier files are replaced
// together (platform/FileSystem.h FolderReplacement); a failed compilation, a book
// folder that cannot be made, a file that cannot be copied, or a file of the author's
// that the book would replace where the book folder is the documents' own folder fails
// the publication with a text naming it and leaves the folder as it was. Once the new
// book is saved, a file the earlier book's package named there that the new book does
// not name is removed (not where the book folder is the documents' own folder). A
// requested stop (platform/StopRequest.h) throws RunStopped and leaves it as it was too.
// Files are deleted only in the work folder and the book folder.
PublishOutcome Publish(PublicationRecord& info, Globals& globals, const PublishOptions& options);

// Entering the Publishing page: PublicationDate := today; for a new e-book
// (options.SourceNew) the assembly run with assembly; then Publish. An assembly that
// cannot read or write a file throws PlatformError (the window shows it; no compiler
// runs). The steps are told through options.Step, the conversions among them.
PublishOutcome RunPublishing(PublicationRecord& info, Globals& globals, const AssemblyInput& assembly,
                             const PublishOptions& options);

}  // namespace quillory
