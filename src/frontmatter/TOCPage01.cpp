/*
 * Builds and renders a table of contents held as "key=value" lists in TPackageFileInfo. TocTargets
 * fixes the order of the entries, and TocIncluded, TocTitles and TocDescriptions are looked up by
 * target. BuildTocEntries fills these lists once from the spine, ValidateTocTitles reports
 * repeated titles, and NumberTocTitles rewrites the stored titles in place. TocPageText turns the
 * ticked entries into page markup, which WriteTocPage stores as "toc.xhtml", so numbering shows on
 * the page only when NumberTocTitles runs first.
 */
#include "frontmatter/TOCPage01.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "markup/RuleTables.h"
#include "markup/TagScan.h"
#include "names/NameIndex.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

// A spine that is already filled means the entries exist; returning false then leaves every list
// exactly as it was.
bool BuildTocEntries(TPackageFileInfo& info, const StringList& documentList, const std::string& sourceFolder) {
    if (!info.SpineDocuments.Empty()) return false;
    FillSpineDocuments(info, documentList);
    // Each document is followed directly by its own anchors, so TocTargets keeps the spine order
    // with anchors grouped under their page.
    for (const std::string& document : info.SpineDocuments) {
        info.TocTargets.Add(document);
        const std::string ext = ExtractExtensionLower(document);
        if (ext == ".htm" || ext == ".html" || ext == ".xhtml") {
            StringList anchors;
            anchors.SetText(ListNamedAnchors(sourceFolder + document));
            for (std::string& anchor : anchors.Lines()) info.TocTargets.Add(std::move(anchor));
        }
    }
    // Existing keys are collected lower-cased, so a target gains a title or description line only
    // when none exists under any letter case; an existing "Ch1.htm=..." keeps "ch1.htm" from
    // getting a second title.
    std::unordered_set<std::string> titled, described;
    for (const std::string& line : info.TocTitles) titled.insert(LowerCase(line.substr(0, line.find('='))));
    for (const std::string& line : info.TocDescriptions) described.insert(LowerCase(line.substr(0, line.find('='))));
    for (const std::string& target : info.TocTargets) {
        // Every target gets a ticked TocIncluded line, even one that already had lines in the
        // other lists.
        info.TocIncluded.Add(target + "=True");
        const std::string key = LowerCase(target);
        if (titled.insert(key).second) info.TocTitles.Add(target + "=" + DefaultTocTitle(target));
        if (described.insert(key).second) info.TocDescriptions.Add(target + "=");
    }
    return true;
}

// "ch1.htm#intro" gives "intro", "ch1.htm" gives "ch1", "report.final.htm" gives "report" (cut at
// the first dot), and a name with no dot gives an empty title.
std::string DefaultTocTitle(const std::string& target) {
    const std::size_t hash = FindFragmentMark(target);
    if (hash != std::string::npos) return target.substr(hash + 1);
    const std::size_t dot = target.find('.');
    return dot == std::string::npos ? std::string() : target.substr(0, dot);
}

std::string ShownTocTitle(const TPackageFileInfo& info, const std::string& target) {
    std::string title = info.TocTitles.Value(target);
    // Unlike DefaultTocTitle, a target without a dot is kept whole here, since substr up to npos
    // takes everything; "ch1.htm#intro" gives "ch1".
    if (title.empty()) title = target.substr(0, target.find('.'));
    return title;
}

TocTitleCheck ValidateTocTitles(const TPackageFileInfo& info) {
    // With fewer than two titles nothing can repeat, so the default answer (no duplicates, empty
    // warning) comes back.
    if (info.TocTitles.Count() < 2) return {};
    struct Entry {
        std::string title;  // letters A to Z made lower case
        std::string target;
    };
    std::vector<Entry> entries;
    entries.reserve(info.TocTitles.Count());
    for (const std::string& line : info.TocTitles) {
        const std::size_t eq = line.find('=');
        // A line without "=" counts as an empty title with the whole line as target, so several
        // such lines are reported as equal to each other.
        if (eq == std::string::npos)
            entries.push_back({std::string(), line});
        else
            entries.push_back({LowerCase(line.substr(eq + 1)), line.substr(0, eq)});
    }
    // Title first, then target: equal titles end up next to each other even when a title
    // holds "=".
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.title != b.title) return CollateLess(a.title, b.title);
        return CollateLess(a.target, b.target);
    });
    StringList report;
    // Only neighbours are compared, so three equal titles for A, B and C give the pairs "A and B"
    // and "B and C", not three pairs.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i - 1].title == entries[i].title)
            report.Add("\"" + entries[i - 1].target + "\" and \"" + entries[i].target + "\"");
    if (report.Empty()) return {};
    report.Sort();
    return {true, "All Table of Contents titles must be unique. Titles\r\nfor the following entries are identical and must "
                  "be changed:\r\n\r\n" +
                      report.Text()};
}

void NumberTocTitles(TPackageFileInfo& info, const std::string& chapterHeading) {
    if (info.TocTargets.Empty() || chapterHeading.empty()) return;
    std::string heading = chapterHeading;
    // "&" is replaced before "<" and ">" so the "&" of the "&lt;" and "&gt;" written next is not
    // escaped a second time.
    ReplaceText("&", "&amp;", heading, 1, 1);
    ReplaceText("<", "&lt;", heading, 1, 1);
    ReplaceText(">", "&gt;", heading, 1, 1);
    const NameIndex included(info.TocIncluded, true);
    const NameIndex titles(info.TocTitles, true);
    int number = 0;
    for (const std::string& target : info.TocTargets) {
        // Numbers run only over ticked entries with a non-empty title: with heading "Chapter #"
        // and ticked titles "Start" and "End", the stored titles become "Chapter 1 Start" and
        // "Chapter 2 End".
        if (included.Value(info.TocIncluded, target) != "True") continue;
        const int line = titles.Find(target);
        if (line < 0) continue;
        std::string& stored = info.TocTitles[static_cast<std::size_t>(line)];
        const std::size_t eq = stored.find('=');
        const std::string title = stored.substr(eq + 1);
        if (title.empty()) continue;
        std::string text = heading;
        ReplaceText("#", std::to_string(++number), text, 1, 1);
        // The prefix is written into TocTitles itself, so a second call numbers already numbered
        // titles again ("Chapter 1 Chapter 1 Start").
        stored = stored.substr(0, eq + 1) + text + " " + title;
    }
}

std::string TocPageText(const TPackageFileInfo& info) {
    StringList page;
    page.Add("<!DOCTYPE html SYSTEM \"oeb101.dtd\">");
    page.Add("<html>");
    page.Add("<head>");
    page.Add("<title>Table of Contents</title>");
    page.Add("</head>");
    page.Add("<body>");
    page.Add("<a name=\"Table of Contents\" />");
    page.Add("<div style=\"text-align:center;\"><span style=\"font-size:large;");
    page.Add("font-family:'sans-serif';\">Contents</span></div>");
    page.Add("<span style=\"font-size:medium;font-family:'sans-serif';\"><br />");
    page.Add("<br />");
    const NameIndex included(info.TocIncluded, true);
    const NameIndex titles(info.TocTitles, true);
    const NameIndex descriptions(info.TocDescriptions, true);
    for (const std::string& target : info.TocTargets) {
        // Unticked entries are left out entirely; a ticked entry with neither title nor
        // description adds no lines either.
        if (included.Value(info.TocIncluded, target) != "True") continue;
        const std::string title = titles.Value(info.TocTitles, target);
        const std::string description = descriptions.Value(info.TocDescriptions, target);
        if (!title.empty()) {
            // A "&" that starts a known reference stays and others become "&amp;"; a double quote
            // becomes "&quot;" so the address cannot end the href attribute early.
            std::string href = EscapeLooseAmpersands(target);
            ReplaceText("\"", "&quot;", href, 1, 1);
            page.Add("<a href=\"" + href + "\"><span style=\"font-size:medium;font-family:'sans-serif';\">" +
                 EscapeLooseMarkup(title) + "</span></a><br />");
        }
        if (!description.empty())
            page.Add("<span style=\"font-size:small;font-family:'sans-serif';\">" + EscapeLooseMarkup(description) +
                 "</span><br />");
        // The extra break separates one shown entry from the next.
        if (!title.empty() || !description.empty()) page.Add("<br />");
    }
    page.Add("</span>");
    page.Add("</body>");
    page.Add("</html>");
    return page.Text();
}

void WriteTocPage(const TPackageFileInfo& info, const std::string& workFolder) {
    // workFolder is joined to the file name without a separator, so it must already end with one.
    WriteUtf8File(workFolder + "toc.xhtml", AnsiToUtf8(TocPageText(info)));
}

}  // namespace quillory
