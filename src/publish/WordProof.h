#pragma once
// The word proof of a publication: the words a reader sees in each of the author's
// documents, compared in order with the words of the pages of the finished book (the
// .lit book read back by the compiler's reader, the EPUB copy read from its archive).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

namespace kestrune::lit {
struct MarkupContext;
}

// The words a reader sees on a page (XHTML or HTML bytes, UTF-8): the text of its body,
// joined across inline elements and split at block elements (paragraphs, headings, list
// items, table cells, line breaks, pictures) and at blanks; the head, scripts and style
// rules are not seen. Pages of any depth are read whole. PageText gives them with one
// space between two words (and their number in *words).
std::vector<std::string> PageWords(const std::string& page);
std::string PageText(const std::string& page, std::size_t* words = nullptr);

// One page of a package, with its words.
struct ProofDocument {
    std::string Name;        // the file name the package gives it (8-bit text)
    std::string ShownName;   // how the author knows it: a converted page by its source's name
    bool Authors = true;     // false for the pages the assembly makes (contents, Ex Libris)
    std::string Text;        // its words as PageText gives them
    std::size_t WordCount = 0;
};

// Readies the XML parser for reading pages on another thread (ReadProofSource may run
// beside the compiler); call it on the thread that starts that one.
void PrepareWordProof();

// The documents of a package, read before the compiler sees them.
struct ProofSource {
    // Every page of the package, each once, in the order a .lit book keeps its pages: the
    // spine's linear pages, its other pages, then the pages outside the spine.
    std::vector<ProofDocument> Documents;
    // The same pages in the order of an EPUB copy's spine: the package's spine as it is,
    // then the pages outside it (indexes into Documents).
    std::vector<std::size_t> EpubOrder;
};

// Reads the package at packagePath (an 8-bit path of the file layer) and the words of each
// of its pages. For a new e-book (newBook) the contents page and the Ex Libris page are the
// assembly's, not the author's, and a converted page goes by its source document's name.
// Throws PlatformError when the package or a page cannot be read.
ProofSource ReadProofSource(const std::string& packagePath, bool newBook);

// A stretch of missing words with a few words around it, as the author would find it.
struct MissingStretch {
    std::size_t Position = 0;       // the first missing word's number in its document, from 1
    std::vector<std::string> Words;  // the missing words
    std::string Before, After;       // the words just before and after it in the document
    bool MoreBefore = false, MoreAfter = false;  // the document goes on beyond those
};

// What is missing of one document.
struct DocumentLoss {
    std::string ShownName;
    std::size_t Missing = 0;             // words not found in the book
    std::vector<MissingStretch> Stretches;
};

// The comparison of one book (or its EPUB copy) with the author's documents.
struct WordComparison {
    std::size_t Documents = 0;  // the author's documents compared
    std::size_t Words = 0;      // their words
    std::vector<DocumentLoss> Losses;
};

// Compares the author's documents (in order) with the pages of a book (in the same order,
// each as PageText gives it).
// With as many pages as documents, page i holds document i; otherwise (a book whose
// pages were split or joined) all the words are compared in one run. Words the book holds
// beyond the documents' are not counted; only missing ones are.
WordComparison CompareWords(const std::vector<ProofDocument>& documents, const std::vector<std::string>& pages);

// The pages of the .lit book at bookPath (8-bit path), read back, in the book's order,
// each as PageText gives it for the page's XHTML. The words are taken straight from the
// pages' binary markup; *fromXhtml, when given, counts the pages read through their XHTML
// instead (those that might not read as XML). Throws PlatformError when the book cannot
// be read.
std::vector<std::string> LitBookPages(const std::string& bookPath, std::size_t* fromXhtml = nullptr);
// The same for one page: its binary markup, decoded as ctx says (see the compiler's
// reader); *fromXhtml, when given, tells whether it was read through its XHTML. Throws the
// reader's LitReadError for markup it refuses.
std::string LitPageText(std::string_view markup, const kestrune::lit::MarkupContext& ctx, bool* fromXhtml = nullptr);
// The pages of an EPUB archive (its bytes) in the order of its spine. Throws
// PlatformError when the archive cannot be read.
std::vector<std::string> EpubPages(const std::string& epubBytes);

// The outcome of the proof in words.
struct WordProofReport {
    bool Missing = false;    // some words are missing (a warning; the book is saved)
    std::string Sentence;    // what the Finished page and the command line show
    std::string LogEntries;  // every missing word, for the log (empty when none is missing)
};

// lit: the .lit book's comparison; epub, when an EPUB copy was proven, its comparison.
WordProofReport DescribeWordProof(const WordComparison& lit, const WordComparison* epub);

// The pages of a book read back, or why they could not be: read ahead of the proof.
struct PagesReadBack {
    bool Read = false;
    std::vector<std::string> Pages;  // as PageText gives them, in the book's order (an EPUB's spine)
    std::string Problem;             // why it could not be read
};

// The pages of an EPUB copy read back (EpubPages), where the copy is made.
using EpubReadBack = PagesReadBack;
EpubReadBack ReadEpubBack(const std::string& epubBytes);

// The pages of the .lit book at bookPath read back (LitBookPages), as soon as the compiler
// has written it. When stoppable, a stop requested (or the thread's work given up) ends it
// between two pages with RunStopped; otherwise it reads on whatever is requested.
PagesReadBack ReadLitBack(const std::string& bookPath, bool stoppable);

// The whole proof of a saved book: the .lit book at bookPath (8-bit path), or its pages
// read back, and, when given, the EPUB copy's pages read back, each compared with source.
// A book (or copy) that cannot be read back is told as a warning like missing words.
WordProofReport ProveWords(const ProofSource& source, const std::string& bookPath, const EpubReadBack* epub);
WordProofReport ProveWords(const ProofSource& source, const PagesReadBack& lit, const EpubReadBack* epub);

// The Finished page's text: the outcome's text, then the proof's sentence (after a full
// stop, should the text end without one, as a reason of the system may).
std::string TextWithWordProof(const std::string& finishedText, const std::string& proof);

// "48213" as "48,213".
std::string GroupedNumber(std::size_t n);

}  // namespace quillory
