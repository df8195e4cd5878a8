// Kestrune's LIT reader: its LZX decoder against the writer's compressor, books from our
// writer unpacked back into the package they came from (elements, attributes, text,
// links, style sheets and pictures), a book made by calibre read to the same words, the
// sealed storage opened, and damaged or hostile files refused with a reason.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "GeneratedBook.h"
#include "KestruneTestSupport.h"
#include "lit/LitReader.h"
#include "lit/LitUnpack.h"
#include "lit/LitWriter.h"
#include "lit/Lzx.h"
#include "lit/LzxDecoder.h"

namespace quillory::test {
namespace {

using namespace kestrune::lit;

// Builds exactly n bytes of word-like text from a fixed seed, so each case is the same on every
// run. About four words in five are followed by a blank and the rest by a newline, and the closing
// resize cuts the last word short. The "<p>" entry puts text that looks like markup into the
// input.
std::string Words(std::size_t n, unsigned seed) {
    static const char* const vocabulary[] = {"ferry", "night", "Z\xC3\xBCrich", "the", "a", "storm", "<p>", "\x00\x01"};
    std::mt19937 random(seed);
    std::string s;
    while (s.size() < n) s += std::string(vocabulary[random() % 8]) + (random() % 5 ? " " : "\n");
    s.resize(n);
    return s;
}

// Seed 3 is fixed, so the noise is the same bytes on every run. Each byte comes from the low eight
// bits of one generator draw.
std::string RandomBytes(std::size_t n) {
    std::mt19937 random(3);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// ---- LZX --------------------------------------------------------------------------------

TEST(LitReaderLzx, DecodesWhatTheWriterCompressesAtEveryFrameAndRunEdge) {
    // The lengths sit one byte below, at and one byte above 32768, and at and past 131072, the
    // same run length the decoder is given below. The repeated byte and the noise cover input that
    // compresses very well and input that hardly compresses at all.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"one byte", "a"},
        {"a frame less one", Words(32767, 1)},
        {"one frame", Words(32768, 2)},
        {"a frame and one", Words(32769, 3)},
        {"a reset run", Words(131072, 4)},
        {"a run and an odd tail", Words(131072 + 4501, 5)},
        {"three runs and more", Words(3 * 131072 + 777, 6)},
        {"one byte repeated", std::string(200000, 'x')},
        {"noise", RandomBytes(70001)},
    };
    // Each text goes through both modes, so the decoder has to handle stored blocks as well as
    // compressed ones.
    for (const auto& [name, text] : cases)
        for (LzxMode mode : {LzxMode::Stored, LzxMode::Compressed}) {
            // The encoder returns the compressed bytes and the frame offsets. The decoder needs
            // both, along with the original length.
            const LzxOutput lzx = LzxEncode(text, mode);
            std::string back;
            // The last two arguments are the same for every case here and in the damaged-stream
            // test. The call is wrapped in ASSERT_NO_THROW so that an error stops this test and
            // names the case and the mode.
            ASSERT_NO_THROW(back = LzxDecodeSection(lzx.data, lzx.frameOffsets, text.size(), 17, 131072))
                << name << (mode == LzxMode::Stored ? " stored" : " compressed");
            // The texts are compared with == inside EXPECT_TRUE, so a failure reports only the
            // case name and mode rather than printing both long strings.
            EXPECT_TRUE(back == text) << name << (mode == LzxMode::Stored ? " stored" : " compressed");
        }
}

// Every damaged input must end in a LitReadError whose message mentions compression. Returning any
// bytes at all counts as a failure.
TEST(LitReaderLzx, DamagedStreamsAreRefused) {
    const std::string text = Words(100000, 9);
    const LzxOutput lzx = LzxEncode(text, LzxMode::Compressed);
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::uint64_t> offsets;
        std::uint64_t length;
    };
    // The flip is made on a copy, so the other cases still start from the intact stream.
    std::string flipped = lzx.data;
    flipped[1] = static_cast<char>(flipped[1] ^ 0x10);  // the first block's type: verbatim (1) becomes none (0)
    // The "cut in half" and "reset table shorter" cases pass a single offset {0} for 100000 bytes
    // of text, which spans more than one 32768-byte frame. The decoder therefore has to notice
    // that the table runs out before the text does.
    const std::vector<Case> cases = {
        {"cut in half", lzx.data.substr(0, lzx.data.size() / 2), {0}, text.size()},
        {"all zero bytes", std::string(lzx.data.size(), '\0'), lzx.frameOffsets, text.size()},
        {"all one bits", std::string(lzx.data.size(), '\xFF'), lzx.frameOffsets, text.size()},
        {"the block type flipped to none", flipped, lzx.frameOffsets, text.size()},
        {"a reset table shorter than the text", lzx.data, {0}, text.size()},
        {"nothing at all", "", {0}, text.size()},
    };
    // Only LitReadError is caught. Any other exception escapes and fails the whole test rather
    // than one case.
    for (const Case& c : cases) {
        try {
            const std::string back = LzxDecodeSection(c.data, c.offsets, c.length, 17, 131072);
            ADD_FAILURE() << c.name << ": decoded " << back.size() << " bytes";
        } catch (const LitReadError& e) {
            // The test matches only the substring "compress", so "compressed" and "compression"
            // both satisfy it.
            EXPECT_NE(std::string(e.what()).find("compress"), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// ---- comparing pages --------------------------------------------------------------------

struct DocFree {
    // The deleter lets Doc free the libxml tree on every return path.
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// A page read as the writer reads it: XML, or HTML when it is not well-formed.
Doc ParseAnyPage(const std::string& bytes) {
    // A no-op handler keeps parse errors out of the test output. It has to be cleared again at
    // 276, because it stays installed for the whole process.
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    // Strict XML comes first, and NONET stops any network fetch. A page that is not well-formed
    // yields null here and falls through to the HTML parser.
    Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "page", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // HTML_PARSE_RECOVER lets old-style pages such as unclosed <P> still produce a tree. The
    // result can still be null, and callers check for that.
    if (!doc)
        doc.reset(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "page", nullptr,
                                 HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return doc;
}

// A null libxml string becomes "", so callers never build a std::string from a null pointer.
std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// For example, "Tiny%20Book.opf" becomes "Tiny Book.opf": at the '%', the two hex digits "20" go
// through stoi with base 16 to give 32, a blank, and i then skips both digits. A '%' without two
// hex digits after it is copied unchanged.
std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// What a link points at, as "file#fragment" in the original package's names; fileOf maps
// a file name of the package being read to the original one.
std::string LinkTarget(const std::string& value, const std::string& self,
                       const std::function<std::string(const std::string&)>& fileOf) {
    // Any value with a colon, such as a scheme like "http:", is left exactly as written and is
    // never mapped.
    if (value.find(':') != std::string::npos) return value;
    // For "b.xhtml#part2", the path is "b.xhtml" and the fragment "#part2" is appended unchanged
    // after mapping. For "#top" the path is empty, so the page's own name self is mapped instead.
    // Only the path is percent-decoded, never the fragment.
    const std::size_t hash = value.find('#');
    const std::string path = PercentDecoded(value.substr(0, hash));
    const std::string file = fileOf(path.empty() ? self : path);
    return hash == std::string::npos ? file : file + value.substr(hash);
}

// The page as a list of tokens: each element's start with its attributes (sorted, links
// resolved), its end, and every word of its text; blanks between words do not count.
void Tokens(const xmlNode* n, const std::string& self, const std::function<std::string(const std::string&)>& fileOf,
            std::vector<std::string>& out) {
    // The loop walks the sibling chain and recurses into children, so the output is the document
    // in order. Comments and processing instructions add no tokens.
    for (; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            // Splitting on whitespace makes pages that differ only in blanks or line breaks
            // produce the same words.
            std::istringstream words(Str(n->content));
            std::string w;
            while (words >> w) out.push_back(w);
        } else if (n->type == XML_ELEMENT_NODE) {
            std::string name = Str(n->name);
            // Names are lower-cased because the HTML fallback and upper-case source tags such as
            // <P> must compare equal to XHTML output.
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            std::vector<std::string> attrs;
            for (const xmlAttr* a = n->properties; a; a = a->next) {
                // A namespaced attribute keeps its prefix, so xml:lang and lang stay distinct
                // tokens.
                std::string an = (a->ns && a->ns->prefix ? Str(a->ns->prefix) + ":" : "") + Str(a->name);
                // With inLine set to 1, entity references come back as their text. The returned
                // buffer belongs to the caller and is freed right after copying.
                xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
                std::string value = Str(v);
                xmlFree(v);
                // Only href and src go through LinkTarget, so a renamed file in the unpacked book
                // still compares equal to its original name.
                if (an == "href" || an == "src") value = LinkTarget(value, self, fileOf);
                // A stylesheet link typed text/x-oeb1-css is treated as text/css, so either
                // spelling gives the same token.
                if (name == "link" && an == "type" && value == "text/x-oeb1-css") value = "text/css";
                attrs.push_back(an + "=" + value);
            }
            // Sorting makes attribute order irrelevant. The token is a string such as "<a
            // href=b.xhtml#part2>".
            std::sort(attrs.begin(), attrs.end());
            std::string start = "<" + name;
            for (const std::string& a : attrs) start += " " + a;
            out.push_back(start + ">");
            Tokens(n->children, self, fileOf, out);
            out.push_back("</" + name + ">");
        }
    }
}

// An unparseable page gives an empty list, and ExpectUnpacksToItsPackage rejects that for
// originals.
std::vector<std::string> PageTokens(const std::string& bytes, const std::string& self,
                                    const std::function<std::string(const std::string&)>& fileOf) {
    const Doc doc = ParseAnyPage(bytes);
    std::vector<std::string> out;
    if (doc) Tokens(xmlDocGetRootElement(doc.get()), self, fileOf, out);
    return out;
}

// Tags are recognised by their leading '<', so a text word that itself begins with '<' is left out
// as well.
std::vector<std::string> TextWords(const std::vector<std::string>& tokens) {
    std::vector<std::string> words;
    for (const std::string& t : tokens)
        if (t[0] != '<') words.push_back(t);
    return words;
}

// hrefById covers every manifest item. spine resolves each itemref through it.
struct PackageFiles {
    std::map<std::string, std::string> hrefById;
    std::vector<std::string> spine;      // hrefs in reading order
    std::vector<std::string> resources;  // hrefs of style sheets and pictures
};

// The regex requires id, href and media-type in exactly that order with double quotes. An item
// written another way is simply not seen.
PackageFiles ReadPackageFiles(const std::string& opf) {
    PackageFiles p;
    const std::regex item("<item id=\"([^\"]+)\" href=\"([^\"]+)\" media-type=\"([^\"]+)\"");
    for (std::sregex_iterator i(opf.begin(), opf.end(), item), end; i != end; ++i) {
        const std::string href = PercentDecoded((*i)[2]);
        p.hrefById[(*i)[1]] = href;
        // Anything whose media type is not the page type counts as a resource and is later
        // compared byte for byte.
        if ((*i)[3] != "text/x-oeb1-document") p.resources.push_back(href);
    }
    const std::regex itemref("<itemref idref=\"([^\"]+)\"");
    // at() throws if an itemref names an id that has no matched item.
    for (std::sregex_iterator i(opf.begin(), opf.end(), itemref), end; i != end; ++i)
        p.spine.push_back(p.hrefById.at((*i)[1]));
    return p;
}

// Unpacks the book and compares it with the package it was made from: the same pages in
// the same order with the same tokens, every style sheet and picture byte for byte.
void ExpectUnpacksToItsPackage(const std::string& lit, const std::string& packagePath, const std::string& folder) {
    // Unpacking has to succeed before anything else is compared. The ASSERT ends this helper, not
    // the calling test.
    const UnpackResult result = UnpackLitBook(lit, folder);
    ASSERT_TRUE(result.ok) << result.message;
    // The source folder keeps its trailing '/', so it can be prefixed directly onto manifest
    // hrefs.
    const std::string source = packagePath.substr(0, packagePath.rfind('/') + 1);
    const PackageFiles original = ReadPackageFiles(ReadText(packagePath));
    const PackageFiles unpacked = ReadPackageFiles(ReadText(result.packagePath));
    // The spines must have equal length before they are indexed side by side at 387 and 400.
    ASSERT_EQ(unpacked.spine.size(), original.spine.size());

    // Unpacked names to original ones: pages by their place in the spine, style sheets
    // and pictures by their bytes (so a picture that changed maps to nothing).
    std::map<std::string, std::string> toOriginal;
    // Pages are paired purely by spine position, so page i of the unpacked book is taken to be
    // page i of the original, whatever its new name.
    for (std::size_t i = 0; i < original.spine.size(); ++i) toOriginal[unpacked.spine[i]] = original.spine[i];
    // Every unpacked resource is read and compared against every original one. If two originals
    // have identical bytes, the later one in the manifest wins the mapping.
    for (const std::string& u : unpacked.resources)
        for (const std::string& o : original.resources)
            if (ReadText(folder + u) == ReadText(source + o)) toOriginal[u] = o;
    // Each original resource must be the target of at least one mapping. Otherwise it did not
    // survive unchanged.
    for (const std::string& o : original.resources) {
        const bool found = std::any_of(toOriginal.begin(), toOriginal.end(), [&](const auto& m) { return m.second == o; });
        EXPECT_TRUE(found) << o << " did not come back byte for byte";
    }
    // Originals keep their names. Unpacked names are mapped, and an unmapped one gets a visible
    // "(not in the book) " prefix, so a bad link shows up in the token diff.
    const auto same = [](const std::string& f) { return f; };
    const auto back = [&](const std::string& f) {
        const auto it = toOriginal.find(f);
        return it == toOriginal.end() ? "(not in the book) " + f : it->second;
    };
    for (std::size_t i = 0; i < original.spine.size(); ++i) {
        const std::vector<std::string> want = PageTokens(ReadText(source + original.spine[i]), original.spine[i], same);
        const std::vector<std::string> got = PageTokens(ReadText(folder + unpacked.spine[i]), unpacked.spine[i], back);
        // A non-empty want keeps an unreadable original page from matching an equally empty
        // unpacked page.
        ASSERT_FALSE(want.empty()) << original.spine[i];
        EXPECT_EQ(got, want) << original.spine[i] << " unpacked as " << unpacked.spine[i];
    }
}

// ---- books from our writer --------------------------------------------------------------

std::string WriteBook(const std::string& package, const std::string& lit) {
    // The options are left at their defaults. The book's bytes are returned so callers can damage
    // or inspect copies of them.
    const LitBookResult written = WriteLitBook(package, lit, {});
    EXPECT_TRUE(written.ok) << written.file << ": " << written.message;
    return ReadText(lit);
}

TEST(LitReader, TheFixtureBookUnpacksToItsPackage) {
    TempDir work;
    CopyFixture(TinyFixture(), work.path() + "tiny/");
    const std::string package = work.path() + "tiny/Tiny Book.opf";
    WriteBook(package, work.path() + "tiny.lit");
    ExpectUnpacksToItsPackage(work.path() + "tiny.lit", package, work.path() + "back/");

    // The package document keeps the metadata, the guide and the reading order.
    const std::string opf = ReadText(work.path() + "back/tiny.opf");
    // Each string must appear verbatim, including the escaped ampersand, the UTF-8 in Coverage and
    // the attribute order on Identifier and Creator.
    for (const char* s : {"<dc:Title>Stormy Nights &amp; Days</dc:Title>", "<dc:Coverage>Z\xC3\xBCrich</dc:Coverage>",
                          "<dc:Identifier id=\"duvoziZE\" scheme=\"ISBN\">9780306406157</dc:Identifier>",
                          "<dc:Creator file-as=\"Doe, Jane\" role=\"aut\">Jane Doe</dc:Creator>",
                          "<package unique-identifier=\"duvoziZE\">", "<reference type=\"toc\" title=\"Table of Contents\""})
        EXPECT_NE(opf.find(s), std::string::npos) << s << "\n" << opf;
    // No '%' may appear anywhere in the written package document.
    EXPECT_EQ(opf.find("%"), std::string::npos) << "censored attributes stay out\n" << opf;
}

TEST(LitReader, AGeneratedBookOfManyChaptersUnpacksToItsPackage) {
    TempDir work;
    fs::create_directories(work.path() + "src/");
    // 250 chapters is enough to need several frames and reset runs in the compressed text.
    const GeneratedBook book = WriteGeneratedBook(work.path() + "src/", 250);
    const std::string lit = work.path() + "generated.lit";
    WriteBook(book.package, lit);
    ExpectUnpacksToItsPackage(lit, book.package, work.path() + "back/");

    // Through the reader's own interface: the pages in reading order hold the book's words.
    const LitBook read = ReadLitFile(lit);
    std::vector<std::string> words;
    for (const LitPage& page : read.pages) {
        const std::vector<std::string> w = TextWords(PageTokens(page.xhtml, page.href, [](const std::string& f) { return f; }));
        // At least the two title words must be present before they are skipped. Otherwise
        // w.begin() + 2 would pass the end.
        ASSERT_GE(w.size(), 2u) << page.href;
        words.insert(words.end(), w.begin() + 2, w.end());  // after the title "Chapter n"
    }
    EXPECT_EQ(words, book.words);
}

// ---- a book made by calibre -------------------------------------------------------------

// Where two lists of words part, with a few words of each around it.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // i stops at the first unequal word or at the end of the shorter list. For example, with i =
    // 10 the report shows words 7 to 14 of each list, with word 10 in brackets.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    auto around = [i](const std::vector<std::string>& v) {
        std::string s;
        for (std::size_t k = i >= 3 ? i - 3 : 0; k < std::min(v.size(), i + 5); ++k) s += (k == i ? " [" : " ") + v[k] + (k == i ? "]" : "");
        return s;
    };
    return "word " + std::to_string(i) + " of " + std::to_string(a.size()) + " / " + std::to_string(b.size()) + ":" +
           around(a) + "\n vs" + around(b);
}

// Letters of Latin-1 in lower case: calibre writes small capitals as capital letters.
std::string Folded(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < word.size() && static_cast<unsigned char>(word[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(word[i + 1]) <= 0x9E && static_cast<unsigned char>(word[i + 1]) != 0x97) {
            out += word[i];
            out += static_cast<char>(static_cast<unsigned char>(word[++i]) + 0x20);
        } else {
            out += word[i];
        }
    }
    return out;
}

// The text a reader sees: inline elements run on, every other element stands apart.
void VisibleText(const xmlNode* n, std::string& out) {
    // The names are matched exactly, which relies on both parsers reporting lower-case element
    // names.
    static const std::set<std::string> inlines = {"a", "abbr", "acronym", "b", "big", "cite", "code", "dfn", "em",
                                                  "font", "i", "kbd", "q", "s", "samp", "small", "span", "strike",
                                                  "strong", "sub", "sup", "tt", "u", "var"};
    for (; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            out += Str(n->content);
        } else if (n->type == XML_ELEMENT_NODE) {
            // Block elements are padded with blanks, so "<p>a</p><p>b</p>" gives the words a and
            // b. An inline element adds nothing, so "<b>a</b>b" gives the single word "ab".
            const bool apart = !inlines.count(Str(n->name));
            if (apart) out += ' ';
            VisibleText(n->children, out);
            if (apart) out += ' ';
        }
    }
}

// The words of the bodies of the pages read in order, case folded.
std::vector<std::string> BodyWords(const LitBook& book) {
    // Non-linear pages are skipped, so calibre's added contents page does not put extra words into
    // the comparison.
    std::vector<std::string> words;
    for (const LitPage& page : book.pages) {
        if (!page.linear) continue;
        const Doc doc = ParseAnyPage(page.xhtml);
        // The body is looked for among the root's children. A page that does not parse or has no
        // body adds no words.
        const xmlNode* body = doc ? xmlDocGetRootElement(doc.get())->children : nullptr;
        while (body && Str(body->name) != "body") body = body->next;
        std::string text;
        if (body) VisibleText(body->children, text);
        std::istringstream in(text);
        std::string w;
        while (in >> w) words.push_back(Folded(w));
    }
    return words;
}

// calibre's compressor, over several frames and reset runs, and its way of splitting pages
// at page breaks: the reader finds the book's words in their order.
TEST(LitReader, ALongerBookMadeByCalibreHoldsTheBooksWordsInOrder) {
    TempDir work;
    const GeneratedBook book = WriteGeneratedBook(work.path(), 60);
    // QT_QPA_PLATFORM=offscreen lets calibre's Qt code run without a display. The limit of 600 is
    // passed the same way in every call to calibre.
    const auto run = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", book.package, work.path() + "calibre.lit"},
                                          {"QT_QPA_PLATFORM=offscreen"}, 600);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    LitBook theirs;
    ASSERT_NO_THROW(theirs = ReadLitFile(work.path() + "calibre.lit"));
    // Sixty chapters must give at least sixty pages. calibre may split them further at page
    // breaks.
    EXPECT_GE(theirs.pages.size(), 60u);
    std::vector<std::string> expected;
    for (const std::string& w : book.words) expected.push_back(Folded(w));
    const std::vector<std::string> words = BodyWords(theirs);
    EXPECT_TRUE(words == expected) << FirstDifference(words, expected);
    // At least one non-linear page is required, which is what BodyWords' skip is there for.
    EXPECT_FALSE(std::all_of(theirs.pages.begin(), theirs.pages.end(), [](const LitPage& p) { return p.linear; }))
        << "calibre adds its table of contents beside the spine";
}

TEST(LitReader, ABookMadeByCalibreReadsToTheSameWordsAsOurs) {
    TempDir work;
    CopyFixture(TinyFixture(), work.path() + "tiny/");
    const std::string package = work.path() + "tiny/Tiny Book.opf";
    WriteBook(package, work.path() + "ours.lit");
    const auto run = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", package, work.path() + "calibre.lit"},
                                          {"QT_QPA_PLATFORM=offscreen"}, 600);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Unlike BodyWords, this counts every page, linear or not, and keeps tag words out only
    // through TextWords.
    auto wordsOf = [](const LitBook& book) {
        std::vector<std::string> words;
        for (const LitPage& page : book.pages) {
            const auto w = TextWords(PageTokens(page.xhtml, page.href, [](const std::string& f) { return f; }));
            words.insert(words.end(), w.begin(), w.end());
        }
        return words;
    };
    const LitBook ours = ReadLitFile(work.path() + "ours.lit");
    LitBook theirs;
    ASSERT_NO_THROW(theirs = ReadLitFile(work.path() + "calibre.lit"));
    EXPECT_EQ(wordsOf(theirs), wordsOf(ours));
    EXPECT_FALSE(wordsOf(ours).empty());
    // There must be exactly one picture, identical to the fixture's cover image.
    ASSERT_EQ(theirs.pictures.size(), 1u);
    EXPECT_EQ(theirs.pictures[0].bytes, ReadText(TinyFixture() + "Cover Image Desktop.jpg"));
    EXPECT_NE(theirs.package.find("Stormy Nights &amp; Days"), std::string::npos) << theirs.package;

    // It unpacks into a package that passes the compiler's check (file names with blanks
    // as packages write them) and makes a book again.
    const UnpackResult unpacked = UnpackLitBook(work.path() + "calibre.lit", work.path() + "back/");
    ASSERT_TRUE(unpacked.ok) << unpacked.message;
    CompilerCopy compiler;
    EXPECT_EQ(compiler.Run({unpacked.packagePath}).exitCode, 0) << compiler.Log();
    // Both a zero exit code and a first log line of "[ERROR_NONE]" are required.
    EXPECT_EQ(Lines(compiler.Log()).at(0), "[ERROR_NONE]") << compiler.Log();
}

// The sealed storage: the key from /meta and the seal's source opens the seal, and the
// book key opens the encrypted section, in our books and in calibre's alike.
TEST(LitReader, TheSealedStorageOpensAndABrokenSealIsRefused) {
    TempDir work;
    CopyFixture(TinyFixture(), work.path() + "tiny/");
    const std::string package = work.path() + "tiny/Tiny Book.opf";
    const std::string ours = WriteBook(package, work.path() + "ours.lit");
    const auto run = kestrune::RunProcess("/usr/bin/env", {"ebook-convert", package, work.path() + "calibre.lit"},
                                          {"QT_QPA_PLATFORM=offscreen"}, 600);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The validation stream can only be read once the seal has opened, so a correct value shows
    // the key path worked for both writers.
    for (const std::string& file : {ours, ReadText(work.path() + "calibre.lit")}) {
        LitContainer book(file);
        EXPECT_EQ(book.Read("/DRMStorage/ValidationStream"), "\x4D\x53Reader");
    }

    LitContainer probe(ours);
    const auto sealed = std::find_if(probe.Streams().begin(), probe.Streams().end(),
                                     [](const LitStream& s) { return s.name == "/DRMStorage/DRMSealed"; });
    ASSERT_NE(sealed, probe.Streams().end());
    std::string broken = ours;
    std::uint64_t content = 0;
    // This is the same 8-byte little-endian base that StreamAt reads at 0x150. Adding the sealed
    // stream's offset locates its first byte.
    for (int i = 7; i >= 0; --i) content = (content << 8) | static_cast<unsigned char>(ours[0x150 + i]);
    // Flipping the lowest bit of one byte of the sealed data must make the validation read fail.
    broken[content + sealed->offset] = static_cast<char>(broken[content + sealed->offset] ^ 1);
    LitContainer book(broken);
    try {
        book.Read("/DRMStorage/ValidationStream");
        ADD_FAILURE() << "a broken seal opened";
    } catch (const LitReadError& e) {
        EXPECT_NE(std::string(e.what()).find("seal does not open"), std::string::npos) << e.what();
    }
}

// ---- damaged and hostile files ----------------------------------------------------------

std::uint64_t Le(const std::string& s, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
// Writes low byte first, the inverse of Le. Bits above the 8·n written are dropped.
void PutLe(std::string& s, std::size_t at, int n, std::uint64_t v) {
    for (int i = 0; i < n; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Where a section-0 stream of the book lies in the file.
std::size_t StreamAt(const std::string& book, const std::string& name) {
    // This parses the whole container each time it is called. If the stream is missing, a failure
    // is recorded and 0 is returned.
    LitContainer c(book);
    for (const LitStream& s : c.Streams())
        if (s.name == name) return static_cast<std::size_t>(Le(book, 0x150, 8) + s.offset);
    ADD_FAILURE() << "no stream " << name;
    return 0;
}

TEST(LitReader, DamagedAndHostileBooksAreRefusedNamingWhatIsWrong) {
    TempDir work;
    CopyFixture(TinyFixture(), work.path() + "tiny/");
    const std::string good = WriteBook(work.path() + "tiny/Tiny Book.opf", work.path() + "tiny.lit");
    // The undamaged book must read cleanly first, so each failure below comes from its own damage.
    ASSERT_NO_THROW(ReadLitBook(good));
    // The directory's position is taken from the same 8-byte field at 0x38 that the "directory
    // beyond the file" case overwrites.
    const std::size_t directory = static_cast<std::size_t>(Le(good, 0x28 + 16, 8));
    // The literal is split so the hex escape ends before "Compressed", whose first letter would
    // otherwise be read as part of the escape.
    const std::string compressed = "::DataSpace/Storage/\x4D\x53" "Compressed/";
    const std::string resetTable = compressed + "Transform/{0A9007C6-4076-11D3-8789-0000F8105754}/InstanceData/ResetTable";

    // damage edits a private copy of the good book. message is a substring the error must contain.
    // limits stays default unless a case sets it.
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* message;
        LitReadLimits limits;
    };
    const std::vector<Case> cases = {
        {"empty", [](std::string& b) { b.clear(); }, "not a LIT book", {}},
        {"another kind of file", [](std::string& b) { b.replace(0, 8, "PK\x03\x04zzzz"); }, "not a LIT book", {}},
        {"cut inside the header", [](std::string& b) { b.resize(0x100); }, "truncated", {}},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, "truncated", {}},
        {"one byte short", [](std::string& b) { b.pop_back(); }, "truncated", {}},
        {"a newer version", [](std::string& b) { PutLe(b, 8, 4, 2); }, "version 2", {}},
        {"the directory beyond the file", [](std::string& b) { PutLe(b, 0x38, 8, 0x7FFFFFF0); }, "piece 1 lies outside", {}},
        {"a directory chunk leading to itself",
         [&](std::string& b) { PutLe(b, directory + 32 + 0x18, 8, 0); }, "loops back to chunk 0", {}},
        {"a directory chunk leading nowhere",
         [&](std::string& b) { PutLe(b, directory + 32 + 0x18, 8, 5); }, "which is no listing chunk", {}},
        {"a directory chunk of another kind", [&](std::string& b) { b.replace(directory + 32, 4, "XXXX"); },
         "neither a listing nor an index", {}},
        {"more directory chunks than the piece holds",
         [&](std::string& b) { PutLe(b, directory + 24, 8, 0xFFFFFFFFFFFull); }, "declares 17592186044415 chunks", {}},
        {"an entry count beyond the chunk",
         [&](std::string& b) { PutLe(b, directory + 32 + 0x1FFE, 2, 0xFFFF); }, "directory chunk 0", {}},
        {"no list of sections",
         [&](std::string& b) {
             // The search starts at the directory, so it finds the directory's own entry. Index 19
             // is the name's last character, and changing it hides the list.
             const std::size_t at = b.find("::DataSpace/NameList", directory);
             b[at + 19] = 'X';
         },
         "no list of sections", {}},
        {"a huge declared text",
         [&](std::string& b) { PutLe(b, StreamAt(b, resetTable) + 16, 8, 1ull << 40); }, "more than the", {}},
        {"a text beyond the reader's limit", [](std::string&) {}, "more than the 100 bytes", {1ull << 30, 100}},
        {"a file beyond the reader's limit", [](std::string&) {}, "more than the 4096 bytes", {4096, 1ull << 20}},
        {"a reset table pointing past the text",
         [&](std::string& b) { PutLe(b, StreamAt(b, resetTable) + 0x28, 8, 0xFFFFFF); }, "points outside", {}},
        {"the compressed text overwritten",
         [&](std::string& b) {
             // Overwriting the first 64 bytes of compressed content with all-one bits must be
             // reported as damaged text, not as a crash or short output.
             const std::size_t at = StreamAt(b, compressed + "Content");
             for (std::size_t i = 0; i < 64; ++i) b[at + i] = static_cast<char>(0xFF);
         },
         "compressed text of the book is damaged", {}},
        {"a section stored inside itself",
         [&](std::string& b) {
             const std::string name = compressed + "Content";
             // The content stream now claims to be stored in section 1, so the sections depend on
             // each other and the reader must reject the cycle.
             b[b.find(name, directory) + name.size()] = 1;  // its section number
         },
         "need one another", {}},
        {"a page beyond the end of its section",
         [&](std::string& b) {
             // Bytes with the high bit set continue a variable-length number. Keeping the size's
             // byte count unchanged means nothing after it in the directory shifts.
             std::size_t at = b.find("/content", directory) + 8 + 1;  // past the name and the section number
             while (b[at] & 0x80) ++at;                                 // past the offset
             ++at;
             while (b[at] & 0x80) b[at++] = static_cast<char>(0xFF);   // the largest size of the same length
             b[at] = 0x7F;
         },
         "lies beyond the end of section 1", {}},
        {"a manifest of four billion items", [&](std::string& b) { PutLe(b, StreamAt(b, "/manifest") + 2, 4, 0xFFFFFFFF); },
         "declares more items", {}},
        {"a file name outside the book's folder",
         [&](std::string& b) {
             const std::size_t manifest = StreamAt(b, "/manifest");
             // Both strings are 8 bytes, a length byte of 7 and seven characters, so the manifest
             // keeps its size and only the name changes.
             b.replace(b.find("\x07" "b.xhtml", manifest), 8, "\x07" "../evil");
         },
         "\"../evil\" (it would lie outside the book's folder)", {}},
        {"an unknown tag in the package document", [&](std::string& b) { b[StreamAt(b, "/meta") + 2] = 0x7F; },
         "unknown tag code 127", {}},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy of good, so damage never accumulates between cases.
        std::string bad = good;
        c.damage(bad);
        try {
            ReadLitBook(bad, c.limits);
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const LitReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// ---- the command ------------------------------------------------------------------------

TEST(LitReader, KestruneUnpacksABookIntoAPackageItCompilesAgain) {
    CompilerCopy compiler;
    TempDir work;
    CopyFixture(TinyFixture(), work.path() + "tiny/");
    ASSERT_EQ(compiler.Run({work.path() + "tiny/Tiny Book.opf"}).exitCode, 0) << compiler.Log();
    const std::string lit = work.path() + "tiny/Tiny Book.lit";

    // Unpacking the book the command just compiled must succeed and report 4 pages.
    const auto unpack = compiler.Run({"--unpack", lit, work.path() + "back"});
    EXPECT_EQ(unpack.exitCode, 0) << unpack.output;
    EXPECT_NE(unpack.output.find("Unpacked 4 pages"), std::string::npos) << unpack.output;
    // The unpacked package must compile again, exit 0 and log "[ERROR_NONE]" first.
    const auto again = compiler.Run({work.path() + "back/Tiny Book.opf"});
    EXPECT_EQ(again.exitCode, 0) << compiler.Log();
    EXPECT_EQ(Lines(compiler.Log()).at(0), "[ERROR_NONE]") << compiler.Log();

    // Never over what is in a folder already, and never a half-read book.
    const auto twice = compiler.Run({"--unpack", lit, work.path() + "back"});
    EXPECT_NE(twice.exitCode, 0);
    EXPECT_NE(twice.output.find("is not empty"), std::string::npos) << twice.output;
    const std::string cut = work.path() + "cut.lit";
    // Only the first 3000 bytes are kept, so the unpack has to fail as truncated.
    WriteText(cut, ReadText(lit).substr(0, 3000));
    const auto damaged = compiler.Run({"--unpack", cut, work.path() + "cut"});
    EXPECT_NE(damaged.exitCode, 0);
    EXPECT_NE(damaged.output.find("truncated"), std::string::npos) << damaged.output;
    // A failed unpack must leave no folder behind.
    EXPECT_FALSE(fs::exists(work.path() + "cut"));
}

}  // namespace
}  // namespace quillory::test
