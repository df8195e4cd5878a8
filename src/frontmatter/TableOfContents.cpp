/*
 * Builds, checks, numbers and renders the table of contents held in PublicationRecord, taking
 * default titles from the pages themselves. BuildTocEntries parses each HTML page of the spine
 * with libxml2's recovering HTML parser. From each page it collects the page title and, for every
 * named anchor, the words of the heading that anchor marks. These become default titles, and an
 * entry whose new title repeats an earlier one starts unticked. The other public functions work on
 * TocTargets and the lists keyed by it: ValidateTocTitles over ticked titles, NumberTocTitles
 * rewriting stored titles, and TocPageText with WriteTocPage producing "toc.xhtml".
 */
#include "frontmatter/TableOfContents.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "markup/RuleTables.h"
#include "markup/TagScan.h"
#include "markup/XmlEscape.h"
#include "platform/FileSystem.h"
#include "names/NameIndex.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

// libxml2 hands back null for absent names and contents; turning that into an empty string lets
// callers treat both alike.
std::string Utf8Of(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

bool IsHeading(const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE || !node->name) return false;
    const std::string name = LowerCase(Utf8Of(node->name));
    // Only h1 to h6 count, in any letter case, since the name is lower-cased first.
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// The words of a node as a title: UTF-8 decoded to the program's 8-bit text, blanks and
// line breaks shrunk to single blanks, trimmed; "<" and ">" written as references so
// that the title stays text in the pages it goes into.
std::string TitleText(const xmlNode* node) {
    // xmlNodeGetContent gathers the text of the node and all its descendants into a buffer the
    // caller must free, which happens right after the copy.
    xmlChar* raw = xmlNodeGetContent(node);
    std::string text = Utf8ToAnsi(Utf8Of(raw));
    xmlFree(raw);
    std::string out;
    bool blank = false;
    for (const char c : text) {
        // Every byte up to 32 (blank, tab, line break, other controls) only marks a gap, written
        // as one blank just before the next visible byte, so leading and trailing gaps vanish: "
        // Part\n  One  " gives "Part One". Bytes above 127 compare as unsigned and are kept.
        if (static_cast<unsigned char>(c) <= 32) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The next node in document order after node, its children not visited.
const xmlNode* NextInOrder(const xmlNode* node) {
    // Climbs until the node or an ancestor has a following sibling; null means the end of the
    // document was reached.
    for (; node; node = node->parent) {
        if (node->next) return node->next;
    }
    return nullptr;
}

// The heading an anchor marks: the heading it stands in, or holds, or that follows it
// before any other words.
const xmlNode* HeadingOf(const xmlNode* anchor) {
    // The anchor itself is tested too, so a heading element that carries the name is its own
    // heading.
    for (const xmlNode* up = anchor; up; up = up->parent)
        if (IsHeading(up)) return up;
    // The walk starts inside the anchor when it has children, so a heading nested in the anchor is
    // found before anything after it.
    const xmlNode* node = anchor->children ? anchor->children : NextInOrder(anchor);
    while (node) {
        if (IsHeading(node)) return node;
        // Markup without words (images, empty elements, comments) is passed over, but the first
        // text with visible characters ends the search: "<a name=x/>Intro<h2>" marks no heading.
        if (node->type == XML_TEXT_NODE && !TitleText(node).empty()) return nullptr;
        if (node->type == XML_ELEMENT_NODE && node->children) node = node->children;
        else node = NextInOrder(node);
    }
    return nullptr;
}

// The titles a page offers: its title element's words, else its first heading's; and
// the words of the heading each named anchor marks.
struct PageTitles {
    std::string title;
    std::map<std::string, std::string> anchors;  // anchor name (8-bit) -> heading words
};

void CollectTitles(const xmlNode* node, PageTitles& titles, std::string& firstHeading) {
    // Siblings are walked and children recursed into, so nodes are met in document order and
    // "first" below means first in the page.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = LowerCase(Utf8Of(node->name));
        // An empty title element leaves title empty, so a later one may still fill it.
        if (name == "title" && titles.title.empty()) titles.title = TitleText(node);
        if (firstHeading.empty() && IsHeading(node)) firstHeading = TitleText(node);
        if (name == "a") {
            xmlChar* anchor = xmlGetProp(node, reinterpret_cast<const xmlChar*>("name"));
            if (anchor) {
                // Anchor names are turned into the program's 8-bit text so they can be matched
                // against the names BuildTocEntries takes from its anchor list.
                const std::string key = Utf8ToAnsi(Utf8Of(anchor));
                xmlFree(anchor);
                // The first anchor of a name that finds a heading keeps it; an anchor with no
                // heading gets no row, so a later anchor of the same name may still supply one.
                if (!titles.anchors.count(key))
                    if (const xmlNode* heading = HeadingOf(node)) titles.anchors[key] = TitleText(heading);
            }
        }
        CollectTitles(node->children, titles, firstHeading);
    }
}

PageTitles ReadPageTitles(const std::string& path) {
    PageTitles titles;
    // A missing file, or a document libxml2 cannot build, yields empty titles, and the caller
    // falls back to names.
    if (!FileExists(path)) return titles;
    const std::string utf8 = ReferencesToUtf8(ReadDocumentText(path));
    // The text is declared UTF-8; the options make the parser recover from broken markup, report
    // nothing and fetch nothing over the network.
    htmlDocPtr doc = htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc) return titles;
    std::string firstHeading;
    CollectTitles(xmlDocGetRootElement(doc), titles, firstHeading);
    // The document is freed once the words are copied out; TitleText returns its own strings, so
    // nothing refers into the tree afterwards.
    xmlFreeDoc(doc);
    if (titles.title.empty()) titles.title = firstHeading;
    return titles;
}

// The name of a document without its last extension ("Apache-2.0.txt" gives
// "Apache-2.0").
std::string NameWithoutExtension(const std::string& document) {
    const std::size_t dot = document.rfind('.');
    // A dot at position 0 is not an extension, so ".htaccess" stays whole, as does a name without
    // a dot.
    return dot == std::string::npos || dot == 0 ? document : document.substr(0, dot);
}

}  // namespace

bool BuildTocEntries(PublicationRecord& info, const StringList& documentList, const std::string& sourceFolder) {
    // With a spine already filled, nothing is rebuilt or re-ticked and false comes back.
    if (!info.SpineDocuments.Empty()) return false;
    FillSpineDocuments(info, documentList);
    // Only targets whose page gave words get a row; the others fall back to DefaultTocTitle below,
    // and emplace keeps the first title stored for a target.
    std::map<std::string, std::string> defaults;  // target -> default title
    for (const std::string& document : info.SpineDocuments) {
        info.TocTargets.Add(document);
        const std::string ext = ExtractExtensionLower(document);
        PageTitles titles;
        if (ext == ".htm" || ext == ".html" || ext == ".xhtml") {
            titles = ReadPageTitles(sourceFolder + document);
            StringList anchors;
            anchors.SetText(ListNamedAnchors(sourceFolder + document));
            for (std::string& anchor : anchors.Lines()) {
                // The anchor's name is the part after the fragment mark, passed through
                // DecodeXmlText to match the 8-bit keys CollectTitles stored; an anchor whose
                // heading has no words keeps no default.
                const auto heading = titles.anchors.find(DecodeXmlText(DefaultTocTitle(anchor)));
                if (heading != titles.anchors.end() && !heading->second.empty()) defaults.emplace(anchor, heading->second);
                info.TocTargets.Add(std::move(anchor));
            }
        }
        // Documents that are not HTML pages leave titles empty and so take DefaultTocTitle.
        if (!titles.title.empty()) defaults.emplace(document, titles.title);
    }
    std::unordered_set<std::string> titled, described;
    // Targets are told apart by their spelling: two documents whose names differ only in
    // letter case are two entries.
    for (const std::string& line : info.TocTitles) titled.insert(line.substr(0, line.find('=')));
    for (const std::string& line : info.TocDescriptions) described.insert(line.substr(0, line.find('=')));
    // An entry whose title repeats the title of an entry before it (an anchor at the top
    // of its page, two sections of the same name) starts unticked: the table of contents
    // would show the same line twice.
    std::unordered_set<std::string> shown;
    for (const std::string& target : info.TocTargets) {
        const auto found = defaults.find(target);
        bool ticked = true;
        // Only a target that receives a new title is judged for repeats; a target that already had
        // a title stays ticked and its title is not counted in shown.
        if (titled.insert(target).second) {
            const std::string title = found != defaults.end() ? found->second : DefaultTocTitle(target);
            info.TocTitles.Add(target + "=" + title);
            // Titles compare lower-cased: with page title "Intro" and an anchor "ch1.htm#top" on a
            // heading "INTRO", the page is ticked and the anchor unticked.
            ticked = shown.insert(LowerCase(title)).second;
        }
        // A TocIncluded line is appended for every target, even one that already had title and
        // description lines.
        info.TocIncluded.Add(target + (ticked ? "=True" : "=False"));
        if (described.insert(target).second) info.TocDescriptions.Add(target + "=");
    }
    return true;
}

std::string DefaultTocTitle(const std::string& target) {
    const std::size_t hash = FindFragmentMark(target);
    // "ch1.htm#intro" gives "intro"; without a mark the name loses only its last extension, so
    // "report.final.htm" gives "report.final".
    if (hash != std::string::npos) return target.substr(hash + 1);
    return NameWithoutExtension(target);
}

std::string ShownTocTitle(const PublicationRecord& info, const std::string& target) {
    std::string title = info.TocTitles.Value(target);
    // When the target has no fragment mark, substr up to npos keeps it whole; "ch1.htm#intro" with
    // no stored title shows "ch1".
    if (title.empty()) title = NameWithoutExtension(target.substr(0, FindFragmentMark(target)));
    return title;
}

TocTitleCheck ValidateTocTitles(const PublicationRecord& info) {
    // With fewer than two titles nothing can repeat, so the default answer comes back.
    if (info.TocTitles.Count() < 2) return {};
    struct Entry {
        std::string title;  // letters A to Z made lower case
        std::string target;
    };
    std::vector<Entry> entries;
    entries.reserve(info.TocTitles.Count());
    const NameIndex included(info.TocIncluded, true);
    for (const std::string& line : info.TocTitles) {
        const std::size_t eq = line.find('=');
        // Only the entries the table of contents shows must be told apart.
        if (included.Value(info.TocIncluded, line.substr(0, eq)) != "True") continue;
        // Without "=", the ticked test above used the whole line as key, and the whole line
        // becomes the target with an empty title.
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
    // Only neighbours in sorted order are compared, so three equal titles produce two pairs, not
    // three.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i - 1].title == entries[i].title)
            report.Add("\"" + entries[i - 1].target + "\" and \"" + entries[i].target + "\"");
    if (report.Empty()) return {};
    report.Sort();
    return {true, "All Table of Contents titles must be unique. Titles\r\nfor the following entries are identical and must "
                  "be changed:\r\n\r\n" +
                      report.Text()};
}

void NumberTocTitles(PublicationRecord& info, const std::string& chapterHeading) {
    if (info.TocTargets.Empty() || chapterHeading.empty()) return;
    std::string heading = chapterHeading;
    // "&" is replaced first so the "&" of the "&lt;" and "&gt;" written next is not escaped again.
    ReplaceText("&", "&amp;", heading, Match::Exact, Replace::All);
    ReplaceText("<", "&lt;", heading, Match::Exact, Replace::All);
    ReplaceText(">", "&gt;", heading, Match::Exact, Replace::All);
    const NameIndex included(info.TocIncluded, true);
    const NameIndex titles(info.TocTitles, true);
    int number = 0;
    for (const std::string& target : info.TocTargets) {
        // Only ticked entries with a non-empty title take a number: heading "Chapter #" with
        // titles "Start" and "End" gives "Chapter 1 Start" and "Chapter 2 End".
        if (included.Value(info.TocIncluded, target) != "True") continue;
        const int line = titles.Find(target);
        if (line < 0) continue;
        std::string& stored = info.TocTitles[static_cast<std::size_t>(line)];
        const std::size_t eq = stored.find('=');
        const std::string title = stored.substr(eq + 1);
        if (title.empty()) continue;
        std::string text = heading;
        ReplaceText("#", std::to_string(++number), text, Match::Exact, Replace::All);
        // The result replaces the stored line, so calling again prefixes the numbered title once
        // more ("Chapter 1 Chapter 1 Start").
        stored = stored.substr(0, eq + 1) + text + " " + title;
    }
}

std::string TocPageText(const PublicationRecord& info) {
    StringList page;
    page.Add("<!DOCTYPE html SYSTEM \"oeb101.dtd\">");
    page.Add("<html>");
    page.Add("<head>");
    page.Add("<title>Table of Contents</title>");
    page.Add("</head>");
    page.Add("<body>");
    page.Add("<a name=\"Table of Contents\" />");
    page.Add("<div style=\"text-align:center;\"><span style=\"font-size:large;");
    page.Add("font-family:sans-serif;\">Contents</span></div>");
    page.Add("<span style=\"font-size:medium;font-family:sans-serif;\"><br />");
    page.Add("<br />");
    const NameIndex included(info.TocIncluded, true);
    const NameIndex titles(info.TocTitles, true);
    const NameIndex descriptions(info.TocDescriptions, true);
    for (const std::string& target : info.TocTargets) {
        // Unticked entries are skipped, and a ticked entry with neither title nor description
        // writes nothing.
        if (included.Value(info.TocIncluded, target) != "True") continue;
        const std::string title = titles.Value(info.TocTitles, target);
        const std::string description = descriptions.Value(info.TocDescriptions, target);
        if (!title.empty()) {
            // Loose "&" become "&amp;", and a double quote becomes "&quot;" so the address cannot
            // close the href attribute early.
            std::string href = EscapeLooseAmpersands(target);
            ReplaceText("\"", "&quot;", href, Match::Exact, Replace::All);
            page.Add("<a href=\"" + href + "\"><span style=\"font-size:medium;font-family:sans-serif;\">" +
                 EscapeLooseMarkup(title) + "</span></a><br />");
        }
        if (!description.empty())
            page.Add("<span style=\"font-size:small;font-family:sans-serif;\">" + EscapeLooseMarkup(description) +
                 "</span><br />");
        // The extra break separates one shown entry from the next.
        if (!title.empty() || !description.empty()) page.Add("<br />");
    }
    page.Add("</span>");
    page.Add("</body>");
    page.Add("</html>");
    return page.Text();
}

void WriteTocPage(const PublicationRecord& info, const std::string& workFolder) {
    // workFolder is joined to the file name without a separator, so it must already end with one.
    WriteUtf8File(workFolder + "toc.xhtml", AnsiToUtf8(TocPageText(info)));
}

}  // namespace quillory
