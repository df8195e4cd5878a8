#include "package/Assembly.h"

#include <unordered_map>
#include <unordered_set>

#include "convert/OptimizeXHTML.h"
#include "markup/RuleTables.h"
#include "convert/TextToXhtml.h"
#include "frontmatter/CoverImages.h"
#include "frontmatter/ExLibrisPage.h"
#include "frontmatter/TableOfContents.h"
#include "package/DocumentIntake.h"
#include "package/LinkDiscovery.h"
#include "names/NameIndex.h"
#include "package/PackageFile.h"
#include "package/RenameRules.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

bool IsConvertible(const std::string& name) { return IsConvertedDocumentName(name); }

// A plain text named without an extension ("GPL-3") is renamed in the book's lists by
// its exact name only: as a bare word it may stand in any page's text or any title.
bool IsBareName(const std::string& oldName) { return IsTextDocumentName(oldName) && ExtractExtensionLower(oldName) != ".txt"; }

// The rules whose old names carry an extension: those are renamed wherever a page or a
// list writes them.
StringList RulesForNamesWithExtension(const StringList& renameList) {
    StringList rules;
    for (const std::string& rule : renameList) {
        const std::size_t eq = rule.find('=');
        if (eq == std::string::npos || !IsBareName(rule.substr(0, eq))) rules.Add(rule);
    }
    return rules;
}

// The bare names of the rules: a list line that is such a name, or begins with it and
// "=", takes the new name there.
void RenameBareNames(StringList& list, const StringList& renameList) {
    std::unordered_map<std::string, std::string> bare;
    for (const std::string& rule : renameList) {
        const std::size_t eq = rule.find('=');
        if (eq != std::string::npos && IsBareName(rule.substr(0, eq))) bare.emplace(rule.substr(0, eq), rule.substr(eq + 1));
    }
    if (bare.empty()) return;
    for (std::string& line : list.Lines()) {
        const std::size_t eq = line.find('=');
        const auto found = bare.find(line.substr(0, eq));
        if (found != bare.end()) line.replace(0, eq == std::string::npos ? line.size() : eq, found->second);
    }
}

// A text WriteUtf8File leaves unwritten: nothing but blanks and control characters.
bool IsBlank(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// Waits for a file the run has just written. WriteUtf8File writes nothing into a folder
// that does not exist; such a file never appears, and waiting for it would never end.
void WaitForWrittenFile(const std::string& path) {
    if (DirectoryExists(ExtractFilePath(path))) WaitForFile(path);
}

// A listed document that is gone (deleted, or left in the folder of an earlier Add)
// would leave the spine naming nothing: the run stops before the package is written.
// present tells whether a document is there: in the source folder before the files are
// copied, among the copied files after.
void RefuseMissingDocuments(const PublicationRecord& info, const Globals& globals,
                            const std::function<bool(const std::string&)>& present) {
    const Verdict found = CheckListedDocuments(info.SpineDocuments, globals.SourceFolder, present);
    if (!found.Accepted) throw PlatformError(found.Reason);
}

}  // namespace

StringList BuildRenameList(const StringList& manifestFiles) {
    StringList rules;
    // Names unique without regard to letter case: a book's files must stay apart on disks
    // and in readers that do not tell "FAQ.html.xhtml" from "faq.html.xhtml".
    std::unordered_set<std::string> taken;
    for (const std::string& entry : manifestFiles)
        if (!IsConvertible(entry)) taken.insert(LowerCase(entry));
    for (const std::string& entry : manifestFiles) {
        if (!IsConvertible(entry)) continue;
        std::string newName = entry + ".xhtml";
        for (int n = 2; !taken.insert(LowerCase(newName)).second; ++n) newName = entry + "-" + std::to_string(n) + ".xhtml";
        rules.Add(entry + "=" + newName);
    }
    if (!rules.Empty()) {
        rules.Add("toc.htm=toc.xhtml");
        rules.Add("toc.html=toc.xhtml");
        rules.Sort();
    }
    return rules;
}

void ConvertDocuments(PublicationRecord& info, const Globals& globals, const StringList& renameList,
                      const std::function<void(int number, int count, const std::string& document)>& converting,
                      StringList* outsideLinks) {
    StringList ignored;
    StringList& outside = outsideLinks ? *outsideLinks : ignored;
    if (info.ManifestFiles.Empty()) return;
    // A converted page writes a name as markup does, its "&" as "&amp;": the rules for the
    // pages match and write the names that way.
    StringList pageRenames;
    for (const std::string& rule : RulesForNamesWithExtension(renameList)) {
        const std::size_t eq = rule.find('=');
        pageRenames.Add(eq == std::string::npos ? rule
                                                : EscapeLooseAmpersands(rule.substr(0, eq)) + "=" +
                                                      EscapeLooseAmpersands(rule.substr(eq + 1)));
    }
    const RenameRules rules(pageRenames);
    // Old name -> new name; the rules are made from the manifest's own entries, so a
    // name is looked up as it is written (two files may differ in letter case only).
    std::unordered_map<std::string, std::string> newNames;
    for (const std::string& rule : renameList) {
        const std::size_t eq = rule.find('=');
        if (eq != std::string::npos) newNames.emplace(rule.substr(0, eq), rule.substr(eq + 1));
    }
    const NameIndex titles(info.TocTitles, true);
    // The documents with an entry of their own in the table of contents, by their exact
    // names: of two names that differ only in letter case, one may have joined through a link.
    std::unordered_set<std::string> entered;
    for (const std::string& line : info.TocTitles) entered.insert(line.substr(0, line.find('=')));
    int count = 0;
    for (const std::string& entry : info.ManifestFiles)
        if (IsConvertible(entry)) ++count;
    int number = 0;

    for (const std::string& entry : info.ManifestFiles) {
        if (!IsConvertible(entry)) continue;
        StopIfRequested();
        if (converting) converting(++number, count, entry);
        const auto found = newNames.find(entry);
        const std::string newName = found == newNames.end() ? std::string() : found->second;
        const std::string title = titles.Value(info.TocTitles, entry);

        const std::string source = globals.WorkFolder + entry;
        std::string text = ReadDocumentText(source);
        if (IsTextDocumentName(entry)) {
            TextToXhtml(text, title);
        } else {
            // A page without an entry in the table of contents (one that joined the book
            // through a link) keeps the title the document gives itself.
            std::string page;
            OptimizeDocument(text, title, page, entered.count(entry) == 0);
            text.swap(page);
        }
        (void)DeleteFileAt(source);  // the work folder's copy; the page is written anew below
        DropOutsideReferences(text, entry, outside);
        rules.Apply(text);
        if (newName.empty()) continue;  // no rule names it: nowhere to write the page
        // A document with nothing left to show still becomes a page (with an empty body):
        // the package lists it.
        if (IsBlank(text)) {
            text.clear();
            TextToXhtml(text, title);
        }
        const std::string target = globals.WorkFolder + newName;
        WriteUtf8File(target, AnsiToUtf8(text));
        WaitForWrittenFile(target);
    }
}

void AssignItemIds(PublicationRecord& info) {
    info.ItemIds.Clear();
    const NameIndex spine(info.SpineDocuments, false);
    int documents = 0, pagelets = 0;
    for (const std::string& entry : info.ManifestFiles) {
        if (ExtractExtensionLower(entry) != ".xhtml") continue;
        if (spine.Contains(entry))
            info.ItemIds.Add(entry + "=document_" + std::to_string(++documents));
        else
            info.ItemIds.Add(entry + "=pagelet_" + std::to_string(++pagelets));
    }
}

namespace {

// The run writes "<work folder><name>" for every document and for the book's own files;
// a name that leaves the folder ("../outside.htm", a book named "../evil") is refused
// before anything is written.
void RefuseNamesOutsideTheFolders(const PublicationRecord& info, const AssemblyInput& input) {
    for (const StringList* documents : {&input.DocumentList, &info.SpineDocuments})
        for (const std::string& name : *documents)
            if (!StaysInFolder(name))
                throw PlatformError("The document name \"" + name +
                                    "\" is not a plain file name: a document must lie in the source folder itself. "
                                    "Nothing was written.");
    for (const std::string* name : {&info.BaseName, &info.PackageFileName, &info.LitFileName})
        if (!name->empty() && !StaysInFolder(*name))
            throw PlatformError("The ebook file name \"" + *name +
                                "\" is not a plain file name: it may hold no \"/\" or \"\\\" and cannot be \".\" or "
                                "\"..\". Nothing was written.");
}

// The run writes pages and pictures of its own into the work folder (the table of
// contents, the Ex Libris page and picture, the covers, each converted page under its
// new name). A file of the author's by one of those names would be replaced by the
// generated one inside the book, its words lost: the run stops and names it.
void RefuseGeneratedNameClashes(const PublicationRecord& info, const Globals& globals, const AssemblyInput& input) {
    std::unordered_map<std::string, std::string> generated;  // lower-case name -> what the run writes there
    if (input.CreateToc) generated.emplace("toc.xhtml", "the table of contents");
    if (globals.PersonalizeEbook) {
        generated.emplace("ex libris.xhtml", "the Ex Libris page");
        generated.emplace(LowerCase(kExLibrisPicture.FileName), "the Ex Libris picture");
    }
    for (const PictureFile* cover : {&kDesktopCoverPicture, &kPocketPCCoverPicture})
        if (FileExists(globals.WorkFolder + cover->FileName)) generated.emplace(LowerCase(cover->FileName), "a cover picture");
    for (const std::string& entry : info.ManifestFiles)
        if (IsConvertible(entry)) generated.emplace(LowerCase(entry + ".xhtml"), "the converted page of \"" + entry + "\"");
    for (const std::string& entry : info.ManifestFiles) {
        const auto clash = generated.find(LowerCase(entry));
        if (clash == generated.end()) continue;
        throw PlatformError("The file \"" + entry + "\" has the name of " + clash->second +
                            ", which the ebook makes itself; the ebook cannot hold both. Rename the file (and the "
                            "links to it). Nothing was published.");
    }
}

}  // namespace

AssemblyNotes AssemblePackage(PublicationRecord& info, const Globals& globals, const AssemblyInput& input) {
    AssemblyNotes notes;
    RefuseNamesOutsideTheFolders(info, input);
    // 1-3: the spine, the files it brings along, their copies in the work folder.
    if (info.SpineDocuments.Empty()) FillSpineDocuments(info, input.DocumentList);
    RefuseMissingDocuments(info, globals, [&globals](const std::string& document) {
        return FileExists(globals.SourceFolder + document);
    });
    info.ManifestFiles.SetText(DiscoverLinkedFiles(info.SpineDocuments.Text(), globals.SourceFolder, input.CreateToc,
                                                  &notes.MissingFiles));
    StopIfRequested();
    RefuseGeneratedNameClashes(info, globals, input);
    CollectSources(info, globals);
    // A document deleted since it was looked for has left the list of copied files.
    {
        const NameIndex copied(info.ManifestFiles, false);
        RefuseMissingDocuments(info, globals, [&copied](const std::string& document) { return copied.Contains(document); });
    }

    // 4-8: new names, numbered titles, converted pages, renamed lists.
    const StringList renameList = BuildRenameList(info.ManifestFiles);
    NumberTocTitles(info, globals.ChapterHeading);
    ConvertDocuments(info, globals, renameList, input.Converting, &notes.OutsideLinks);
    const RenameRules rules(RulesForNamesWithExtension(renameList));
    for (StringList* list : {&info.ManifestFiles, &info.SpineDocuments, &info.TocTargets, &info.TocIncluded,
                             &info.TocTitles, &info.TocDescriptions}) {
        ApplyRenamesToList(*list, rules);
        RenameBareNames(*list, renameList);
    }

    // 9-12: identifiers, covers, package file, front matter.
    AssignItemIds(info);
    WriteTitleCovers(globals, info.Title, info.AuthorFirstName + " " + info.AuthorLastName, input.DesktopCoverBackground,
                     input.PocketPCCoverBackground, input.Lettering);
    WritePackageFile(info, globals, input.CreateToc);
    if (input.CreateToc) {
        WriteTocPage(info, globals.WorkFolder);
        WaitForWrittenFile(globals.WorkFolder + "toc.xhtml");
    }
    if (AddsExLibrisPage(globals)) {
        WriteShownExLibrisPicture(globals, JpegPicture::FromJpegData(input.ExLibrisImageJpeg));
        WriteExLibrisPage(globals);
    }
    return notes;
}

}  // namespace quillory
