#include "package/LinkDiscovery.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "markup/TagScan.h"
#include "markup/XmlEscape.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "platform/TextFiles.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

bool HasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
    const std::string ext = ExtractExtensionLower(name);
    for (const char* e : extensions)
        if (ext == e) return true;
    return false;
}

}  // namespace

std::string CaseClashMessage(const std::string& first, const std::string& second) {
    return "The files \"" + first + "\" and \"" + second +
           "\" differ only in letter case, and an ebook cannot hold both: one would take the other's place. "
           "Rename one of them (and the links to it).";
}

bool IsPlainFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find(':') == std::string::npos && name.find("..") == std::string::npos;
}

bool StaysInFolder(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string DiscoverLinkedFiles(const std::string& spineText, const std::string& sourceFolder,
                                bool createToc) {
    if (Trim(spineText).empty()) return {};
    StringList pages;
    pages.SetText(spineText);

    StringList found;
    const auto collect = [&](const std::string& target, std::initializer_list<const char*> extensions) {
        // A target holding a line break could not travel as one line of the name list.
        if (!target.empty() && target.find_first_of("\r\n") == std::string::npos && IsPlainFileName(target) &&
            HasExtension(target, extensions))
            found.Add(target);
    };
    for (const std::string& page : pages) {
        StopIfRequested();
        const std::string path = sourceFolder + page;
        if (!FileExists(path)) continue;
        const std::string text = ReadDocumentText(path);
        ScanTags(text, "<a", "href=\"", [&](std::string target) {
            target = DecodeXmlText(target);  // "Tom&amp;Jerry.txt" names Tom&Jerry.txt
            const std::size_t hash = FindFragmentMark(target);
            if (hash != std::string::npos) target.resize(hash);
            collect(target, {".htm", ".html", ".txt", ".xml", ".xhtml"});
        });
        ScanTags(text, "<img", "src=\"",
                 [&](const std::string& target) { collect(DecodeXmlText(target), {".gif", ".jpg", ".png"}); });
        ScanTags(text, "<link", "href=\"", [&](const std::string& target) { collect(DecodeXmlText(target), {".css"}); });
    }

    StringList merged = pages;
    for (std::string& name : found.Lines()) merged.Add(std::move(name));
    merged.Sort();
    std::vector<std::string>& lines = merged.Lines();
    for (std::size_t i = lines.size(); i-- > 1;)
        if (lines[i] == lines[i - 1]) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));

    // Two files whose names differ only in letter case would become one page of the book
    // (and one name in the work folder of a system that ignores case).
    std::unordered_map<std::string, std::string> byFolded;
    for (const std::string& name : lines) {
        const auto [it, fresh] = byFolded.emplace(LowerCase(name), name);
        if (fresh || !FileExists(sourceFolder + name) || !FileExists(sourceFolder + it->second)) continue;
        throw PlatformError(CaseClashMessage(it->second, name));
    }

    if (createToc && merged.Count() >= 2) {
        std::unordered_set<std::string> listed;
        for (const std::string& page : pages) listed.insert(LowerCase(page));
        StringList kept;
        for (std::string& name : lines)
            if (FindText("toc.", name, 1, 0) == 0 || listed.count(LowerCase(name)) > 0) kept.Add(std::move(name));
        merged = std::move(kept);
    }
    return merged.Text();
}

std::string OutsideLinkMessage(const std::string& name, const std::string& folder) {
    const std::string real = RealPath(folder + name);
    return "The file \"" + name + "\" is a link to " + (real.empty() ? std::string("a file") : "\"" + real + "\"") +
           ", outside the folder \"" + folder + "\". Copy the file itself there.";
}

void CollectSources(TPackageFileInfo& info, const Globals& globals) {
    std::vector<std::string>& files = info.ManifestFiles.Lines();
    // A name listed many times is looked up and copied once: a package may name one file
    // in hundreds of thousands of items.
    std::unordered_map<std::string, bool> present;  // name -> its source exists
    std::vector<std::string> kept;                   // last entry first
    kept.reserve(files.size());
    for (std::size_t i = files.size(); i-- > 0;) {
        auto [known, fresh] = present.try_emplace(files[i], false);
        if (fresh) {
            StopIfRequested();
            const std::string source = globals.SourceFolder + files[i];
            known->second = FileExists(source);
            if (known->second) {
                // What a symbolic link beside the documents leads to elsewhere is no part
                // of the book: the compiler would see only the copy, an ordinary file.
                if (!LiesInsideFolder(source, globals.SourceFolder))
                    throw PlatformError(OutsideLinkMessage(files[i], globals.SourceFolder));
                if (!CopyFileReplacing(source, globals.WorkFolder + files[i]))
                    throw PlatformError("The file \"" + files[i] + "\" could not be copied to the folder \"" +
                                        globals.WorkFolder + "\". Check that the disk is not full.");
            }
        }
        if (known->second) kept.push_back(std::move(files[i]));
    }
    files.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
    if (!files.empty()) WaitForFile(globals.WorkFolder + files.back());
}

}  // namespace quillory
