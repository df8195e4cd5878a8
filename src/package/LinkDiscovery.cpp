#include "package/LinkDiscovery.h"

#include <cctype>
#include <string_view>
#include <vector>
#include <unordered_map>
#include <unordered_set>

#include "markup/TagScan.h"
#include "markup/XmlEscape.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "platform/TextFiles.h"
#include "text/RelativeNames.h"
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

bool IsPlainFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find(':') == std::string::npos && name.find("..") == std::string::npos;
}

bool StaysInFolder(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string NameInSourceFolder(const std::string& page, const std::string& target) {
    if (target.empty() || target.front() == '/' || target.find_first_of("\\:\r\n") != std::string::npos) return {};
    return NameFromFile(page, target);
}

bool LeadsOutsideSourceFolder(const std::string& page, const std::string& target) {
    if (target.empty()) return false;
    if (target.front() == '/' || target.front() == '\\') return true;
    if (target.size() >= 2 && target[1] == ':' && std::isalpha(static_cast<unsigned char>(target[0])))
        return true;  // a drive
    if (SameText(target.substr(0, std::min<std::size_t>(target.size(), 5)), "file:")) return true;
    if (target.find(':') != std::string::npos) return false;  // another scheme: not a file
    int depth = 0;
    const std::string path = ExtractFilePath(page) + target;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t slash = path.find_first_of("/\\", from);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(from, slash - from);
        from = slash + 1;
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return false;
}

namespace {

// The value of the attribute name="..." inside the tag text [from, to) of page: the
// offsets of the blank before the name and of the closing quote, or false.
bool FindAttribute(const std::string& page, std::size_t from, std::size_t to, const char* name,
                   std::size_t& start, std::size_t& valueStart, std::size_t& valueEnd) {
    const std::string needle = std::string(" ") + name + "=\"";
    const int found = FindText(needle, page, static_cast<int>(from) + 1, Match::IgnoringCase);
    if (found == 0 || static_cast<std::size_t>(found - 1) >= to) return false;
    start = static_cast<std::size_t>(found - 1);
    valueStart = start + needle.size();
    valueEnd = page.find('"', valueStart);
    return valueEnd != std::string::npos && valueEnd < to;
}

// The addresses of a style sheet's "url(...)" values and of its "@import" rules with a
// quoted address, without their quotes.
std::vector<std::string> StyleSheetAddresses(const std::string& css) {
    std::vector<std::string> addresses;
    for (int at = FindText("@import", css, 1, Match::IgnoringCase); at > 0; at = FindText("@import", css, at + 1, Match::IgnoringCase)) {
        std::size_t i = static_cast<std::size_t>(at - 1) + 7;
        while (i < css.size() && (css[i] == ' ' || css[i] == '\t')) ++i;
        if (i >= css.size() || (css[i] != '"' && css[i] != '\'')) continue;
        const std::size_t end = css.find(css[i], i + 1);
        if (end != std::string::npos) addresses.push_back(Trim(css.substr(i + 1, end - i - 1)));
    }
    int at = FindText("url(", css, 1, Match::IgnoringCase);
    while (at > 0) {
        std::size_t i = static_cast<std::size_t>(at - 1) + 4;
        while (i < css.size() && (css[i] == ' ' || css[i] == '\t')) ++i;
        char quote = ')';
        if (i < css.size() && (css[i] == '"' || css[i] == '\'')) quote = css[i++];
        const std::size_t end = css.find(quote, i);
        if (end == std::string::npos) break;
        std::string address = Trim(css.substr(i, end - i));
        if (!address.empty()) addresses.push_back(std::move(address));
        at = FindText("url(", css, static_cast<int>(end) + 1, Match::IgnoringCase);
    }
    return addresses;
}

}  // namespace

void DropOutsideReferences(std::string& page, const std::string& pageName, StringList& notes) {
    std::size_t i = 0;
    while ((i = page.find('<', i)) != std::string::npos) {
        const std::size_t gt = page.find('>', i);
        if (gt == std::string::npos) break;
        std::size_t nameEnd = i + 1;
        while (nameEnd < gt && std::isalpha(static_cast<unsigned char>(page[nameEnd]))) ++nameEnd;
        const std::string tag = LowerCase(page.substr(i + 1, nameEnd - i - 1));
        const char* attribute = tag == "a" || tag == "link" ? "href" : tag == "img" ? "src" : nullptr;
        std::size_t start = 0, valueStart = 0, valueEnd = 0;
        if (!attribute || !FindAttribute(page, nameEnd, gt, attribute, start, valueStart, valueEnd)) {
            i = gt + 1;
            continue;
        }
        const std::string written = page.substr(valueStart, valueEnd - valueStart);
        std::string target = DecodeXmlText(written);
        const std::size_t hash = FindFragmentMark(target);
        if (hash != std::string::npos) target.resize(hash);
        if (!LeadsOutsideSourceFolder(pageName, target)) {
            i = gt + 1;
            continue;
        }
        notes.Add(pageName + ": " + DecodeXmlText(written));
        if (tag == "a") {
            // The link keeps its words and loses its target.
            page.erase(start, valueEnd + 1 - start);
            i = page.find('>', i) + 1;
        } else {
            // A picture leaves its alternative text, a style sheet nothing. The text stands
            // apart from what is beside it, as the picture did.
            std::string alt;
            std::size_t altStart = 0, altValue = 0, altEnd = 0;
            if (tag == "img" && FindAttribute(page, nameEnd, gt, "alt", altStart, altValue, altEnd))
                alt = page.substr(altValue, altEnd - altValue);
            if (!alt.empty()) {
                const auto glued = [&page](std::size_t at) {
                    return at < page.size() && !std::isspace(static_cast<unsigned char>(page[at]));
                };
                if (i > 0 && glued(i - 1)) alt.insert(0, 1, ' ');
                if (glued(gt + 1)) alt += ' ';
            }
            page.replace(i, gt + 1 - i, alt);
            i += alt.size();
        }
    }
}

std::string DiscoverLinkedFiles(const std::string& spineText, const std::string& sourceFolder,
                                bool createToc, StringList* missing) {
    if (Trim(spineText).empty()) return {};
    StringList pages;
    pages.SetText(spineText);

    StringList found;
    std::unordered_set<std::string> noted;
    std::string page;
    const auto collect = [&](const std::string& target, std::initializer_list<const char*> extensions) {
        // A target holding a line break could not travel as one line of the name list.
        const std::string name = NameInSourceFolder(page, target);
        if (name.empty() || !HasExtension(name, extensions)) return;
        found.Add(name);
        if (missing && !FileExists(sourceFolder + name) && noted.insert(page + "\n" + target).second)
            missing->Add(page + ": " + target);
    };
    // A page found through a link with "toc." in its name stays out of the book when the
    // generated table of contents stands in for it (see below).
    std::unordered_set<std::string> listedLower;
    for (const std::string& listed : pages) listedLower.insert(LowerCase(listed));
    const auto droppedForToc = [&](const std::string& name) {
        return createToc && FindText("toc.", name, 1, Match::IgnoringCase) != 0 && listedLower.count(LowerCase(name)) == 0;
    };
    // The pictures and style sheets of a page; with followLinks, the pages it links to too.
    const auto scan = [&](const std::string& name, bool followLinks) {
        StopIfRequested();
        page = name;
        const std::string path = sourceFolder + page;
        if (!FileExists(path)) return;
        const std::string text = ReadDocumentText(path);
        if (followLinks)
            ScanTags(text, "<a", "href=\"", [&](std::string target) {
                target = DecodeXmlText(target);  // "Tom&amp;Jerry.txt" names Tom&Jerry.txt
                const std::size_t hash = FindFragmentMark(target);
                if (hash != std::string::npos) target.resize(hash);
                collect(target, {".htm", ".html", ".txt", ".xml", ".xhtml"});
            });
        ScanTags(text, "<img", "src=\"",
                 [&](const std::string& target) { collect(DecodeXmlText(target), {".gif", ".jpg", ".png"}); });
        ScanTags(text, "<link", "href=\"", [&](const std::string& target) { collect(DecodeXmlText(target), {".css"}); });
    };
    for (const std::string& listed : pages) scan(listed, true);
    // The pages that joined through links are in the book too: their pictures and style
    // sheets come along as a listed page's do, but their own links are not followed.
    {
        std::unordered_set<std::string> scanned(pages.begin(), pages.end());
        const std::size_t joined = found.Count();
        for (std::size_t k = 0; k < joined; ++k) {
            const std::string name = found[k];
            if (!HasExtension(name, {".htm", ".html", ".txt", ".xml", ".xhtml"}) || droppedForToc(name) ||
                !scanned.insert(name).second)
                continue;
            scan(name, false);
        }
    }

    // Pictures and style sheets that the style sheets found use (url(...), @import),
    // named from the sheet's folder; each sheet is read once.
    std::unordered_set<std::string> sheetsRead;
    for (std::size_t k = 0; k < found.Count(); ++k) {
        if (!HasExtension(found[k], {".css"}) || !sheetsRead.insert(found[k]).second ||
            !FileExists(sourceFolder + found[k]))
            continue;
        page = found[k];
        for (const std::string& address : StyleSheetAddresses(ReadDocumentText(sourceFolder + page)))
            collect(address, {".gif", ".jpg", ".png", ".css"});
    }

    StringList merged = pages;
    for (std::string& name : found.Lines()) merged.Add(std::move(name));
    merged.Sort();
    std::vector<std::string>& lines = merged.Lines();
    for (std::size_t i = lines.size(); i-- > 1;)
        if (lines[i] == lines[i - 1]) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));

    if (createToc && merged.Count() >= 2) {
        StringList kept;
        for (std::string& name : lines)
            if (!droppedForToc(name)) kept.Add(std::move(name));
        merged = std::move(kept);
    }
    return merged.Text();
}

std::string OutsideLinkMessage(const std::string& name, const std::string& folder) {
    const std::string real = RealPath(folder + name);
    return "The file \"" + name + "\" is a link to " + (real.empty() ? std::string("a file") : "\"" + real + "\"") +
           ", outside the folder \"" + folder + "\". Copy the file itself there.";
}

void CollectSources(PublicationRecord& info, const Globals& globals) {
    std::vector<std::string>& files = info.ManifestFiles.Lines();
    // A name listed many times is looked up and copied once: a package may name one file
    // in hundreds of thousands of items.
    std::unordered_map<std::string, bool> present;  // name -> its source exists
    std::vector<std::string> kept;                   // last entry first
    kept.reserve(files.size());
    const FolderBounds sourceFolder(globals.SourceFolder);
    for (std::size_t i = files.size(); i-- > 0;) {
        auto [known, fresh] = present.try_emplace(files[i], false);
        if (fresh) {
            StopIfRequested();
            const std::string source = globals.SourceFolder + files[i];
            known->second = FileExists(source);
            if (known->second) {
                // What a symbolic link beside the documents leads to elsewhere is no part
                // of the book: the compiler would see only the copy, an ordinary file.
                if (!sourceFolder.Holds(files[i]))
                    throw PlatformError(OutsideLinkMessage(files[i], globals.SourceFolder));
                // A file in a folder below the source folder keeps its place below the work folder.
                if (files[i].find('/') != std::string::npos)
                    (void)CreateFolder(ExtractFilePath(globals.WorkFolder + files[i]));  // the copy below tells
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
