// The word proof: the words a reader sees on a page, their comparison with a book's pages,
// and publications whose book lost words on the way to the compiler.
#include <gtest/gtest.h>

#include "PublishSupport.h"
#include "platform/StopRequest.h"
#include "publish/WordProof.h"
#include "text/Encodings.h"

namespace quillory::test {
namespace {

using Words = std::vector<std::string>;

// Inline elements such as b and i leave a word whole, so "fo<b>o</b>t" reads as "foot".
// Paragraphs, headings, divs, br and table cells part words. Head, script and style content is
// dropped, and entities are decoded into their characters, so "&amp;" stands as the word "&".
TEST(WordProof, PageWordsAreTheWordsAReaderSees) {
    const struct {
        const char* name;
        std::string page;
        Words words;
    } cases[] = {
        {"inline elements join", "<html><body><p>fo<b>o</b>t <i>ball</i>s</p></body></html>", {"foot", "balls"}},
        {"blocks split", "<html><body><h1>Title</h1><p>one</p><p>two</p><div>three</div></body></html>",
         {"Title", "one", "two", "three"}},
        {"line breaks and cells split", "<html><body><p>a<br/>b</p><table><tr><td>c</td><td>d</td></tr></table></body></html>",
         {"a", "b", "c", "d"}},
        {"head, script and style unseen",
         "<html><head><title>Hidden</title><style>p{}</style></head><body><script>x=1</script><p>seen</p></body></html>",
         {"seen"}},
        {"no-break spaces and runs of blanks split", "<html><body><p>The&#160; crossing\t took&#160;three</p></body></html>",
         {"The", "crossing", "took", "three"}},
        {"entities and references decoded", "<html><body><p>Tom &amp; Jerry&#8217;s</p></body></html>",
         {"Tom", "&", "Jerry\xE2\x80\x99s"}},
        {"HTML that is no XML", "<html><body><p>one &nbsp;two<p>three<br>four</body></html>",
         {"one", "two", "three", "four"}},
        {"a page without a body", "<div>just <em>this</em></div>", {"just", "this"}},
    };
    // The case name goes into each failure message so that a failing case can be told from the
    // others.
    for (const auto& c : cases) EXPECT_EQ(PageWords(c.page), c.words) << c.name;
}

// Wraps two words in 400 nested span elements and expects both to come back, so reading has to
// survive nesting this deep.
TEST(WordProof, APageDeeperThanParsersLikeIsReadWhole) {
    std::string page = "<html><body>";
    for (int i = 0; i < 400; ++i) page += "<span>";
    page += "deep words";
    for (int i = 0; i < 400; ++i) page += "</span>";
    page += "</body></html>";
    EXPECT_EQ(PageWords(page), (Words{"deep", "words"}));
}

// The text is one space between two words however the parser cuts it (at references,
// at elements) and whatever blanks part the words; a word goes on across inline elements.
TEST(WordProof, PageTextPartsWordsByOneSpaceWhereverThePageIsCut) {
    // Wraps a fragment in html and body, so each case shows only the markup under test.
    const auto body = [](const std::string& inner) { return "<html><body>" + inner + "</body></html>"; };
    const struct {
        const char* name;
        std::string page, text;
        // The word count comes back through PageText's out-parameter. For "a b&#233;c d<b>e</b>
        // f&amp;g h " the text is "a béc de f&g h" and the count is 5, because d and e join across
        // the b element and the trailing blank is dropped.
        std::size_t words;
    } cases[] = {
        {"single spaces, references and inline elements", body("<p>a b&#233;c d<b>e</b> f&amp;g h </p>"),
         "a b\xC3\xA9" "c de f&g h", 5},
        {"a space at a cut", body("<p>a <i>b</i> c<i> d</i>&#32;e&#32; f</p>"), "a b c d e f", 6},
        {"runs of blanks of ASCII", body("<p>  a  b\t\tc\r\n d \n</p>"), "a b c d", 4},
        {"blanks beyond ASCII, as references",
         body("<p>a&#160;b&#133;c&#5760;d&#8192;e&#8202;f&#8232;g&#8233;h&#8239;i&#8287;j&#12288;k</p>"),
         "a b c d e f g h i j k", 11},
        {"blanks beyond ASCII, as UTF-8", body("<p>a\xC2\xA0 b\xE2\x80\x83\xE3\x80\x80" "c</p>"), "a b c", 3},
        {"dashes, quotes and zero widths belong to their word",
         body("<p>a&#8212;b c&#8217;s d&#8203;e \xE2\x80\x94 f\xC2\xA9</p>"),
         "a\xE2\x80\x94" "b c\xE2\x80\x99s d\xE2\x80\x8B" "e \xE2\x80\x94 f\xC2\xA9", 5},
        {"block elements in upper case and with a prefix",
         body("<P>a</P><DIV>b</DIV><x:td>c</x:td><BR/>d<x:span>e</x:span>"), "a b c de", 4},
        {"names that only begin like a block are inline", body("<p>a<paragraphsplit>b</paragraphsplit>c<tables>d</tables></p>"),
         "abcd", 1},
        {"unseen elements in any case, nested", body("<p>a<SCRIPT>x<style>y</style>z</SCRIPT> b</p><STYLE>p{}</STYLE>"),
         "a b", 2},
    };
    // Both the text and the count are checked for every case; a wrong count with the right text
    // still fails.
    for (const auto& c : cases) {
        std::size_t words = 0;
        EXPECT_EQ(PageText(c.page, &words), c.text) << c.name;
        EXPECT_EQ(words, c.words) << c.name;
    }
}

// Builds a proof document from plain words. The same name fills both name fields, and PageText
// fills Text and WordCount from a wrapped paragraph, so a document is counted the way a book page
// is. With authors false the document is left out of the totals.
ProofDocument Document(const std::string& name, const std::string& text, bool authors = true) {
    ProofDocument document{name, name, authors, {}, 0};
    document.Text = PageText("<p>" + text + "</p>", &document.WordCount);
    return document;
}

// A book's page holding text.
std::string Page(const std::string& text) { return PageText("<p>" + text + "</p>"); }

// The contents document is built with authors false, so only one.txt (10 words) and two.htm (9
// words) count: 2 documents and 19 words in every case, whatever the pages hold.
TEST(WordProof, CompareFindsTheMissingWordsInTheirPlaces) {
    const std::vector<ProofDocument> documents = {
        Document("toc.xhtml", "Contents One Two", false),
        Document("one.txt", "a b c d e f g h i j"),
        Document("two.htm", "the quick brown fox jumps over the lazy dog"),
    };
    // Positions are 1-based word numbers within the author's document. In "one.txt: 2 b / 9 i", b
    // is the 2nd word and i the 9th. The extra words on a page are ignored, and when pages are
    // split differently they are joined into one run, so only "jumps" at word 5 is reported.
    const struct {
        const char* name;
        std::vector<std::string> pages;
        // "document: position word word / position word" for every stretch, in order
        std::vector<std::string> losses;
    } cases[] = {
        {"all there", {Page("Contents One Two"), Page("a b c d e f g h i j"), Page("the quick brown fox jumps over the lazy dog")}, {}},
        {"words added by the book are not counted",
         {Page("Contents"), Page("a b c d e f g h i j extra"), Page("the quick brown fox jumps over the lazy dog")}, {}},
        {"one stretch", {Page("Contents One Two"), Page("a b c d e f g h i j"), Page("the quick jumps over the lazy dog")},
         {"two.htm: 3 brown fox"}},
        {"two stretches and a repeated word",
         {Page("Contents One Two"), Page("a c d e f g h j"), Page("the quick brown fox jumps over lazy dog")},
         {"one.txt: 2 b / 9 i", "two.htm: 7 the"}},
        {"a page lost whole", {Page("Contents One Two"), Page("a b c d e f g h i j"), {}},
         {"two.htm: 1 the quick brown fox jumps over the lazy dog"}},
        {"pages split differently: compared in one run",
         {Page("Contents One Two a b c d"), Page("e f g h i j the quick"), Page("brown fox"), Page("over the lazy dog")},
         {"two.htm: 5 jumps"}},
    };
    // Each loss is rendered back into the "name: position words / position words" form, so the
    // expected strings can be compared in order.
    for (const auto& c : cases) {
        const WordComparison result = CompareWords(documents, c.pages);
        EXPECT_EQ(result.Documents, 2u) << c.name;
        EXPECT_EQ(result.Words, 19u) << c.name;
        std::vector<std::string> losses;
        for (const DocumentLoss& loss : result.Losses) {
            std::string line = loss.ShownName + ":";
            std::size_t counted = 0;
            for (const MissingStretch& stretch : loss.Stretches) {
                // The first stretch of a document follows the colon after one space, and every
                // later stretch follows " / "; counted is zero only before the first stretch.
                line += (counted ? " / " : " ") + std::to_string(stretch.Position);
                for (const std::string& w : stretch.Words) line += " " + w;
                counted += stretch.Words.size();
            }
            // The stretches of one document must add up to its Missing count, so the count and the
            // listed words cannot drift apart.
            EXPECT_EQ(counted, loss.Missing) << c.name;
            losses.push_back(line);
        }
        EXPECT_EQ(losses, c.losses) << c.name;
    }
}

// The text is 6000 words that cycle through only 50 distinct words, and every word with i
// divisible by 3 is dropped, which is 2000 words. The repeats and the many gaps make the match
// ambiguous, yet the total must still come out at exactly 2000.
TEST(WordProof, ScatteredLossesBeyondTheSearchAreStillCounted) {
    // Every third word of a long page lost: more differences than the search follows.
    std::string text, kept;
    for (int i = 0; i < 6000; ++i) {
        const std::string word = "w" + std::to_string(i % 50);
        text += word + " ";
        if (i % 3 != 0) kept += word + " ";
    }
    const WordComparison result = CompareWords({Document("long.txt", text)}, {Page(kept)});
    ASSERT_EQ(result.Losses.size(), 1u);
    EXPECT_EQ(result.Losses[0].Missing, 2000u);
}

// Counts are printed with thousands separators (48213 as "48,213"). A null second comparison means
// no EPUB copy, and a given one adds "and its EPUB copy" to the sentence.
TEST(WordProof, SentencesOfTheOutcome) {
    WordComparison whole;
    whole.Documents = 14;
    whole.Words = 48213;
    EXPECT_EQ(DescribeWordProof(whole, nullptr).Sentence, "All 48,213 words of 14 documents are in the book.");
    EXPECT_EQ(DescribeWordProof(whole, &whole).Sentence,
              "All 48,213 words of 14 documents are in the book and its EPUB copy.");
    EXPECT_FALSE(DescribeWordProof(whole, &whole).Missing);
    EXPECT_TRUE(DescribeWordProof(whole, nullptr).LogEntries.empty());

    // The second name holds a single byte for é. The sentence keeps that byte as it is, while the
    // log entries show it as UTF-8; the page reference &#233; is decoded into the word.
    const std::vector<ProofDocument> documents = {Document("one.txt", "a b c d e f g h i j k"),
                                                  Document("caf\xE9.htm", "Caf&#233; au lait")};
    const WordComparison lost = CompareWords(documents, {Page("a b c g h i j k"), Page("au lait")});
    // The context is two words on each side of the bracketed loss, with "..." only where more
    // words lie beyond. The log gives the position of the first missing word, "word 4", and uses
    // "word" for a count of one.
    const WordProofReport report = DescribeWordProof(lost, &whole);
    EXPECT_TRUE(report.Missing);
    EXPECT_EQ(report.Sentence,
              "Words are missing from the book: 3 words of \"one.txt\" (... b c [d e f] g h ...) and 1 word of "
              "\"caf\xE9.htm\" ([Caf\xE9] au lait). The log lists every missing word.");
    EXPECT_EQ(report.LogEntries,
              "\nWARNING: \"one.txt\": 3 words are missing from the book:\n  word 4: ... b c [d e f] g h ...\n"
              "\nWARNING: \"caf\xC3\xA9.htm\": 1 word is missing from the book:\n  word 1: [Caf\xC3\xA9] au lait\n");

    // The same loss in the EPUB copy is told once; a loss of the copy alone after the book's sentence.
    EXPECT_EQ(DescribeWordProof(lost, &lost).Sentence,
              "Words are missing from the book and its EPUB copy: 3 words of \"one.txt\" (... b c [d e f] g h ...) and 1 "
              "word of \"caf\xE9.htm\" ([Caf\xE9] au lait). The log lists every missing word.");
    // Here the book is whole (11 + 3 = 14 words) and only the EPUB comparison lost words. The
    // sentence first claims the book whole, then adds the copy's loss.
    const WordProofReport copyOnly = DescribeWordProof(CompareWords(documents, {Page("a b c d e f g h i j k"),
                                                                                Page("Caf&#233; au lait")}),
                                                       &lost);
    EXPECT_TRUE(copyOnly.Missing);
    // Takes the sentence up to the start of the second sentence, so the book's own claim is
    // checked on its own.
    EXPECT_EQ(copyOnly.Sentence.substr(0, copyOnly.Sentence.find(" Words")),
              "All 14 words of 2 documents are in the book.");
    EXPECT_NE(copyOnly.Sentence.find(" Words are missing from the EPUB copy: 3 words of \"one.txt\""), std::string::npos)
        << copyOnly.Sentence;

    // Many documents: the first ones in context, some more by name, the rest counted.
    std::vector<ProofDocument> many;
    std::vector<std::string> pages;
    // Six documents each lose "two". The first two are shown with context, the next two by name
    // only, and the last two are summed as "words of 2 other documents".
    for (int i = 1; i <= 6; ++i) {
        many.push_back(Document("ch" + std::to_string(i) + ".htm", "one two three"));
        pages.push_back(Page("one three"));
    }
    EXPECT_EQ(DescribeWordProof(CompareWords(many, pages), nullptr).Sentence,
              "Words are missing from the book: 1 word of \"ch1.htm\" (one [two] three), 1 word of \"ch2.htm\" (one "
              "[two] three), 1 word of \"ch3.htm\", 1 word of \"ch4.htm\" and words of 2 other documents. The log "
              "lists every missing word.");
}

// A trailing CRLF is trimmed, a period is added where the text lacks one, and an empty proof
// leaves the text unchanged.
TEST(WordProof, TheSentenceFollowsTheFinishedText) {
    const struct {
        std::string text, proof, shown;
    } cases[] = {
        {"Published.", "All 2 words of 1 document are in the book.", "Published. All 2 words of 1 document are in the book."},
        {"Cannot replace the file: Is a directory", "All 2 words.", "Cannot replace the file: Is a directory. All 2 words."},
        {"Published.\r\n", "All 2 words.", "Published. All 2 words."},
        {"Published.", "", "Published."},
    };
    for (const auto& c : cases) EXPECT_EQ(TextWithWordProof(c.text, c.proof), c.shown) << c.text;
}

// A compiler in front of the real one that compiles a copy of the package after running a
// shell command in the copy's folder, and puts the book where the real one would: words
// lost between the assembly and the compiler, the assembly's pages left as they were.
void InstallCompilerAfter(PublishSetup& s, const std::string& command) {
    fs::copy_file(KESTRUNE_PATH, s.program.path() + "Kestrune.real", fs::copy_options::overwrite_existing);
    // The script copies the package's folder to "copy" beside itself and runs the command inside
    // that copy. It then compiles the copy with the real compiler, moves the resulting .lit back
    // beside the original package, and exits with the compiler's status. The words are lost only
    // in the compiled book.
    s.InstallStandIn("copy=\"$(dirname \"$0\")/copy\"\nrm -rf \"$copy\" && cp -R \"$(dirname \"$1\")\" \"$copy\" || exit 1\n"
                     "(cd \"$copy\" && " + command + ")\n"
                     "\"$(dirname \"$0\")/Kestrune.real\" \"$copy/$(basename \"$1\")\"\n"
                     "status=$?\nbook=\"$(basename \"$1\" .opf).lit\"\n"
                     "[ -f \"$copy/$book\" ] && mv \"$copy/$book\" \"$(dirname \"$1\")/$book\"\nexit $status");
}

// The command "true" changes nothing. The sed commands cut words from one converted page of the
// copy, so the proof must find them missing while the publication still succeeds.
TEST(WordProof, PublicationsEndWithTheProof) {
    const struct {
        const char* name;
        bool epub;
        std::string command;  // run on the work folder before the compiler
        std::string proof;
        bool missing;
    } cases[] = {
        {"whole", false, "true", "All 127 words of 6 documents are in the book.", false},
        {"whole with its EPUB copy", true, "true", "All 127 words of 6 documents are in the book and its EPUB copy.",
         false},
        {"words lost from a converted text",
         false,
         "sed -i 's/Jerry ran the ferry/Jerry ferry/' epilogue.txt.xhtml",
         "Words are missing from the book: 2 words of \"epilogue.txt\" (... & Jerry [ran the] ferry office. ...). The "
         "log lists every missing word.",
         true},
        {"a paragraph lost from an HTML page, the EPUB copy whole",
         true,
         "sed -i 's|She looked up.*tides</a>.||' chapter2.html.xhtml",
         "Words are missing from the book: 10 words of \"chapter2.html\" (... not care. [She looked up sea ...] "
         "Morning Land. ...). The log lists every missing word.",
         true},
    };
    // Every case gets its own temporary folders and hooks, so no book or log carries over from one
    // case to the next.
    for (const auto& c : cases) {
        PublishSetup s;
        AssemblyInput input;
        PrepareFixtureBook(s, input);
        s.options.SaveEpub = c.epub;
        InstallCompilerAfter(s, c.command);

        const PublishOutcome o = RunPublishing(s.info, s.globals, input, s.options);

        // Missing words are a warning: the book is published and saved all the same.
        ASSERT_TRUE(o.Completed) << c.name << ": " << o.FinishedText << "\n" << o.LogText;
        EXPECT_TRUE(FileExists(o.SavedBook)) << c.name;
        EXPECT_EQ(o.WordProof, c.proof) << c.name;
        EXPECT_EQ(o.WordsMissing, c.missing) << c.name;
        // The compiler's log still begins with its own [ERROR_NONE] line. The missing-word warning
        // has to show up both in that file and in the outcome's log text, but only in the cases
        // that lose words.
        const std::string log = TempDir::read(s.LogPath());
        EXPECT_EQ(FirstLine(log), "[ERROR_NONE]") << c.name;
        EXPECT_EQ(log.find("missing from the book") != std::string::npos, c.missing) << c.name << "\n" << log;
        EXPECT_EQ(o.LogText.find("missing from the book") != std::string::npos, c.missing) << c.name;
    }
}

// Publish runs on the package that PutTinyPackage leaves in the work folder, with SourceNew false,
// so no assembly input is given.
TEST(WordProof, AnImportedPackageIsProvenPageByPage) {
    // Every page of an imported package is the author's, its contents page included.
    PublishSetup s;
    s.InstallCompiler();
    s.PutTinyPackage();
    s.options.SaveEpub = true;
    const PublishOutcome o = Publish(s.info, s.globals, s.options);
    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    EXPECT_EQ(o.WordProof, "All 34 words of 4 documents are in the book and its EPUB copy.");
    EXPECT_FALSE(o.WordsMissing);
}

// An EPUB copy that cannot be read back is told beside the book's own proof, as missing
// words are: the copy is not proven.
TEST(WordProof, AnEpubCopyThatCannotBeReadBackIsTold) {
    PublishSetup s;
    s.InstallCompiler();
    s.PutTinyPackage();
    const PublishOutcome o = Publish(s.info, s.globals, s.options);
    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    // The bytes begin with the ZIP local-header signature but hold no archive, so the read-back
    // fails with a problem text instead of pages.
    const EpubReadBack back = ReadEpubBack("PK\x03\x04 not an archive at all");
    EXPECT_FALSE(back.Read);
    EXPECT_EQ(back.Problem, "The EPUB copy cannot be read back as an archive.");
    // The book's own proof is whole, yet Missing is true because the copy could not be proven. The
    // copy's problem is appended after the book's sentence.
    const WordProofReport report = ProveWords(ReadProofSource(s.Work() + "Tiny Book.opf", false), o.SavedBook, &back);
    EXPECT_TRUE(report.Missing);
    EXPECT_EQ(report.Sentence,
              "All 34 words of 4 documents are in the book. The words of the EPUB copy could not be proven. The EPUB "
              "copy cannot be read back as an archive.");
}

// The book's pages are read back while the EPUB copy is finished, before saving: that
// reading ends with a stop, while the proof's own reading after saving, where a stop no
// longer applies, reads on. A book that cannot be read is told as before.
TEST(WordProof, TheBookReadBackEarlyStopsWithTheRun) {
    PublishSetup s;
    s.InstallCompiler();
    s.PutTinyPackage();
    const PublishOutcome o = Publish(s.info, s.globals, s.options);
    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    // The pages read from the saved book after a normal publication are the reference for the read
    // after saving.
    const std::vector<std::string> pages = LitBookPages(o.SavedBook);
    ASSERT_EQ(pages.size(), 4u);

    // While a stop is requested, the early read (true) throws RunStopped, but the read after
    // saving (false) reads on. The stop is cleared before any check can fail, so a failure does
    // not leave it set.
    RequestStop(2);
    EXPECT_THROW(ReadLitBack(o.SavedBook, true), RunStopped);
    const PagesReadBack afterSaving = ReadLitBack(o.SavedBook, false);
    ClearStopRequest();
    EXPECT_TRUE(afterSaving.Read) << afterSaving.Problem;
    EXPECT_EQ(afterSaving.Pages, pages);

    const std::string notABook = s.Work() + "not a book.lit";
    WriteText(notABook, "ITOLITLS but nothing more");
    const PagesReadBack broken = ReadLitBack(notABook, true);
    EXPECT_FALSE(broken.Read);
    // rfind with position 0 tests a prefix: the problem has to start with this text, and the
    // reader's own detail may follow.
    EXPECT_EQ(broken.Problem.rfind("The book cannot be read back: ", 0), 0u) << broken.Problem;
    const ProofSource source = ReadProofSource(s.Work() + "Tiny Book.opf", false);
    const WordProofReport report = ProveWords(source, broken, nullptr);
    EXPECT_TRUE(report.Missing);
    EXPECT_EQ(report.Sentence, "The words of the book could not be proven. " + broken.Problem);
    // Proving from the book's path has to give the same sentence as proving from a read that
    // already failed.
    EXPECT_EQ(report.Sentence, ProveWords(source, notABook, nullptr).Sentence);
}

// One sed removes "was" from "The boat was", and the other removes a whole sentence written with
// the reference &#233; and the UTF-8 é. The log has to list both, showing the sentence decoded
// into UTF-8.
TEST(WordProof, TheLogListsEveryMissingWord) {
    PublishSetup s;
    AssemblyInput input;
    PrepareFixtureBook(s, input);
    // Two stretches of the same page, the second one long: the Finished text shows the
    // first only and a few of its words, the log all of them.
    InstallCompilerAfter(s, "sed -i -e 's/The boat was/The boat/' -e 's/Ren&#233;e stood at the caf\xC3\xA9 door. //' "
                            "chapter1.htm.xhtml");
    const PublishOutcome o = RunPublishing(s.info, s.globals, input, s.options);
    ASSERT_TRUE(o.Completed) << o.FinishedText << "\n" << o.LogText;
    ASSERT_TRUE(o.WordsMissing) << o.WordProof;
    // The finished text names chapter1.htm with context. The check stops at the opening
    // parenthesis, since only a few of the missing words are shown there.
    EXPECT_NE(o.WordProof.find("of \"chapter1.htm\" ("), std::string::npos) << o.WordProof;
    const std::string log = TempDir::read(s.LogPath());
    EXPECT_NE(log.find("WARNING: \"chapter1.htm\": "), std::string::npos) << log;
    EXPECT_NE(log.find("[was]"), std::string::npos) << log;
    EXPECT_NE(log.find("Ren\xC3\xA9" "e stood at the caf\xC3\xA9 door."), std::string::npos) << log;
}

}  // namespace
}  // namespace quillory::test
