// Books published with the EPUB copy beside the .lit book: a new book from the fixture
// documents with both covers, a book of old generated HTML pages and an imported package
// whose names and anchors no EPUB allows as they are, and a book of pictures, tables and
// headings. epubcheck and Ace by DAISY must find nothing, calibre must read the same words
// in the same order from both books, the covers must be there, every link inside the book
// must arrive, and the book states its accessibility as it is.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "PublishSupport.h"
#include "epub/EpubWriter.h"
#include "epub/PageRepair.h"
#include "package/PackageImport.h"
#include "platform/PlatformError.h"
#include "platform/StopRequest.h"
#include "text/Encodings.h"

namespace quillory::test {
namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Where two word lists part, with a few words of context from each.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "";
    const auto around = [i](const std::vector<std::string>& w) {
        std::string s;
        for (std::size_t k = i >= 5 ? i - 5 : 0; k < std::min(w.size(), i + 8); ++k) s += (k == i ? "[" : "") + w[k] + (k == i ? "] " : " ");
        return s;
    };
    return "word " + std::to_string(i) + ":\n  epub: " + around(a) + "\n  lit:  " + around(b);
}

std::vector<std::string> CalibreWords(const std::string& book, const TempDir& out, const std::string& name) {
    const ToolRun run = RunTool("ebook-convert " + Shell(book) + " " + Shell(out.path() + name));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return Words(TempDir::read(out.path() + name));
}

struct XmlFile {
    xmlDoc* doc = nullptr;
    explicit XmlFile(const std::string& path) {
        doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    ~XmlFile() { xmlFreeDoc(doc); }
};

std::string Attr(xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

void Walk(xmlNode* n, const std::function<void(xmlNode*)>& visit) {
    for (; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) visit(n);
        Walk(n->children, visit);
    }
}

std::string Name(xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// The unpacked EPUB: its package document's cover and items, and the check that every
// page is XHTML whose links and pictures arrive.
struct UnpackedEpub {
    TempDir dir;
    std::string content;  // the folder of content.opf
    std::string coverHref;
    std::vector<std::string> hrefs;

    explicit UnpackedEpub(const std::string& epub) {
        const ToolRun unzip = RunTool("unzip -q " + Shell(epub) + " -d " + Shell(dir.path()));
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
        EXPECT_EQ(TempDir::read(dir.path() + "mimetype"), "application/epub+zip");
        content = dir.path() + "OEBPS/";
        XmlFile opf(content + "content.opf");
        EXPECT_NE(opf.doc, nullptr);
        if (!opf.doc) return;
        Walk(xmlDocGetRootElement(opf.doc), [&](xmlNode* n) {
            if (Name(n) != "item") return;
            hrefs.push_back(Attr(n, "href"));
            if (Attr(n, "properties") == "cover-image") coverHref = Attr(n, "href");
        });
    }

    // Every internal link and picture of every page, with what is wrong with it.
    std::vector<std::string> BrokenLinks() const {
        std::map<std::string, std::set<std::string>> ids;
        std::vector<std::pair<std::string, std::string>> links;  // page, address
        for (const std::string& href : hrefs) {
            if (href.size() < 6 || href.substr(href.size() - 6) != ".xhtml") continue;
            XmlFile page(content + href);
            if (!page.doc) {
                links.emplace_back(href, "(not well-formed XML)");
                continue;
            }
            xmlNode* root = xmlDocGetRootElement(page.doc);
            if (!root->ns || std::string(reinterpret_cast<const char*>(root->ns->href)) != "http://www.w3.org/1999/xhtml")
                links.emplace_back(href, "(root not in the XHTML namespace)");
            Walk(root, [&](xmlNode* n) {
                const std::string id = Attr(n, "id");
                if (!id.empty()) ids[href].insert(id);
                for (const char* a : {"href", "src"}) {
                    const std::string v = Attr(n, a);
                    if (!v.empty() && v.find(':') == std::string::npos) links.emplace_back(href, v);
                }
            });
        }
        std::vector<std::string> broken;
        for (const auto& [page, address] : links) {
            if (address[0] == '(') {
                broken.push_back(page + " " + address);
                continue;
            }
            const std::size_t hash = address.find('#');
            const std::string file = hash == 0 ? page : address.substr(0, hash);
            if (!fs::exists(content + file)) broken.push_back(page + " -> " + address + " (no such file)");
            else if (hash != std::string::npos && !ids[file].count(address.substr(hash + 1)))
                broken.push_back(page + " -> " + address + " (no such anchor)");
        }
        return broken;
    }
};

// The accessibility the package document states, "property=value" in its order (the
// summary left out), and the summary.
std::pair<std::string, std::string> StatedAccessibility(const std::string& opfPath) {
    std::string stated, summary;
    XmlFile opf(opfPath);
    if (!opf.doc) return {};
    Walk(xmlDocGetRootElement(opf.doc), [&](xmlNode* n) {
        const std::string property = Attr(n, "property");
        if (Name(n) != "meta" || property.rfind("schema:", 0) != 0) return;
        xmlChar* text = xmlNodeGetContent(n);
        const std::string value = reinterpret_cast<const char*>(text);
        xmlFree(text);
        if (property == "schema:accessibilitySummary")
            summary = value;
        else
            stated += (stated.empty() ? "" : " ") + property.substr(7) + "=" + value;
    });
    return {stated, summary};
}

// What Ace by DAISY (installed into the build by tools/setup.sh, run with Debian's
// chromium) finds wrong in an EPUB: every rule it reports broken, as "file | rule", with
// what it says of it.
struct AceFinding {
    std::string where;
    std::string description;
};

std::vector<AceFinding> AceFindings(const std::string& epub) {
    if (!fs::exists(ACE_CLI)) {
        ADD_FAILURE() << ACE_CLI << " is not installed: run tools/setup.sh";
        return {{"(Ace is not installed)", ""}};
    }
    TempDir work;
    const ToolRun ace = RunTool(std::string("PUPPETEER_EXECUTABLE_PATH=") + Shell(CHROMIUM) +
                                " ACE_TIMEOUT_INITIAL=120000 " + Shell(ACE_CLI) + " --force --silent --outdir " +
                                Shell(work.path() + "report") + " --tempdir " + Shell(work.path() + "temp") + " " +
                                Shell(epub));
    EXPECT_EQ(ace.exitCode, 0) << ace.output;
    const std::string report = TempDir::read(work.path() + "report/report.json");
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(report));
    if (!json.isObject()) return {{"(Ace wrote no report)", ace.output}};
    std::vector<AceFinding> findings;
    for (const QJsonValue document : json.object().value("assertions").toArray()) {
        const QString file = document.toObject().value("earl:testSubject").toObject().value("url").toString();
        for (const QJsonValue rule : document.toObject().value("assertions").toArray()) {
            const QJsonObject r = rule.toObject();
            const QJsonObject result = r.value("earl:result").toObject();
            if (result.value("earl:outcome").toString() == "pass") continue;
            findings.push_back({(file + " | " + r.value("earl:test").toObject().value("dct:title").toString()).toStdString(),
                                result.value("dct:description").toString().toStdString()});
        }
    }
    if (json.object().value("earl:result").toObject().value("earl:outcome").toString() != "pass" && findings.empty())
        findings.push_back({"(Ace failed the book without naming a rule)", ""});
    return findings;
}

struct BookCase {
    const char* name;
    std::function<void(PublishSetup&, AssemblyInput&)> prepare;
    int covers;  // cover pictures the book holds
    bool nestedLists;
    bool nonLinearPages;  // pagelets outside the reading order
    std::vector<std::string> withoutAlt;  // the pictures the notes name ("page: picture")
    std::vector<std::string> aceFindings; // all Ace may find: the pages of those pictures ("file | image-alt")
    const char* accessibility;            // what the package document states, as StatedAccessibility
    const char* picturesSentence;         // what the summary says of the pictures
};

// A new book, not personalised, with a table of contents, of the documents in a fixture
// folder.
struct NewBook {
    const char* folder;
    const char* firstName;
    const char* lastName;
    const char* title;
    const char* language;
    std::vector<std::string> documents;

    void operator()(PublishSetup& s, AssemblyInput& input) const {
        s.globals.SourceFolder = Fixtures() + folder;
        s.globals.PersonalizeEbook = false;
        s.info.AuthorFirstName = firstName;
        s.info.AuthorLastName = lastName;
        s.info.Title = title;
        s.info.BaseName = s.info.Title;
        s.info.PackageFileName = s.info.Title + ".opf";
        s.info.LitFileName = s.info.Title + ".lit";
        s.info.IdentifierScheme = "Quillory";
        s.info.IdentifierValue = "1234";
        s.info.Language = language;
        input.DocumentList.Clear();
        for (const std::string& document : documents) input.DocumentList.Add(document);
        input.CreateToc = true;
        ASSERT_TRUE(BuildTocEntries(s.info, input.DocumentList, s.globals.SourceFolder));
        s.options.SourceNew = true;
    }
};

const NewBook OldHtmlBook{"epub/oldhtml/", "Daniel", "Warp", "The Loom Library", "en", {"index.html", "tutorial.html"}};
// Pictures (described, and one marked as decoration), tables with header cells and
// headings, from an HTML and an XHTML document.
const NewBook PicturesBook{"epub/pictures/", "Morwenna", "Trevail", "The Harbour Book", "en-gb",
                           {"harbour.html", "quay.xhtml"}};

void FixtureBookWithBothCovers(PublishSetup& s, AssemblyInput& input) {
    PrepareFixtureBook(s, input);
    CopyFileReplacing(s.globals.SourceFolder + "ferry.jpg", s.Work() + "Cover Image PocketPC.jpg");
}

void ImportedPackage(PublishSetup& s, AssemblyInput&) {
    const ImportResult r = ChoosePackageFile(s.info, s.globals, Fixtures() + "epub/imported/Field Notes.opf");
    ASSERT_TRUE(r.Accepted) << r.Warning;
    s.options.SourceNew = false;
}

class EpubCopy : public testing::TestWithParam<BookCase> {};

TEST_P(EpubCopy, IsCleanAndReadsLikeTheLitBook) {
    PublishSetup s;
    s.InstallCompiler();
    s.options.SaveEpub = true;
    AssemblyInput input;
    GetParam().prepare(s, input);
    if (HasFatalFailure()) return;

    const PublishOutcome o = RunPublishing(s.info, s.globals, input, s.options);
    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    ASSERT_TRUE(o.EpubSaved) << o.EpubProblem;
    const std::string epub = s.BookFolder() + ChangeFileExt(s.info.LitFileName, ".epub");
    EXPECT_EQ(o.SavedEpub, epub);
    ASSERT_TRUE(FileExists(epub));
    EXPECT_NE(o.FinishedText.find(kEpubSavedText), std::string::npos) << o.FinishedText;

    // The checker of the format finds nothing at all.
    const ToolRun check = RunTool(std::string(EPUBCHECK) + " " + Shell(ReferencesToUtf8(epub)));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("0 fatals / 0 errors / 0 warnings"), std::string::npos) << check.output;

    // calibre reads the same words in the same order from both books. Its text output
    // of the .lit joins a word before a nested list to the list's first word ("stepsTwo"),
    // where the EPUB has them apart; so the books are compared letter by letter, white
    // space left out, and the words are compared only when the book has no nested lists.
    TempDir out;
    const std::vector<std::string> litWords = CalibreWords(ReferencesToUtf8(o.SavedBook), out, "lit.txt");
    const std::vector<std::string> epubWords = CalibreWords(ReferencesToUtf8(epub), out, "epub.txt");
    EXPECT_GT(litWords.size(), 20u);
    const auto letters = [](const std::vector<std::string>& words) {
        std::string all;
        for (const std::string& w : words) all += w;
        return all;
    };
    // Pages outside the reading order (pagelets) have no place of their own: the .lit
    // leaves them out of its spine and calibre reads them after the others, in an order
    // of its own. So the letters are compared in order only up to them, and as a whole
    // (every letter counted) after.
    const std::string epubLetters = letters(epubWords), litLetters = letters(litWords);
    std::string sortedEpub = epubLetters, sortedLit = litLetters;
    std::sort(sortedEpub.begin(), sortedEpub.end());
    std::sort(sortedLit.begin(), sortedLit.end());
    EXPECT_EQ(sortedEpub, sortedLit);
    if (!GetParam().nonLinearPages) {
        EXPECT_EQ(epubLetters, litLetters);
        if (!GetParam().nestedLists) {
            EXPECT_EQ(FirstDifference(epubWords, litWords), "");
        }
    } else {
        std::vector<std::string> sortedEpubWords = epubWords, sortedLitWords = litWords;
        std::sort(sortedEpubWords.begin(), sortedEpubWords.end());
        std::sort(sortedLitWords.begin(), sortedLitWords.end());
        if (!GetParam().nestedLists) {
            EXPECT_EQ(sortedEpubWords, sortedLitWords);
        }
    }

    // Ace by DAISY finds nothing either, but the pictures without alternative text that
    // the notes name to the author: the copy gives them none.
    std::vector<std::string> found;
    std::string described;
    for (const AceFinding& finding : AceFindings(ReferencesToUtf8(epub))) {
        found.push_back(finding.where);
        described += finding.where + ": " + finding.description + "\n";
    }
    EXPECT_EQ(found, GetParam().aceFindings) << described;

    UnpackedEpub unpacked(ReferencesToUtf8(epub));
    EXPECT_EQ(unpacked.BrokenLinks(), std::vector<std::string>{});

    // The book states its accessibility as it is, and the pictures without alternative
    // text are named for the author, never given one.
    const auto [stated, summary] = StatedAccessibility(unpacked.content + "content.opf");
    EXPECT_EQ(stated, GetParam().accessibility);
    EXPECT_NE(summary.find(GetParam().picturesSentence), std::string::npos) << summary;
    EXPECT_EQ(std::vector<std::string>(o.PicturesWithoutAlt.begin(), o.PicturesWithoutAlt.end()), GetParam().withoutAlt);

    // The covers: every cover picture is in the book, the desktop one marked as the cover,
    // byte for byte, and calibre finds it.
    if (GetParam().covers > 0) {
        const std::string desktop = TempDir::read(s.Work() + "Cover Image Desktop.jpg");
        ASSERT_FALSE(unpacked.coverHref.empty());
        EXPECT_EQ(TempDir::read(unpacked.content + unpacked.coverHref), desktop);
        const ToolRun meta = RunTool("ebook-meta " + Shell(ReferencesToUtf8(epub)) + " --get-cover=" +
                                     Shell(out.path() + "cover.jpg"));
        EXPECT_EQ(meta.exitCode, 0) << meta.output;
        EXPECT_EQ(TempDir::read(out.path() + "cover.jpg"), desktop);
        int pictures = 0;
        for (const std::string& href : unpacked.hrefs)
            if (href.rfind("Cover_Image_", 0) == 0) ++pictures;
        EXPECT_EQ(pictures, GetParam().covers);
    }
}

INSTANTIATE_TEST_SUITE_P(Books, EpubCopy,
                         testing::Values(
                             BookCase{"FixtureBook", FixtureBookWithBothCovers, 2, false, true, {}, {},
                                      "accessMode=textual accessMode=visual accessModeSufficient=textual "
                                      "accessModeSufficient=textual,visual accessibilityFeature=tableOfContents "
                                      "accessibilityFeature=readingOrder accessibilityFeature=structuralNavigation "
                                      "accessibilityFeature=alternativeText accessibilityHazard=none",
                                      "Every picture has a text alternative."},
                             BookCase{"OldHtml", OldHtmlBook, 0, true, false, {"tutorial.html.xhtml: logo.jpg"},
                                      {"tutorial.html.xhtml | image-alt"},
                                      "accessMode=textual accessMode=visual accessModeSufficient=textual,visual "
                                      "accessibilityFeature=tableOfContents accessibilityFeature=readingOrder "
                                      "accessibilityFeature=structuralNavigation accessibilityHazard=none",
                                      "1 of its 2 pictures has no text alternative"},
                             BookCase{"ImportedPackage", ImportedPackage, 2, false, false, {"appendix.xml: paper texture.jpg"},
                                      {"appendix.xml.xhtml | image-alt"},
                                      "accessMode=textual accessMode=visual accessModeSufficient=textual,visual "
                                      "accessibilityFeature=tableOfContents accessibilityFeature=readingOrder "
                                      "accessibilityFeature=structuralNavigation accessibilityHazard=none",
                                      "Its picture has no text alternative, so readers who cannot see it miss what it shows."},
                             BookCase{"PicturesBook", PicturesBook, 0, false, false, {}, {},
                                      "accessMode=textual accessMode=visual accessModeSufficient=textual "
                                      "accessModeSufficient=textual,visual accessibilityFeature=tableOfContents "
                                      "accessibilityFeature=readingOrder accessibilityFeature=structuralNavigation "
                                      "accessibilityFeature=alternativeText accessibilityHazard=none",
                                      "Every picture has a text alternative or is marked as decoration."}),
                         [](const testing::TestParamInfo<BookCase>& info) { return info.param.name; });

// The package's metadata arrives with the same values in the EPUB's package document.
TEST(EpubCopy, KeepsTheMetadataOfThePackage) {
    TempDir out;
    const std::string epub = out.path() + "book.epub";
    WriteFileReplacing(epub, MakeEpub(Fixtures() + "epub/imported/Field Notes.opf"));
    UnpackedEpub unpacked(epub);
    const std::string opf = TempDir::read(unpacked.content + "content.opf");
    for (const char* expected :
         {"<dc:identifier id=\"uid\">9780306406157</dc:identifier>", "<dc:title>Field Notes &amp; Sketches</dc:title>",
          "<dc:creator id=\"creator1\">Pawe\xC5\x82 \xC5\x81ukasiewicz</dc:creator>",
          "<meta refines=\"#creator1\" property=\"file-as\">\xC5\x81ukasiewicz, Pawe\xC5\x82</meta>",
          "<meta refines=\"#creator1\" property=\"role\" scheme=\"marc:relators\">aut</meta>",
          "<meta refines=\"#uid\" property=\"identifier-type\">ISBN</meta>", "<dc:date>2024-07-14</dc:date>",
          "<meta property=\"dcterms:created\">2023-11</meta>", "<dc:language>pl</dc:language>",
          "<dc:subject>Nature</dc:subject>", "<dc:source>Notebooks 3 to 5</dc:source>",
          "<meta name=\"edition\" content=\"Second edition\"/>", "<meta name=\"cover\" content=\"Cover_Image_Desktop\"/>",
          "<itemref idref=\"legend\" linear=\"no\"/>"})
        EXPECT_NE(opf.find(expected), std::string::npos) << expected << "\n" << opf;
    // The NCX carries the same identifier, as older readers require.
    EXPECT_NE(TempDir::read(unpacked.content + "toc.ncx").find("content=\"9780306406157\""), std::string::npos);
}

// A book that holds a picture or style that may move or flash does not state that it
// has no hazard; still pictures and plain styles do.
TEST(EpubCopy, StatesAHazardOnlyWhenNothingMoves) {
    using namespace std::string_literals;
    // A GIF of the given number of 1x1 images (the second one also after an extension).
    const auto gif = [](int images) {
        std::string bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13);
        for (int i = 0; i < images; ++i) {
            if (i > 0) bytes += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
            bytes += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
        }
        return bytes + "\x3B";
    };
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    const struct {
        const char* what;
        std::string picture;  // "pic" with the extension of its kind
        const char* extension;
        const char* style;
        const char* hazard;
    } cases[] = {
        {"a still GIF", gif(1), ".gif", "p { color: black }", "none"},
        {"an animated GIF", gif(2), ".gif", "p { color: black }", "unknown"},
        {"a still PNG", png + "\0\0\0\0IDAT"s, ".png", "p { color: black }", "none"},
        {"an animated PNG", png + "\0\0\0\x08" "acTL\0\0\0\0IDAT"s, ".png", "p { color: black }", "unknown"},
        {"an SVG with animation", "<svg xmlns=\"http://www.w3.org/2000/svg\"><animate/></svg>", ".svg", "", "unknown"},
        {"a style with keyframes", gif(1), ".gif", "@keyframes blink { from { opacity: 0 } }", "unknown"},
    };
    for (const auto& c : cases) {
        TempDir book;
        const std::string picture = std::string("pic") + c.extension;
        WriteText(book.path() + picture, c.picture);
        WriteText(book.path() + "look.css", c.style);
        WriteText(book.path() + "page.xhtml", "<html><head><title>P</title><link rel=\"stylesheet\" href=\"look.css\"/></head>"
                                              "<body><p><img src=\"" + picture + "\" alt=\"A spinning top\"/></p></body></html>");
        WriteText(book.path() + "book.opf",
                  "<?xml version=\"1.0\"?><package unique-identifier=\"id\"><metadata><dc-metadata>"
                  "<dc:Title>T</dc:Title><dc:Identifier id=\"id\">1</dc:Identifier><dc:Language>en</dc:Language>"
                  "</dc-metadata></metadata><manifest><item id=\"p\" href=\"page.xhtml\" media-type=\"text/x-oeb1-document\"/>"
                  "<item id=\"s\" href=\"look.css\" media-type=\"text/x-oeb1-css\"/><item id=\"i\" href=\"" + picture +
                  "\"/></manifest><spine><itemref idref=\"p\"/></spine></package>");
        WriteFileReplacing(book.path() + "book.epub", MakeEpub(book.path() + "book.opf"));
        UnpackedEpub unpacked(book.path() + "book.epub");
        const std::string stated = StatedAccessibility(unpacked.content + "content.opf").first;
        EXPECT_NE(stated.find(std::string("accessibilityHazard=") + c.hazard), std::string::npos) << c.what << ": " << stated;
        EXPECT_NE(stated.find("accessibilityFeature=alternativeText"), std::string::npos) << c.what << ": " << stated;
    }
}

// A page is written as soon as it is read, before the pages after it: its links to their
// anchors arrive all the same, also where the page's own words could be taken for the
// marks those links wait as, or where an element holding such a link is left out.
TEST(EpubCopy, LinksToAnchorsOfLaterPagesArrive) {
    const struct {
        const char* what;
        std::string body;                  // of the first page
        std::vector<std::string> written;  // in its page of the EPUB
    } cases[] = {
        {"links ahead", "<p><a href=\"two.htm#Part%202\">on</a> <a href=\"two.htm#gone\">off</a></p>",
         {"<a href=\"two.htm.xhtml#Part_2\">on</a>", "<a href=\"two.htm.xhtml\">off</a>"}},
        {"a style ahead", "<style>p { background: url(two.htm#end) }</style><p>x</p>",
         {"url(two.htm.xhtml#end)"}},
        {"words like a mark", "<p>later-anchor-0. <a href=\"two.htm#end\">on</a></p>",
         {"<p>later-anchor-0. <a href=\"two.htm.xhtml#end\">on</a></p>"}},
        {"a mark in a reference", "<p>&#108;ater-anchor-0. <a href=\"two.htm#end\">on</a></p>",
         {"<p>later-anchor-0. <a href=\"two.htm.xhtml#end\">on</a></p>"}},
        {"a link that is left out",
         "<table><colgroup><a href=\"two.htm#end\">gone</a></colgroup><tr><td>cell</td></tr></table>"
         "<p><a href=\"two.htm#Part 2\">on</a></p>",
         {"<a href=\"two.htm.xhtml#Part_2\">on</a>"}},
    };
    for (const auto& c : cases) {
        TempDir book;
        WriteText(book.path() + "one.htm", "<html><head><title>One</title></head><body>" + c.body + "</body></html>");
        WriteText(book.path() + "two.htm",
                  "<html><head><title>Two</title></head><body><h1 id=\"Part 2\">Two</h1><p><a name=\"end\">end</a></p>"
                  "<p><a href=\"one.htm#top\">back</a></p></body></html>");
        WriteText(book.path() + "book.opf",
                  "<?xml version=\"1.0\"?><package unique-identifier=\"id\"><metadata><dc-metadata>"
                  "<dc:Title>T</dc:Title><dc:Identifier id=\"id\">1</dc:Identifier></dc-metadata></metadata><manifest>"
                  "<item id=\"a\" href=\"one.htm\" media-type=\"text/x-oeb1-document\"/>"
                  "<item id=\"b\" href=\"two.htm\" media-type=\"text/x-oeb1-document\"/></manifest>"
                  "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>");
        WriteFileReplacing(book.path() + "book.epub", MakeEpub(book.path() + "book.opf"));
        UnpackedEpub unpacked(book.path() + "book.epub");
        const std::string page = TempDir::read(unpacked.content + "one.htm.xhtml");
        for (const std::string& expected : c.written)
            EXPECT_NE(page.find(expected), std::string::npos) << c.what << ": " << expected << "\n" << page;
        EXPECT_EQ(page.find("later-anchor-x"), std::string::npos) << c.what << "\n" << page;
        EXPECT_NE(TempDir::read(unpacked.content + "two.htm.xhtml").find("<a href=\"one.htm.xhtml\">back</a>"),
                  std::string::npos) << c.what;
    }
}

// The copy notes the pictures without alt from the pages it parses, as the note made
// without a copy does: in the order of the manifest, each page once, also where a page's
// file is named first as another kind of file.
TEST(EpubCopy, NotesThePicturesWithoutAltAsThePublicationWould) {
    const std::string one = "<item id=\"a\" href=\"one.htm\" media-type=\"text/x-oeb1-document\"/>";
    const std::string two = "<item id=\"b\" href=\"two.htm\" media-type=\"text/x-oeb1-document\"/>";
    const std::string picture = "<item id=\"p\" href=\"map.jpg\" media-type=\"image/jpeg\"/>"
                                "<item id=\"q\" href=\"tide table.jpg\" media-type=\"image/jpeg\"/>";
    const struct {
        const char* what;
        std::string manifest;
        std::vector<std::string> notes;
    } cases[] = {
        {"pages in order", one + two + picture, {"one.htm: map.jpg", "two.htm: map.jpg", "two.htm: tide%20table.jpg"}},
        {"a page named twice", two + one + picture + "<item id=\"c\" href=\"two.htm\" media-type=\"text/html\"/>",
         {"two.htm: map.jpg", "two.htm: tide%20table.jpg", "one.htm: map.jpg"}},
        {"a page named first as a picture",
         "<item id=\"c\" href=\"two.htm\" media-type=\"image/jpeg\"/>" + one + two + picture,
         {"one.htm: map.jpg", "two.htm: map.jpg", "two.htm: tide%20table.jpg"}},
    };
    for (const auto& c : cases) {
        TempDir book;
        WriteText(book.path() + "map.jpg", "not looked at");
        WriteText(book.path() + "tide table.jpg", "not looked at");
        WriteText(book.path() + "one.htm",
                  "<html><body><p><img src=\"map.jpg\"/><img src=\"map.jpg\"/><img src=\"map.jpg\" alt=\"\"/>"
                  "<img src=\"gone.jpg\"/></p></body></html>");
        WriteText(book.path() + "two.htm",
                  "<html><body><p><img src=\"map.jpg\"/><img src=\"tide%20table.jpg\"/>"
                  "<img src=\"map.jpg\" alt=\"The bay\"/></p></body></html>");
        WriteText(book.path() + "book.opf",
                  "<?xml version=\"1.0\"?><package unique-identifier=\"id\"><metadata><dc-metadata>"
                  "<dc:Title>T</dc:Title><dc:Identifier id=\"id\">1</dc:Identifier></dc-metadata></metadata><manifest>" +
                      c.manifest + "</manifest><spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>");
        std::vector<std::string> noted{"left from before"};
        EXPECT_FALSE(MakeEpub(book.path() + "book.opf", &noted).empty()) << c.what;
        EXPECT_EQ(noted, c.notes) << c.what;
        EXPECT_EQ(PicturesWithoutAlternativeText(book.path() + "book.opf"), c.notes) << c.what;
    }
}

// A stop requested (Ctrl-C on the command line) ends the copy at its next file.
TEST(EpubCopy, EndsWhenAStopIsRequested) {
    RequestStop(15);
    EXPECT_THROW(MakeEpub(Fixtures() + "epub/imported/Field Notes.opf"), RunStopped);
    ClearStopRequest();
    EXPECT_FALSE(MakeEpub(Fixtures() + "epub/imported/Field Notes.opf").empty());
}

TEST(EpubCopy, TellsWhichFileIsMissing) {
    TempDir book;
    for (const auto& entry : fs::directory_iterator(Fixtures() + "epub/imported"))
        fs::copy_file(entry.path(), fs::path(book.path()) / entry.path().filename());
    fs::remove(book.path() + "legend.xhtml");
    try {
        MakeEpub(book.path() + "Field Notes.opf");
        FAIL() << "a missing page made an EPUB";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("legend.xhtml"), std::string::npos) << e.what();
    }
    // A page the copy cannot read whole is named too, never carried half.
    std::string deep = "<html><body>";
    for (std::size_t i = 0; i < kMaxPageDepth + 10; ++i) deep += "<div>";
    WriteText(book.path() + "legend.xhtml", deep + "the words</body></html>");
    try {
        MakeEpub(book.path() + "Field Notes.opf");
        FAIL() << "a page nested too deep made an EPUB";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("\"legend.xhtml\""), std::string::npos) << e.what();
    }
    WriteText(book.path() + "not a package.opf", "<html><body>no package here</body></html>");
    EXPECT_THROW(MakeEpub(book.path() + "not a package.opf"), PlatformError);
}

}  // namespace
}  // namespace quillory::test
