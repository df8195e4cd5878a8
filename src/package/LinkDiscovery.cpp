#include "package/LinkDiscovery.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

// The next occurrence of a fixed needle at or after a position, ignoring ASCII case.
// The scans below ask for ever later positions, so the last answer is reused while it
// still lies ahead: each needle costs about one pass over the page however many tags
// the page has.
class NextFinder {
public:
    NextFinder(const std::string& text, std::string needle) : text_(text), needle_(std::move(needle)) {}
    // One-based position of the first occurrence at or after from (one-based), 0 if none.
    int At(int from) {
        if (known_ && askedFrom_ <= from && (hit_ == 0 || hit_ >= from)) return hit_;
        known_ = true;
        askedFrom_ = from;
        const long long lastStart = static_cast<long long>(text_.size()) - static_cast<long long>(needle_.size()) + 1;
        hit_ = from > lastStart ? 0 : FindText(needle_, text_, from, 0);
        return hit_;
    }

private:
    const std::string& text_;
    std::string needle_;
    bool known_ = false;
    int askedFrom_ = 0;
    int hit_ = 0;
};

// One attribute of the form name="value" searched inside tag bodies.
class QuotedAttribute {
public:
    QuotedAttribute(const std::string& text, const char* nameAndQuote)
        : text_(text), attr_(text, nameAndQuote), quote_(text, "\""),
          length_(static_cast<int>(std::char_traits<char>::length(nameAndQuote))) {}
    // The value inside the body [bodyFirst, bodyEnd) (one-based): false when the
    // attribute or its closing quote is not inside the body.
    bool Find(int bodyFirst, int bodyEnd, std::string& value) {
        const int a = attr_.At(bodyFirst);
        if (a == 0 || a + length_ > bodyEnd) return false;
        const int first = a + length_;
        const int q = quote_.At(first);
        if (q == 0 || q >= bodyEnd) return false;
        value = text_.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(q - first));
        return true;
    }

private:
    const std::string& text_;
    NextFinder attr_, quote_;
    int length_;
};

// One scan over a page: for every occurrence of opening ("<a", "<img", "<link"), the
// quoted value of the attribute inside the tag body goes to take(value). The body runs
// to the next ">"; the next search starts one character after the previous opening.
template <typename Take>
void ScanTags(const std::string& page, const char* opening, const char* attribute, Take take) {
    NextFinder open(page, opening), close(page, ">");
    QuotedAttribute attr(page, attribute);
    const int openLength = static_cast<int>(std::char_traits<char>::length(opening));
    std::string value;
    for (int at = open.At(1); at > 0; at = open.At(at + 1)) {
        const int bodyFirst = at + openLength;
        const int gt = close.At(bodyFirst);
        if (gt > 0 && attr.Find(bodyFirst, gt, value)) take(std::move(value));
    }
}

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
        const std::string path = sourceFolder + page;
        if (!FileExists(path)) continue;
        const std::string text = ReadDocumentText(path);
        ScanTags(text, "<a", "href=\"", [&](std::string target) {
            const std::size_t hash = target.find('#');
            if (hash != std::string::npos) target.resize(hash);
            collect(target, {".htm", ".html", ".txt", ".xml", ".xhtml"});
        });
        ScanTags(text, "<img", "src=\"", [&](const std::string& target) { collect(target, {".gif", ".jpg", ".png"}); });
        ScanTags(text, "<link", "href=\"", [&](const std::string& target) { collect(target, {".css"}); });
    }

    StringList merged = pages;
    for (std::string& name : found.Lines()) merged.Add(std::move(name));
    merged.Sort();
    std::vector<std::string>& lines = merged.Lines();
    for (std::size_t i = lines.size(); i-- > 1;)
        if (lines[i] == lines[i - 1]) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));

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

void FillSpineDocuments(TPackageFileInfo& info, const StringList& documentList) {
    for (const std::string& name : documentList)
        if (LowerCase(name) != "toc.xhtml") info.SpineDocuments.Add(name);
}

void CollectSources(TPackageFileInfo& info, const Globals& globals) {
    std::vector<std::string>& files = info.ManifestFiles.Lines();
    // A name listed many times is looked up and copied once: a package may name one file
    // in hundreds of thousands of items.
    std::unordered_map<std::string, bool> present;  // name -> its source exists
    std::vector<std::string> kept;                   // last entry first
    kept.reserve(files.size());
    bool lastCopied = false;                         // the copy of the entry that stays last
    for (std::size_t i = files.size(); i-- > 0;) {
        auto [known, fresh] = present.try_emplace(files[i], false);
        if (fresh) {
            const std::string source = globals.SourceFolder + files[i];
            known->second = FileExists(source);
            if (known->second) {
                const bool copied = CopyFileReplacing(source, globals.WorkFolder + files[i]);
                if (kept.empty()) lastCopied = copied;
            }
        }
        if (known->second) kept.push_back(std::move(files[i]));
    }
    files.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
    if (lastCopied) WaitForFile(globals.WorkFolder + files.back());
}

std::string ListNamedAnchors(const std::string& path) {
    if (!FileExists(path)) return {};
    const std::string text = ReadDocumentText(path);
    const std::string page = ExtractFileName(path);
    StringList result;
    std::unordered_set<std::string> seen;
    NextFinder open(text, "<a"), close(text, ">");
    QuotedAttribute attr(text, "name=\"");
    std::string name;
    int at = open.At(1);
    while (at > 0) {
        const int gt = close.At(at + 2);
        if (gt == 0) break;
        if (attr.Find(at + 2, gt, name) && name.find_first_of("=\r\n") == std::string::npos) {
            std::string entry = page + "#" + name;
            if (seen.insert(LowerCase(entry)).second) result.Add(std::move(entry));
        }
        at = open.At(gt + 1);
    }
    return result.Text();
}

}  // namespace quillory
