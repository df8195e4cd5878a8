/*
 * Writes a complete Open eBook package into a folder for the tests: one page per chapter, four
 * pictures, a style sheet and the package file. It returns the package path, the words the pages
 * hold and the picture bytes. WriteGeneratedBook does all of it, and a std::mt19937 with a fixed
 * seed makes the paragraph lengths and word choices repeat from run to run, so a given chapter
 * count always yields the same book and the same word list. Each word is pushed to words as its
 * page is written, which keeps the list in reading order. Paths are joined by plain concatenation,
 * so the folder must end with a separator.
 */
#pragma once
// A generated book for the LIT tests: n chapters with headings, paragraphs of words (some
// beyond ASCII), named anchors, links, pictures and one style sheet, written as an Open
// eBook package into a folder; the words it holds are listed in reading order.
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KestruneTestSupport.h"

namespace quillory::test {

// ReadText goes through TempDir::read; WriteText opens the file in binary mode so the bytes reach
// the disk unchanged, with no newline translation.
inline std::string ReadText(const std::string& path) { return TempDir::read(path); }
inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The length is passed explicitly because the bytes contain NUL characters, and a plain C string
// would end at the first of them.
inline const std::string kPng = std::string(
    "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1F\x15\xC4\x89\0\0\0\x0DIDATx\x9C"
    "c\0\x01\0\0\x05\0\x01\x0D\x0A-\xB4\0\0\0\0IEND\xAE\x42`\x82",
    67);
// As with kPng, the explicit length keeps the embedded NUL bytes that a C string would cut off.
inline const std::string kGif = std::string(
    "GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 43);

// What a test needs to check a compiled book against: where the package lies, which words it must
// read back in order, and which picture files went into it.
struct GeneratedBook {
    std::string package;                       // path of the package file
    std::vector<std::string> words;            // the pages' own words in reading order
    std::map<std::string, std::string> pictures;  // file name -> bytes
};

// The "note" and "caps" classes are used by the generated paragraphs, and the h1 rule applies to
// every chapter heading.
inline const char* const kStyleSheet =
    "p { text-indent: 1.5em }\n"
    ".note { font-style: italic }\n"
    "h1 { page-break-before: always; text-align: center }\n"
    "span.caps { font-variant: small-caps }\n";

// A book of n chapters: headings with ids, paragraphs of words (some beyond ASCII),
// named anchors, links to the next chapter's anchor and within the chapter, a picture
// in every third chapter, all under one style sheet. One chapter has a file name with a
// blank and a letter beyond ASCII, and the package ids hold blanks.
inline GeneratedBook WriteGeneratedBook(const std::string& folder, int chapters) {
    // Some entries are multibyte UTF-8. The "&amp;" entry is written into the page as markup but
    // recorded in the word list as "&", as a reader would show it.
    static const char* const vocabulary[] = {"river", "ferry", "night", "Z\xC3\xBCrich", "na\xC3\xAFve", "storm",
                                             "light", "harbour", "\xE2\x80\x9Cquoted\xE2\x80\x9D", "a", "the",
                                             "crossing", "lantern", "&amp;", "fish", "5", "wind", "shore"};
    // Seed 7 is fixed, so the same chapter count always produces identical pages and an identical
    // word list.
    std::mt19937 random(7);
    GeneratedBook book;
    // The package file name holds a blank, so every consumer must keep the path in one piece.
    book.package = folder + "Generated Book.opf";
    // Two pictures are copied from fixture files and two come from the byte constants above. The
    // map is keyed by file name, which is also its manifest id and href.
    book.pictures = {{"ferry.jpg", ReadText(std::string(QUILLORY_FIXTURES_DIR) + "/book/ferry.jpg")},
                     {"Cover Image Desktop.jpg", ReadText(TinyFixture() + "Cover Image Desktop.jpg")},
                     {"dot.png", kPng},
                     {"mark.gif", kGif}};
    // Every picture is written beside the package, including the cover, which no page shows and
    // only the guide names.
    for (const auto& [name, bytes] : book.pictures) WriteText(folder + name, bytes);
    WriteText(folder + "style.css", kStyleSheet);

    // Only chapter 7 gets the name with a blank and a non-ASCII letter, so that case appears only
    // when chapters is at least 7.
    auto fileOf = [](int c) {
        return c == 7 ? std::string("Kapitel \xC3\xBC 7.xhtml") : "chapter" + std::to_string(c) + ".xhtml";
    };
    std::string manifest, spine;
    // Chapters are numbered from 1, and the numbers feed file names, heading ids, anchors and
    // manifest ids.
    for (int c = 1; c <= chapters; ++c) {
        std::string page =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
            "<title>Chapter " + std::to_string(c) + "</title>\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\" />\n</head>\n<body>\n";
        // The heading adds its two words, "Chapter" and the number, to the word list before any
        // paragraph words.
        page += "<h1 id=\"c" + std::to_string(c) + "\">Chapter " + std::to_string(c) + "</h1>\n";
        book.words.push_back("Chapter");
        book.words.push_back(std::to_string(c));
        // Every chapter has six paragraphs. Paragraph 3 carries the note class, and paragraph 1
        // opens with the anchor s<c>_1 that the previous chapter links to.
        for (int p = 0; p < 6; ++p) {
            page += p == 3 ? "<p class=\"note\">" : "<p>";
            if (p == 1) page += "<a name=\"s" + std::to_string(c) + "_1\"></a>";
            // Each paragraph holds between 20 and 79 words.
            const int n = 20 + static_cast<int>(random() % 60);
            for (int w = 0; w < n; ++w) {
                // The index is taken modulo the array's element count, computed with sizeof, so
                // adding vocabulary entries needs no other change.
                std::string word = vocabulary[random() % (sizeof vocabulary / sizeof *vocabulary)];
                // Each word takes exactly one form. The sixth word of paragraph 2 becomes a
                // small-caps span. The tenth word of paragraph 4 becomes a link to the next
                // chapter's anchor, except in the last chapter. The fourth word of paragraph 5
                // becomes an emphasised link to the chapter's own heading. Every other word is
                // followed by a newline when w % 7 == 6 and by a blank otherwise.
                if (w == 5 && p == 2) {
                    page += "<span class=\"caps\">" + word + "</span> ";
                } else if (w == 9 && p == 4 && c < chapters) {
                    page += "<a href=\"" + fileOf(c + 1) + "#s" + std::to_string(c + 1) + "_1\">" + word + "</a>\n ";
                } else if (w == 3 && p == 5) {
                    page += "<a href=\"#c" + std::to_string(c) + "\"><em>" + word + "</em></a>  ";
                } else {
                    page += word + (w % 7 == 6 ? "\n" : " ");
                }
                // The word is recorded whatever markup wrapped it, so links and spans never change
                // the expected text.
                book.words.push_back(word == "&amp;" ? "&" : word);
            }
            page += "</p>\n";
            // Only chapters divisible by 3 get a picture, placed after paragraph 2. Odd chapters
            // get ferry.jpg, even chapters not divisible by 4 get dot.png, and the rest get
            // mark.gif. For example, chapter 3 gets ferry.jpg, chapter 6 gets dot.png and chapter
            // 12 gets mark.gif.
            if (p == 2 && c % 3 == 0)
                page += "<p><img src=\"" + std::string(c % 2 ? "ferry.jpg" : c % 4 ? "dot.png" : "mark.gif") +
                        "\" alt=\"\" /></p>\n";
        }
        page += "</body>\n</html>\n";
        WriteText(folder + fileOf(c), page);
        // Manifest ids such as "Chapter 1" hold a blank, and the spine's itemref repeats the same
        // id so the two must match exactly.
        manifest += "    <item id=\"Chapter " + std::to_string(c) + "\" href=\"" + fileOf(c) +
                    "\" media-type=\"text/x-oeb1-document\" />\n";
        spine += "    <itemref idref=\"Chapter " + std::to_string(c) + "\" />\n";
    }
    // The media type comes from the name: ".png" gives png, ".gif" gives gif, and anything else is
    // declared jpeg. std::map lists the pictures in name order.
    for (const auto& [name, bytes] : book.pictures)
        manifest += "    <item id=\"" + name + "\" href=\"" + name + "\" media-type=\"image/" +
                    (name.find(".png") != std::string::npos   ? "png"
                     : name.find(".gif") != std::string::npos ? "gif"
                                                              : "jpeg") +
                    "\" />\n";
    manifest += "    <item id=\"style sheet\" href=\"style.css\" media-type=\"text/css\" />\n";
    // The unique-identifier "BookId" matches the id on dc:Identifier, and the guide's thumbnail
    // reference points at the cover picture written above.
    WriteText(book.package,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package unique-identifier=\"BookId\">\n  <metadata>\n"
              "    <dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.0/\" "
              "xmlns:oebpackage=\"http://openebook.org/namespaces/oeb-package/1.0/\">\n"
              "      <dc:Title>The Generated Crossing</dc:Title>\n"
              "      <dc:Creator file-as=\"Ferryman, Anna\" role=\"aut\">Anna Ferryman</dc:Creator>\n"
              "      <dc:Creator file-as=\"Tide, Ben\" role=\"aut\">Ben Tide</dc:Creator>\n"
              "      <dc:Language>de</dc:Language>\n"
              "      <dc:Identifier id=\"BookId\" scheme=\"ISBN\">9780306406157</dc:Identifier>\n"
              "      <dc:Subject>Rivers</dc:Subject>\n"
              "      <dc:Description>Thirty chapters of crossings.</dc:Description>\n"
              "    </dc-metadata>\n  </metadata>\n  <manifest>\n" +
                  manifest + "  </manifest>\n  <spine>\n" + spine +
                  "  </spine>\n  <guide>\n"
                  "    <reference type=\"other.ms-thumbimage-standard\" title=\"Cover Image Desktop\" "
                  "href=\"Cover Image Desktop.jpg\" />\n  </guide>\n</package>\n");
    return book;
}

}  // namespace quillory::test
