#include "package/Assembly.h"

#include <unordered_map>

#include "convert/OptimizeXHTML.h"
#include "markup/RuleTables.h"
#include "convert/TextToXhtml.h"
#include "frontmatter/CoverImages.h"
#include "frontmatter/ExLibris01.h"
#include "frontmatter/TOCPage01.h"
#include "package/DocumentIntake.h"
#include "package/LinkDiscovery.h"
#include "names/NameIndex.h"
#include "package/PackageFile.h"
#include "package/RenameRules.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

bool IsConvertible(const std::string& name) {
    const std::string ext = ExtractExtensionLower(name);
    return ext == ".htm" || ext == ".html" || ext == ".txt";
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
void RefuseMissingDocuments(const TPackageFileInfo& info, const Globals& globals) {
    const Verdict present = CheckListedDocuments(info.SpineDocuments, globals.SourceFolder);
    if (!present.Accepted) throw PlatformError(present.Reason);
}

}  // namespace

StringList BuildRenameList(const StringList& manifestFiles) {
    StringList rules;
    for (const std::string& entry : manifestFiles)
        if (IsConvertible(entry)) rules.Add(entry + "=" + entry + ".xhtml");
    if (!rules.Empty()) {
        rules.Add("toc.htm=toc.xhtml");
        rules.Add("toc.html=toc.xhtml");
        rules.Sort();
    }
    return rules;
}

void ConvertDocuments(TPackageFileInfo& info, const Globals& globals, const StringList& renameList,
                      const std::function<void(int number, int count)>& converting) {
    if (info.ManifestFiles.Empty()) return;
    // A converted page writes a name as markup does, its "&" as "&amp;": the rules for the
    // pages match and write the names that way.
    StringList pageRenames;
    for (const std::string& rule : renameList) {
        const std::size_t eq = rule.find('=');
        pageRenames.Add(eq == std::string::npos ? rule
                                                : EscapeLooseAmpersands(rule.substr(0, eq)) + "=" +
                                                      EscapeLooseAmpersands(rule.substr(eq + 1)));
    }
    const RenameRules rules(pageRenames);
    std::unordered_map<std::string, std::string> newNames;  // old name, lower case -> new name
    for (const std::string& rule : renameList) {
        const std::size_t eq = rule.find('=');
        if (eq != std::string::npos) newNames.emplace(LowerCase(rule.substr(0, eq)), rule.substr(eq + 1));
    }
    const NameIndex titles(info.TocTitles, true);
    int count = 0;
    for (const std::string& entry : info.ManifestFiles)
        if (IsConvertible(entry)) ++count;
    int number = 0;

    for (const std::string& entry : info.ManifestFiles) {
        if (!IsConvertible(entry)) continue;
        if (converting) converting(++number, count);
        const auto found = newNames.find(LowerCase(entry));
        const std::string newName = found == newNames.end() ? std::string() : found->second;
        const std::string title = titles.Value(info.TocTitles, entry);

        const std::string source = globals.WorkFolder + entry;
        std::string text = ReadDocumentText(source);
        if (ExtractExtensionLower(entry) == ".txt") {
            TextToXhtml(text, title);
        } else {
            std::string page;
            OptimizeDocument(text, title, page);
            text.swap(page);
        }
        (void)DeleteFileAt(source);  // the work folder's copy; the page is written anew below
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

void AssignItemIds(TPackageFileInfo& info) {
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
void RefuseNamesOutsideTheFolders(const TPackageFileInfo& info, const AssemblyInput& input) {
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

}  // namespace

void AssemblePackage(TPackageFileInfo& info, const Globals& globals, const AssemblyInput& input) {
    RefuseNamesOutsideTheFolders(info, input);
    // 1-3: the spine, the files it brings along, their copies in the work folder.
    if (info.SpineDocuments.Empty()) FillSpineDocuments(info, input.DocumentList);
    RefuseMissingDocuments(info, globals);
    info.ManifestFiles.SetText(DiscoverLinkedFiles(info.SpineDocuments.Text(), globals.SourceFolder, input.CreateToc));
    CollectSources(info, globals);

    // 4-8: new names, numbered titles, converted pages, renamed lists.
    const StringList renameList = BuildRenameList(info.ManifestFiles);
    NumberTocTitles(info, globals.ChapterHeading);
    ConvertDocuments(info, globals, renameList, input.Converting);
    const RenameRules rules(renameList);
    for (StringList* list : {&info.ManifestFiles, &info.SpineDocuments, &info.TocTargets, &info.TocIncluded,
                             &info.TocTitles, &info.TocDescriptions})
        ApplyRenamesToList(*list, rules);

    // 9-12: identifiers, package file, front matter.
    AssignItemIds(info);
    WritePackageFile(info, globals, input.CreateToc);
    if (input.CreateToc) {
        WriteTocPage(info, globals.WorkFolder);
        WaitForWrittenFile(globals.WorkFolder + "toc.xhtml");
    }
    if (AddsExLibrisPage(globals)) {
        WriteShownExLibrisPicture(globals, JpegPicture::FromJpegData(input.ExLibrisImageJpeg));
        WriteExLibrisPage(globals);
    }
}

}  // namespace quillory
