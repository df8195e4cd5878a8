#include "package/PackageImport.h"

#include <unordered_map>
#include <unordered_set>

#include "package/LinkDiscovery.h"
#include "markup/XmlEscape.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

bool IsSupportedSource(const std::string& name) {
    const std::string ext = ExtractExtensionLower(name);
    for (const char* e : {".css", ".xhtml", ".xml", ".gif", ".jpg", ".jpeg", ".png"})
        if (ext == e) return true;
    return false;
}

// The text between the first "<dc:Title>" and the next "</dc:Title>", empty when either
// is missing.
std::string ReadTitle(const std::string& text) {
    const int open = FindText("<dc:Title>", text, 1, Match::IgnoringCase);
    if (open == 0) return {};
    const int first = open + 10;
    const int close = FindText("</dc:Title>", text, first, Match::IgnoringCase);
    if (close == 0 || close < first) return {};
    return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(close - first));
}

std::string QuotedLines(const StringList& names) {
    std::string out;
    for (const std::string& name : names) out += "\"" + name + "\"\r\n";
    return out;
}

}  // namespace

ImportResult ImportPackageFile(PublicationRecord& info, const Globals& globals, const std::string& path) {
    info.ManifestFiles.Clear();
    if (path.empty() || !FileExists(path)) return {};
    TextEncoding code = DetectFileEncoding(path);
    // Text in UTF-16 or UTF-32 without its mark is refused like marked text: read as
    // 8-bit text it would reach the compiler as a package of NUL bytes.
    if (code == TextEncoding::Ansi) {
        const TextEncoding unmarked = DetectDocumentEncoding(path);
        if (unmarked != TextEncoding::Binary) code = unmarked;
    }
    if (code != TextEncoding::Ansi && code != TextEncoding::Utf8)
        return {false, "This document was saved with " + DescribeEncoding(code) +
                           ". Only ANSI and UTF-8 encoded files can be processed by the Quillory."};

    info.PackageFileName = ExtractFileName(path);
    // The book folder receives the package under this name; its listing would pass over it.
    if (IsHiddenName(info.PackageFileName))
        return {false, "The package file \"" + info.PackageFileName +
                           "\" is hidden (its name starts with a dot), and the ebook's files are named after it. "
                           "Please rename it."};
    info.BaseName = info.PackageFileName.substr(0, info.PackageFileName.size() >= 4 ? info.PackageFileName.size() - 4 : 0);
    info.LitFileName = info.BaseName + ".lit";

    // The copy is taken from the file chosen (the source folder is its folder). A copy
    // that fails would leave nothing to wait for, or an older copy to read.
    const std::string copy = globals.WorkFolder + info.PackageFileName;
    if (!CopyFileReplacing(path, copy))
        throw PlatformError("The package file \"" + info.PackageFileName + "\" could not be copied to the folder \"" +
                            globals.WorkFolder + "\".");
    WaitForFile(copy);

    const std::string text = ReadDocumentText(copy);
    info.Title = DecodeXmlText(ReadTitle(text));

    StringList lines;
    lines.SetText(text);
    for (std::size_t i = lines.Count(); i-- > 0;) {
        const std::string& line = lines[i];
        if (FindText("<item id=", line, 1, Match::IgnoringCase) == 0) continue;
        const int href = FindText("href=\"", line, 1, Match::IgnoringCase);
        if (href == 0) continue;
        const std::size_t first = static_cast<std::size_t>(href) + 5;  // zero-based, after the quote
        const std::size_t close = line.find('"', first);
        if (close == std::string::npos) continue;
        info.ManifestFiles.Add(DecodeXmlText(line.substr(first, close - first)));
    }
    if (info.ManifestFiles.Empty()) return {false, "The manifest could not be found or contains no files."};

    StringList unsupported;
    for (const std::string& entry : info.ManifestFiles)
        // A file beside the package or in a folder below it (the book folder of a book
        // with pictures in "images/"); nothing above it, no whole path.
        if (!IsSupportedSource(entry) || NameInSourceFolder(std::string(), entry) != entry) unsupported.Add(entry);
    if (!unsupported.Empty()) return {false, "The following sources are unsupported:\r\n\r\n" + QuotedLines(unsupported)};

    StringList missing;
    std::unordered_map<std::string, bool> present;  // each distinct name looked up once
    for (const std::string& entry : info.ManifestFiles) {
        auto [known, fresh] = present.try_emplace(entry, false);
        if (fresh) known->second = FileExists(globals.SourceFolder + entry);
        if (!known->second) missing.Add(entry);
    }
    if (!missing.Empty())
        return {false, "The following sources listed in the manifest could\r\nnot be found in the source folder:\r\n\r\n" +
                           QuotedLines(missing)};
    // The copies into the work folder follow symbolic links: one that leads out of the
    // package's folder would carry an outside file into the book.
    const FolderBounds sourceFolder(globals.SourceFolder);
    std::unordered_set<std::string> inside;
    for (const std::string& entry : info.ManifestFiles)
        if (inside.insert(entry).second && !sourceFolder.Holds(entry))
            return {false, OutsideLinkMessage(entry, globals.SourceFolder)};
    return {true, {}};
}

ImportResult ChoosePackageFile(PublicationRecord& info, Globals& globals, const std::string& path) {
    globals.SourceFolder = ExtractFilePath(path);
    ImportResult result = ImportPackageFile(info, globals, path);
    if (result.Accepted) CollectSources(info, globals);
    return result;
}

}  // namespace quillory
