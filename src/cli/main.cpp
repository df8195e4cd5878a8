// quillory-publish-run: the wizard's publication from the command line, started by
// quillory-publish (Launcher.cpp) for everything but its questions. It fills the record
// and the globals as the pages would, with the pages' rules and defaults, runs the same
// assembly and publication, and reports on standard error. Exit status: 0 the e-book is
// in the book folder, 1 the publication failed, 2 bad arguments or documents.
#include <QCoreApplication>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontmatter/ExLibrisPage.h"
#include "book/Globals.h"
#include "book/Metadata.h"
#include "book/PublicationRecord.h"
#include "book/Settings.h"
#include "book/Vocabularies.h"
#include "cli/CommandLine.h"
#include "cli/JsonOutcome.h"
#include "frontmatter/CoverImages.h"
#include "frontmatter/TableOfContents.h"
#include "package/Assembly.h"
#include "package/DocumentIntake.h"
#include "package/PackageImport.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "platform/TextFiles.h"
#include "platform/UserFolders.h"
#include "publish/BookCounts.h"
#include "publish/CompilerLog.h"
#include "publish/Publication.h"
#include "publish/PublicationSteps.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"

using namespace quillory;
using namespace quillory::cli;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitBadArguments = 2;

// A refusal: the message for standard error and the exit status.
struct Refusal {
    int Status;
    std::string Message;
};

// UTF-8 text with plain line ends and none at its end.
std::string PlainLines(const std::string& out) {
    std::string plain;
    plain.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) plain += out[i];
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    return plain;
}

// 8-bit text (references beyond U+00FF) to the terminal's UTF-8, with plain line ends.
std::string ForTerminal(const std::string& text) { return PlainLines(ReferencesToUtf8(ReplaceControlCharacters(text))); }

[[noreturn]] void Refuse(int status, const std::string& message8bit) { throw Refusal{status, ForTerminal(message8bit)}; }

// A rule's verdict: a refusal ends the run with status 2.
void Check(const Verdict& verdict) {
    if (!verdict.Accepted) Refuse(kExitBadArguments, verdict.Reason);
}

// A path typed on the command line as the file layer's 8-bit absolute path.
std::string PathArgument(const std::string& typed) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(typed, ec);
    return FromNativePath(ec ? typed : absolute.lexically_normal().string());
}

class Progress {
public:
    explicit Progress(bool quiet) : quiet_(quiet) {}
    void Step(const std::string& line) const {
        if (!quiet_) std::fprintf(stderr, "quillory-publish: %s\n", line.c_str());
    }

private:
    bool quiet_;
};

// A private program folder for this run: the compiler beside it (its log lands beside
// it), the work folder in it, and a copy of the wizard's settings when there are any.
// Several commands and the wizard can so run at once.
std::string MakeRunFolder(Globals& globals, RunReport& report) {
    const std::string installed = ExecutableFolder();
    if (!FileExists(installed + kCompilerFileName))
        Refuse(kExitFailed, "The compiler " + installed + kCompilerFileName +
                                " is missing. Reinstall Quillory so that it lies beside quillory-publish.");
    std::string pattern = (std::filesystem::temp_directory_path() / "quillory-publish-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Refuse(kExitFailed, "The work folder could not be made in " + pattern + ".");
    const std::string folder = IncludeTrailingSlash(FromNativePath(pattern));
    const std::string compiler = folder + kCompilerFileName;
    // A hard link where the file system allows it; a copy otherwise.
    std::error_code ec;
    std::filesystem::create_hard_link(ToNativePath(installed + kCompilerFileName), ToNativePath(compiler), ec);
    if (ec) {
        if (!CopyFileReplacing(installed + kCompilerFileName, compiler))
            Refuse(kExitFailed, "The compiler could not be copied into the work folder " + folder + ".");
        std::filesystem::permissions(ToNativePath(compiler), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add, ec);
    }
    globals.ProgramFolder = folder;
    globals.WorkFolder = folder + kWorkFolderName + "/";
    if (!CreateFolder(globals.WorkFolder)) Refuse(kExitFailed, "The work folder " + globals.WorkFolder + " could not be made.");
    if (FileExists(installed + kSettingsFileName) &&
        !CopyFileReplacing(installed + kSettingsFileName, folder + kSettingsFileName)) {
        const std::string warning = "the wizard's settings " + ForTerminal(installed + kSettingsFileName) +
                                    " could not be read; its defaults are used.";
        std::fprintf(stderr, "quillory-publish: warning: %s\n", warning.c_str());
        report.Warnings.push_back({"", warning});
    }
    return folder;
}

// Interrupted (Ctrl-C, a closed terminal, kill): the handler only notes the signal; the
// run stops at its next step or within 100 ms while the compiler works (the compiler is
// ended with it), and the work folder is removed as after any other ending.
volatile sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signal) {
    gSignal = signal;
    RequestStop(signal);  // the core's long loops end the run too
}

void StopOnSignals() {
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

struct Interrupted {
    int Signal;
};

void StopIfInterrupted() {
    if (gSignal != 0) throw Interrupted{gSignal};
}

bool ParseColour(const std::string& text, RgbColor& colour) {
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned value = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    colour = RgbColor{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value)};
    return true;
}

void CheckDocumentsFolder(const Globals& globals) {
    if (!DirectoryExists(globals.DocumentsFolder))
        Refuse(kExitBadArguments, "The documents folder " + globals.DocumentsFolder + " does not exist.");
}

// The options that only a new e-book uses.
void RefuseNewBookOptions(const PublishRequest& request) {
    static const char* const newBookOnly[] = {
        "--title", "--first-name", "--last-name", "--file-name", "--type", "--language", "--identifier",
        "--scheme", "--subject", "--description", "--coverage", "--toc", "--no-toc", "--heading", "--toc-title",
        "--toc-exclude", "--cover-desktop", "--cover-pocketpc", "--ex-libris-picture", "--background",
        "--quality", "--ex-libris", "--no-ex-libris", "--ex-libris-caption", "--ex-libris-name",
        "--ex-libris-location", "--ex-libris-date"};
    for (const std::string& given : request.Given)
        for (const char* name : newBookOnly)
            if (given == name) Refuse(kExitBadArguments, "The option " + given + " is not used with --package: the package holds the book's own.");
    if (!request.Documents.empty())
        Refuse(kExitBadArguments, "Documents and --package cannot be given together.");
}

// The documents: every one from one folder, of a kind a new e-book takes; then the
// intake's rules (encodings, the table of contents page, names listed twice, case twins).
StringList TakeDocuments(const PublishRequest& request, Globals& globals) {
    std::vector<std::string> paths;
    for (const std::string& typed : request.Documents) {
        const std::string path = PathArgument(typed);
        if (DirectoryExists(path))
            Refuse(kExitBadArguments, "The document " + path + " is a folder: name the documents in it.");
        if (!FileExists(path)) Refuse(kExitBadArguments, "The document " + path + " does not exist.");
        Check(CheckDocumentKind(path));
        if (globals.SourceFolder.empty()) globals.SourceFolder = ExtractFilePath(path);
        if (ExtractFilePath(path) != globals.SourceFolder)
            Refuse(kExitBadArguments, "The document " + path + " is not in the folder " + globals.SourceFolder +
                                          ": every document is read from the folder of the first one. Copy it there.");
        paths.push_back(path);
    }
    const DocumentIntake intake = quillory::TakeDocuments(StringList(), paths);
    Check(intake.Kinds);
    Check(intake.Encodings);
    if (intake.Added.Empty()) Refuse(kExitBadArguments, "No document to publish: name at least one document, or --package.");
    return intake.Added;
}

// The Content and Description pages.
void FillContent(const PublishRequest& request, PublicationRecord& info) {
    const Vocabulary& types = ContentTypes();
    const int type = request.Type.empty() ? static_cast<int>(types.Start) : types.Find(request.Type);
    if (type < 0)
        Refuse(kExitBadArguments, "The content type \"" + request.Type + "\" is not one of the wizard's (see --help), e.g. \"" +
                                      types.Default() + "\".");
    info.DocType = types.Items[static_cast<std::size_t>(type)];

    const Vocabulary& languages = Languages();
    const int language = request.Language.empty() ? static_cast<int>(languages.Start) : FindLanguageCode(request.Language);
    if (language < 0)
        Refuse(kExitBadArguments, "The language code \"" + request.Language + "\" is not one of the wizard's (see --help), e.g. \"" +
                                      LanguageCode(languages.Default()) + "\".");
    info.Language = LanguageCode(languages.Items[static_cast<std::size_t>(language)]);

    const std::string value = Trim(Utf8ToAnsi(request.Identifier));
    const std::string scheme = Trim(Utf8ToAnsi(request.Scheme));
    if (value.empty() != scheme.empty())
        Refuse(kExitBadArguments, "--identifier and --scheme go together: give both, or neither for a generated identifier.");
    // A scheme of the list is written as the list writes it; any other as typed.
    const int known = IdentifierSchemes().Find(scheme);
    const BookIdentifier identifier =
        ChooseIdentifier(value.empty() ? std::string(kNoIdentifierScheme)
                                       : known >= 0 ? IdentifierSchemes().Items[static_cast<std::size_t>(known)] : scheme,
                         value);
    info.IdentifierScheme = identifier.Scheme;
    info.IdentifierValue = identifier.Value;

    const Vocabulary& subjects = Subjects();
    std::vector<bool> ticked(subjects.Items.size(), false);
    for (const std::string& subject : request.Subjects) {
        const int at = subjects.Find(subject);
        if (at < 0) Refuse(kExitBadArguments, "The subject \"" + subject + "\" is not one of the wizard's (see --help), e.g. \"Poetry\".");
        ticked[static_cast<std::size_t>(at)] = true;
    }
    for (std::size_t i = 0; i < ticked.size(); ++i)
        if (ticked[i]) info.Subjects.Add(subjects.Items[i]);
    info.Description = Utf8ToAnsi(request.Description);
    info.Coverage = Utf8ToAnsi(request.Coverage);
    // A book may go without both; one given asks for the other, as on the Description page.
    Check(CheckDescription(info.Description, info.Coverage));
}

// "DOC[#ANCHOR]" as an entry of the table of contents.
std::string TocTarget(const PublicationRecord& info, const std::string& typed) {
    const std::string target = Utf8ToAnsi(typed);
    if (info.TocTargets.IndexOf(target) < 0)
        Refuse(kExitBadArguments, "\"" + target + "\" is no entry of the table of contents; its entries are:\r\n" +
                                      info.TocTargets.Text());
    return target;
}

// The Table of Contents page: its entries as the page fills them, then the titles and
// exclusions asked for, then the page's check of the titles.
void FillToc(const PublishRequest& request, PublicationRecord& info, const StringList& documents, const Globals& globals) {
    BuildTocEntries(info, documents, globals.SourceFolder);
    for (const std::string& typed : request.TocTitles) {
        const std::size_t eq = typed.find('=');
        if (eq == std::string::npos)
            Refuse(kExitBadArguments, "--toc-title \"" + typed + "\" needs the form DOC[#ANCHOR]=TITLE.");
        // An entry given a title is wanted in the table of contents, also one that started
        // unticked for repeating an earlier title.
        const std::string target = TocTarget(info, typed.substr(0, eq));
        info.TocTitles.SetValue(target, Utf8ToAnsi(typed.substr(eq + 1)));
        info.TocIncluded.SetValue(target, "True");
    }
    for (const std::string& typed : request.TocExcludes) info.TocIncluded.SetValue(TocTarget(info, typed), "False");
    const TocTitleCheck check = ValidateTocTitles(info);
    if (check.Duplicates) Refuse(kExitBadArguments, check.Warning);
}

// The Images page: the chosen pictures made in the work folder, and the picture the Ex
// Libris preview would show.
std::string FillPictures(const PublishRequest& request, Globals& globals) {
    if (!request.Quality.empty()) {
        const int quality = JpegQualityNamed(request.Quality);
        if (quality == 0) {
            std::string words;
            for (const JpegQualityChoice& choice : kJpegQualities)
                words += (words.empty() ? "" : " or ") + std::string(choice.Word);
            Refuse(kExitBadArguments, "--quality \"" + request.Quality + "\": give " + words + ".");
        }
        globals.JpegQuality = quality;
    }
    RgbColor background{255, 255, 255};
    if (!request.Background.empty() && !ParseColour(request.Background, background))
        Refuse(kExitBadArguments, "--background \"" + request.Background + "\": give a colour as #RRGGBB.");
    const std::pair<PictureKind, std::string> chosen[] = {{PictureKind::DesktopCover, request.CoverDesktop},
                                                         {PictureKind::PocketPCCover, request.CoverPocketPC},
                                                         {PictureKind::ExLibris, request.ExLibrisPicture}};
    for (const auto& [kind, typed] : chosen) {
        if (typed.empty()) continue;
        const std::string path = PathArgument(typed);
        if (!FileExists(path)) Refuse(kExitBadArguments, "The picture " + path + " does not exist.");
        try {
            ChoosePicture(globals, kind, path, background);
        } catch (const PlatformError& e) {
            Refuse(kExitBadArguments, std::string(e.what()));
        }
    }
    return ExLibrisPreviewJpeg(globals);
}

// What is asked before anything is made: the documents folder, a usable SOURCE_DATE_EPOCH
// and, for a package, no option of a new e-book.
void CheckRequest(const PublishRequest& request, Globals& globals) {
    globals.DocumentsFolder = IncludeTrailingSlash(request.DocumentsFolder.empty() ? DocumentsFolder()
                                                                                   : PathArgument(request.DocumentsFolder));
    // Dates come from SOURCE_DATE_EPOCH when it is set: a value that is no time is refused
    // rather than silently replaced by the clock.
    if (const std::string problem = SourceDateEpochProblem(); !problem.empty()) Refuse(kExitBadArguments, problem);
    if (!request.Package.empty()) RefuseNewBookOptions(request);
    CheckDocumentsFolder(globals);
}

// The wizard's saved settings (the run folder's copy), or its defaults; the source folder
// stays as it was.
void LoadWizardSettings(Globals& globals) {
    const std::string sourceFolderBefore = globals.SourceFolder;
    globals.SourceFolder = globals.DocumentsFolder;
    LoadSettings(globals);
    globals.SourceFolder = sourceFolderBefore;
}

// The Title and Author pages: the book's title, its author and the name of its files.
void NameNewBook(const PublishRequest& request, PublicationRecord& info, const Globals& globals) {
    if (Trim(request.Title).empty()) Refuse(kExitBadArguments, "A new e-book needs --title.");
    if (Trim(request.FirstName).empty() || Trim(request.LastName).empty())
        Refuse(kExitBadArguments, "A new e-book needs the author's --first-name and --last-name.");
    info.Title = CleanTypedName(Utf8ToAnsi(request.Title));
    info.AuthorFirstName = CleanTypedName(Utf8ToAnsi(request.FirstName));
    info.AuthorLastName = CleanTypedName(Utf8ToAnsi(request.LastName));
    info.BaseName = request.FileName.empty() ? DefaultBaseName(info.AuthorFirstName, info.AuthorLastName, info.Title)
                                             : CleanTypedName(Utf8ToAnsi(request.FileName));
    Check(CheckNameCharacters("The file name", info.BaseName));
    if (!IsUsableBaseName(info.BaseName))
        Refuse(kExitBadArguments, "The file name \"" + info.BaseName + "\" cannot name the e-book's files.");
    Check(CheckBookNameLength(info.BaseName, globals.DocumentsFolder));
    info.LitFileName = info.BaseName + ".lit";
    info.PackageFileName = info.BaseName + ".opf";
}

// The Ex Libris page's choices over the wizard's saved ones.
void FillExLibris(const PublishRequest& request, Globals& globals, const Progress& progress) {
    if (request.ExLibris >= 0) globals.PersonalizeEbook = request.ExLibris == 1;
    if (request.HasCaption) globals.ExLibrisCaption = Utf8ToAnsi(request.Caption);
    if (request.HasName) globals.ExLibrisName = Utf8ToAnsi(request.Name);
    if (request.HasLocation) globals.ExLibrisLocation = Utf8ToAnsi(request.Location);
    if (request.HasDate) globals.ExLibrisDate = Utf8ToAnsi(request.Date);
    if (globals.PersonalizeEbook && !AddsExLibrisPage(globals)) progress.Step(kExLibrisNameMissingNote);
}

// A new e-book, page by page as the wizard asks for it.
void DescribeNewBook(const PublishRequest& request, const Progress& progress, PublicationRecord& info, Globals& globals,
                     AssemblyInput& input) {
    NameNewBook(request, info, globals);
    FillContent(request, info);

    input.DocumentList = TakeDocuments(request, globals);
    input.CreateToc = request.Toc;
    if (!request.Toc && (!request.TocTitles.empty() || !request.TocExcludes.empty() || request.HasHeading))
        Refuse(kExitBadArguments, "--heading, --toc-title and --toc-exclude need the table of contents (drop --no-toc).");
    if (request.HasHeading) globals.ChapterHeading = Utf8ToAnsi(request.Heading);
    if (request.Toc) FillToc(request, info, input.DocumentList, globals);

    FillExLibris(request, globals, progress);
    progress.Step(kPicturesStep);
    input.ExLibrisImageJpeg = FillPictures(request, globals);
    RgbColor background = kWhite;
    if (ParseColour(request.Background, background))
        input.DesktopCoverBackground = input.PocketPCCoverBackground = background;
}

// An existing package, imported as the Source page's Browse does.
void ImportPackage(const PublishRequest& request, PublicationRecord& info, Globals& globals, RunReport& report) {
    const std::string path = PathArgument(request.Package);
    if (DirectoryExists(path))
        Refuse(kExitBadArguments, "The package " + path + " is a folder: name the package file (.opf) in it.");
    if (!FileExists(path)) Refuse(kExitBadArguments, "The package " + path + " does not exist.");
    if (ExtractExtensionLower(path) != ".opf")
        Refuse(kExitBadArguments, "The file " + path + " is not a package: --package takes an Open eBook package file (.opf).");
    const ImportResult imported = ChoosePackageFile(info, globals, path);
    if (!imported.Accepted)
        Refuse(kExitBadArguments, imported.Warning.empty() ? "The package " + path + " cannot be read." : imported.Warning);
    report.Author = ReadPackageAuthor(path);
}

// The book the report speaks of, and where its files will lie.
void NameBookInReport(const PublicationRecord& info, const Globals& globals, bool newBook, RunReport& report) {
    report.Title = ForTerminal(info.Title);
    if (newBook) report.Author = ForTerminal(info.AuthorFirstName + " " + info.AuthorLastName);
    if (info.BaseName.empty()) return;
    const std::string folder = IncludeTrailingSlash(globals.DocumentsFolder) + info.BaseName + "/";
    report.BookFolder = ToNativePath(folder.substr(0, folder.size() - 1));
    report.Book = ToNativePath(folder + info.LitFileName);
    report.Package = ToNativePath(folder + info.PackageFileName);
}

// The assembly and the publication, the run's steps told as they begin; an interruption
// before the book is saved ends the run there.
PublishOutcome Publish(PublicationRecord& info, Globals& globals, const AssemblyInput& input, PublishOptions& options,
                       const Progress& progress) {
    options.Step = [&progress](const RunStep& step) {
        if (!step.BookSaved) StopIfInterrupted();
        progress.Step(ForTerminal(step.Text));
    };
    options.Repaint = StopIfInterrupted;  // while the compiler works
    try {
        return RunPublishing(info, globals, input, options);
    } catch (const PlatformError& e) {
        Refuse(kExitFailed, std::string(kAssemblyFailedText) + "\r\n" + e.what());
    }
}

// The compiler's warnings, the files the book could not take and the word proof, for
// the report.
void RecordOutcome(const PublishOutcome& outcome, RunReport& report) {
    for (const LogWarning& warning : LogWarnings(outcome.LogText))
        report.Warnings.push_back({warning.Document, PlainLines(warning.Text)});  // the log is UTF-8
    // Files the book could not take, each with the page that names it ("page: target").
    const auto addNotes = [&report](const StringList& lines, const std::string& what) {
        for (const std::string& line : lines) {
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos)
                report.Notes.push_back({"", ForTerminal(what + line)});
            else
                report.Notes.push_back({ForTerminal(line.substr(0, colon)), ForTerminal(what + line.substr(colon + 2))});
        }
    };
    addNotes(outcome.MissingFiles, "not found, left out: ");
    addNotes(outcome.OutsideLinks, "outside the documents' folder, left out: ");
    addNotes(outcome.PicturesWithoutAlt, "no alternative text: ");
    // The word proof: whether every word arrived, and its sentence.
    if (!outcome.WordProof.empty()) {
        report.ProofFigures.push_back({"complete", outcome.WordsMissing ? 0.0 : 1.0});
        report.ProofText = ForTerminal(outcome.WordProof);
    }
}

// A run that saved no book ends with the compiler's first error and where its log is.
[[noreturn]] void RefuseUnfinished(const PublishOutcome& outcome, const PublishRequest& request, const Globals& globals,
                                   RunReport& report) {
    report.Book.clear();  // no book was saved
    std::string message = outcome.FinishedText;
    const std::string error = FirstLogError(Utf8ToAnsi(outcome.LogText));  // the log is UTF-8
    if (!error.empty()) message += "\r\n" + error;
    message += request.KeepWorkFolder ? "\r\nThe whole log: " + globals.ProgramFolder + kCompilerLogName
                                      : std::string("\r\nRun again with --keep-work-folder to keep the whole log.");
    Refuse(kExitFailed, message);
}

// The saved book and its EPUB copy: their paths on standard output (without --json),
// the book's counts in the report (with --json). The .lit book is the publication: a failed copy is
// told, even with --quiet, and the run still succeeds.
void TellSavedBook(const PublishOutcome& outcome, const PublishRequest& request, const PublicationRecord& info,
                   const Progress& progress, RunReport& report) {
    progress.Step("saved " + ForTerminal(outcome.SavedBook));
    if (!request.Json) std::printf("%s\n", ToNativePath(outcome.SavedBook).c_str());
    // Only the report of --json shows the counts; reading every page again is not done
    // for nothing.
    if (request.Json) {
        try {
            report.Counts = CountBook(outcome.BookFolder + "/" + info.PackageFileName);
        } catch (const PlatformError& e) {
            report.Warnings.push_back({report.Package, ForTerminal(e.what())});
        }
    }
    if (outcome.EpubSaved) {
        progress.Step("saved " + ForTerminal(outcome.SavedEpub));
        if (!request.Json) std::printf("%s\n", ToNativePath(outcome.SavedEpub).c_str());
        report.Epub = ToNativePath(outcome.SavedEpub);
    } else if (request.Epub) {
        std::fprintf(stderr, "quillory-publish: warning: %s %s\n", kEpubFailedText,
                     ForTerminal(outcome.EpubProblem).c_str());
        report.Warnings.push_back({ToNativePath(outcome.SavedEpub),
                                   std::string(kEpubFailedText) + " " + ForTerminal(outcome.EpubProblem)});
    }
}

// Files the book could not take and the compiler's warnings (not with --quiet), and the
// word proof: its sentence as a progress line, missing words as a warning told even with
// --quiet (the book is published all the same). The work folder, and the compiler's log
// in it, is removed after the run unless kept.
void TellNotesAndProof(const PublishOutcome& outcome, const PublishRequest& request, const Globals& globals,
                       const Progress& progress) {
    const std::string notes = PublicationNotes(
        outcome, request.KeepWorkFolder ? "the log " + globals.ProgramFolder + kCompilerLogName + " lists them"
                                        : std::string("run again with --keep-work-folder to keep the log that lists them"));
    if (!notes.empty() && !request.Quiet) std::fprintf(stderr, "quillory-publish: note: %s\n", ForTerminal(notes).c_str());
    if (outcome.WordsMissing)
        std::fprintf(stderr, "quillory-publish: warning: %s%s\n", ForTerminal(outcome.WordProof).c_str(),
                     request.KeepWorkFolder ? "" : " Run again with --keep-work-folder to keep the log.");
    else if (!outcome.WordProof.empty())
        progress.Step(ForTerminal(outcome.WordProof));
}

int Run(const PublishRequest& request, const Progress& progress, std::string& runFolder, RunReport& report) {
    Globals globals;
    PublicationRecord info;
    const bool newBook = request.Package.empty();
    CheckRequest(request, globals);
    runFolder = MakeRunFolder(globals, report);
    LoadWizardSettings(globals);

    PublishOptions options;
    options.SourceNew = newBook;
    options.SaveEpub = request.Epub;  // never from the wizard's setting: a script's output stays as it asked
    options.WorkFolderIsTemporary = !request.KeepWorkFolder;  // removed after the run: the book shares its files
    AssemblyInput input;
    progress.Step(kReadingStep);
    if (newBook)
        DescribeNewBook(request, progress, info, globals, input);
    else
        ImportPackage(request, info, globals, report);
    NameBookInReport(info, globals, newBook, report);

    const PublishOutcome outcome = Publish(info, globals, input, options, progress);
    RecordOutcome(outcome, report);
    if (!outcome.Completed) RefuseUnfinished(outcome, request, globals, report);
    TellSavedBook(outcome, request, info, progress, report);
    TellNotesAndProof(outcome, request, globals, progress);
    return 0;
}

// With --json, the report on standard output; the status unchanged.
int Finish(const PublishRequest& request, RunReport& report, int status,
           std::chrono::steady_clock::time_point started) {
    if (request.Json) {
        report.Status = status;
        report.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s\n", JsonOutcome(report).c_str());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    QCoreApplication app(argc, argv);
    PublishRequest request;
    RunReport report;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string problem = ParseCommandLine(args, request);
    if (!problem.empty()) {
        std::fprintf(stderr, "quillory-publish: %s\nTry 'quillory-publish --help'.\n", problem.c_str());
        // Arguments that cannot be read still answer in JSON when they ask for it.
        for (const std::string& arg : args)
            if (arg == "--json") request.Json = true;
        report.Message = problem;
        return Finish(request, report, kExitBadArguments, started);
    }
    // A refusal still names the book it was asked to make, as typed.
    report.Title = Trim(request.Title);
    report.Author = Trim(Trim(request.FirstName) + " " + Trim(request.LastName));
    if (int status = 0; AnswerQuestion(request, status)) return status;
    if (request.Package.empty() && request.Documents.empty()) {
        std::fprintf(stderr, "quillory-publish: no document to publish: name documents, or --package.\nTry 'quillory-publish --help'.\n");
        report.Message = "no document to publish: name documents, or --package.";
        return Finish(request, report, kExitBadArguments, started);
    }
    const Progress progress(request.Quiet);
    std::string runFolder;
    int status = 0;
    StopOnSignals();
    try {
        status = Run(request, progress, runFolder, report);
    } catch (const Refusal& refusal) {
        std::fprintf(stderr, "quillory-publish: %s\n", refusal.Message.c_str());
        status = refusal.Status;
        report.Message = refusal.Message;
    } catch (const PlatformError& e) {
        report.Message = ForTerminal(e.what());
        std::fprintf(stderr, "quillory-publish: %s\n", report.Message.c_str());
        status = kExitFailed;
    } catch (const Interrupted& interrupted) {
        std::fprintf(stderr, "quillory-publish: interrupted; nothing more was published.\n");
        status = 128 + interrupted.Signal;
        report.Message = "interrupted; nothing more was published.";
    } catch (const RunStopped& stopped) {
        std::fprintf(stderr, "quillory-publish: interrupted; nothing more was published.\n");
        status = 128 + stopped.Reason;
        report.Message = "interrupted; nothing more was published.";
    }
    if (!runFolder.empty()) {
        if (request.KeepWorkFolder) {
            std::fprintf(stderr, "quillory-publish: work folder kept: %s\n", ForTerminal(runFolder).c_str());
        } else {
            std::error_code ec;
            std::filesystem::remove_all(ToNativePath(runFolder), ec);
        }
    }
    return Finish(request, report, status, started);
}
