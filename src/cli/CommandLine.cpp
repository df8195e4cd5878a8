/*
 * Reads quillory-publish's arguments into a PublishRequest and builds the texts it prints for
 * --help and --list. ParseCommandLine walks the arguments once, left to right: each word starting
 * with "--" is looked up in two fixed name tables, the flags and the options that take a value,
 * and anything else is a document; the first argument it cannot read stops it with an error text.
 * HelpText and ListText both read the vocabularies, so the lists and defaults they print follow
 * whatever those hold; Wrapped lays out the help's lists and ItemsOf copies a vocabulary's items,
 * optionally skipping the first ones.
 */
#include "cli/CommandLine.h"

#include <algorithm>

#include "book/Metadata.h"
#include "book/Vocabularies.h"
#include "frontmatter/CoverImages.h"
#include "package/DocumentIntake.h"
#include "text/Encodings.h"

namespace quillory::cli {

namespace {

// True when name, already cut at any "=", is one of the options that need a value; the comparison
// is exact, so letter case matters and "--Title" is unknown.
bool TakesValue(const std::string& name) {
    static const char* const withValue[] = {
        "--package", "--title", "--first-name", "--last-name", "--file-name", "--type", "--language",
        "--identifier", "--scheme", "--subject", "--description", "--coverage", "--heading", "--toc-title",
        "--toc-exclude", "--cover-desktop", "--cover-pocketpc", "--ex-libris-picture", "--background",
        "--quality", "--ex-libris-caption", "--ex-libris-name", "--ex-libris-location", "--ex-libris-date",
        "--documents-folder", "--list"};
    return std::find_if(std::begin(withValue), std::end(withValue),
                        [&](const char* n) { return name == n; }) != std::end(withValue);
}

// True for the options that stand alone; given with "=value", ParseCommandLine refuses them rather
// than dropping the value.
bool IsFlag(const std::string& name) {
    static const char* const flags[] = {"--toc", "--no-toc", "--ex-libris", "--no-ex-libris", "--epub",
                                        "--keep-work-folder", "--quiet", "--json", "--help", "--version"};
    return std::find_if(std::begin(flags), std::end(flags), [&](const char* n) { return name == n; }) !=
           std::end(flags);
}

// The items, separated by commas, in lines of at most 88 characters that start with
// eight blanks.
std::string Wrapped(const std::vector<std::string>& items) {
    const std::string indent(8, ' ');
    std::string text, line = indent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        // A break comes only when the line already holds an item, so an item too long for 88
        // characters still gets a line of its own instead of leaving an empty line before it. With
        // 80 characters on the line, a 9-character item needs 80 + 1 + 9 = 90 > 88 and starts the
        // next line.
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 88) {
            text += line + "\n";
            line = indent;
        }
        // The first item on a line follows the indent directly; later ones get one blank before
        // them.
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    // The last line is always added, so an empty list gives one line of eight blanks.
    return text + line + "\n";
}

// Copies the items from index from onwards; from must not exceed the item count, as the start
// iterator is moved forward without a check.
std::vector<std::string> ItemsOf(const Vocabulary& vocabulary, std::size_t from = 0) {
    return std::vector<std::string>(vocabulary.Items.begin() + static_cast<std::ptrdiff_t>(from), vocabulary.Items.end());
}

}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, PublishRequest& r) {
    // Set by "--": every argument after it is a document, however it is spelt.
    bool onlyDocuments = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Not an option: a word not starting with "--" (including "-" and one-character words), or
        // anything after "--".
        if (onlyDocuments || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "-") {
            // A single-dash word such as "-q" is refused rather than taken as a document, while
            // "-" alone passes as one; after "--", "-q" is a document.
            if (!onlyDocuments && arg.size() > 1 && arg[0] == '-' && arg != "-")
                return "unknown option \"" + arg + "\"";
            r.Documents.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyDocuments = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // The name ends at the first "=", so "--toc-title=a.htm#c2=Intro" gives the name
        // "--toc-title" and the value "a.htm#c2=Intro"; "--title=" gives an empty value that still
        // counts as given.
        const std::size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (IsFlag(arg)) {
            if (hasValue) return "the option " + arg + " takes no value";
        } else if (TakesValue(arg)) {
            if (!hasValue) {
                // Without "=", the next argument is the value whatever it looks like: "--title
                // --quiet" sets the title to "--quiet"; such an option as the last argument is an
                // error.
                if (i + 1 >= args.size()) return "the option " + arg + " needs a value";
                value = args[++i];
            }
        } else {
            return "unknown option \"" + arg + "\"";
        }
        // Each option read is recorded by its name alone, once per use, so a repeated option
        // appears as often as it was given.
        r.Given.push_back(arg);

        // Single-valued options keep the last value given and repeatable ones (--subject,
        // --toc-title, --toc-exclude) collect every value in order; the Has fields tell an option
        // given with an empty value from one not given, where both leave the text empty. Of
        // opposite flags such as --toc and --no-toc, the later one wins.
        if (arg == "--package") r.Package = value;
        else if (arg == "--title") r.Title = value;
        else if (arg == "--first-name") r.FirstName = value;
        else if (arg == "--last-name") r.LastName = value;
        else if (arg == "--file-name") r.FileName = value;
        else if (arg == "--type") r.Type = value;
        else if (arg == "--language") r.Language = value;
        else if (arg == "--identifier") r.Identifier = value;
        else if (arg == "--scheme") r.Scheme = value;
        else if (arg == "--subject") r.Subjects.push_back(value);
        else if (arg == "--description") { r.Description = value; r.HasDescription = true; }
        else if (arg == "--coverage") { r.Coverage = value; r.HasCoverage = true; }
        else if (arg == "--toc") r.Toc = true;
        else if (arg == "--no-toc") r.Toc = false;
        else if (arg == "--heading") { r.Heading = value; r.HasHeading = true; }
        else if (arg == "--toc-title") r.TocTitles.push_back(value);
        else if (arg == "--toc-exclude") r.TocExcludes.push_back(value);
        else if (arg == "--cover-desktop") r.CoverDesktop = value;
        else if (arg == "--cover-pocketpc") r.CoverPocketPC = value;
        else if (arg == "--ex-libris-picture") r.ExLibrisPicture = value;
        else if (arg == "--background") r.Background = value;
        else if (arg == "--quality") r.Quality = value;
        else if (arg == "--ex-libris") r.ExLibris = 1;
        else if (arg == "--no-ex-libris") r.ExLibris = 0;
        else if (arg == "--ex-libris-caption") { r.Caption = value; r.HasCaption = true; }
        else if (arg == "--ex-libris-name") { r.Name = value; r.HasName = true; }
        else if (arg == "--ex-libris-location") { r.Location = value; r.HasLocation = true; }
        else if (arg == "--ex-libris-date") { r.Date = value; r.HasDate = true; }
        else if (arg == "--documents-folder") r.DocumentsFolder = value;
        else if (arg == "--epub") r.Epub = true;
        else if (arg == "--keep-work-folder") r.KeepWorkFolder = true;
        else if (arg == "--quiet") r.Quiet = true;
        else if (arg == "--json") r.Json = true;
        else if (arg == "--help") r.Help = true;
        else if (arg == "--version") r.Version = true;
        else if (arg == "--list") r.List = value;
    }
    // Success is the empty text; the request is never reset, so fields keep what they held before,
    // and on an error the options read before the bad one are already in it.
    return {};
}

std::string ListText(const std::string& what) {
    std::vector<std::string> items;
    // A what naming no list leaves items empty, so the text is empty too.
    if (what == "languages") items = ItemsOf(Languages());
    else if (what == "subjects") items = ItemsOf(Subjects());
    else if (what == "types") items = ItemsOf(ContentTypes());
    else if (what == "schemes") items = ItemsOf(IdentifierSchemes(), 1);
    std::string text;
    // Vocabulary items are 8-bit texts; each is converted to UTF-8 for the terminal and ended by a
    // line feed.
    for (const std::string& item : items) text += AnsiToUtf8(item) + "\n";
    return text;
}

std::string HelpText() {
    std::vector<std::string> codes;
    // The codes come from the language texts' brackets, then are sorted byte by byte and made
    // unique, so a code shared by several languages is listed once and the list runs in code
    // order, not the order offered.
    for (const char* language : Languages().Items) codes.push_back(LanguageCode(language));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::string qualities;
    // Joins the quality words with "|" in table order: words A, B and C give "A|B|C", the form the
    // --quality line shows.
    for (const JpegQualityChoice& choice : kJpegQualities)
        qualities += (qualities.empty() ? "" : "|") + std::string(choice.Word);
    // The defaults shown for --type and --language are read from the vocabularies at each call,
    // and each Wrapped list ends with its own line feed, so the raw text after it starts with the
    // next heading's indent.
    std::string text = R"(NAME
    quillory-publish - publish documents or an Open eBook package as a .lit e-book

SYNOPSIS
    quillory-publish [OPTION]... --title TITLE --first-name FIRST --last-name LAST DOCUMENT...
    quillory-publish [OPTION]... --package BOOK.opf

DESCRIPTION
    Publishes the documents (in reading order, all from one folder) as a new e-book,
    or an existing package, with the wizard's rules and defaults. The book folder
    "FILE NAME/" is made in the documents folder and holds the .lit book and its
    sources. The path of the book is printed on standard output (with --epub, the
    path of the EPUB copy on a second line). Progress goes to standard error.
    Documents: )" + DocumentKindsText() + R"(.

BOOK
    --title TITLE            the title (needed for a new book)
    --first-name FIRST       the author's first name (needed for a new book)
    --last-name LAST         the author's last name (needed for a new book)
    --file-name NAME         the e-book's file name (default "FIRST LAST - TITLE")
    --type TYPE              content type (default )" + ContentTypes().Default() + R"()
    --language CODE          language code (default )" + LanguageCode(Languages().Default()) + R"()
    --identifier VALUE --scheme SCHEME
                             the book's identifier (default 24 generated digits)
    --subject NAME           a subject from the list below; repeatable
    --description TEXT       the description (with --coverage)
    --coverage TEXT          what time and/or place it addresses (with --description)

TABLE OF CONTENTS
    --toc, --no-toc          make a table of contents page (default --toc)
    --heading TEXT           chapter heading, "#" is the number (default "Chapter #:")
    --toc-title DOC[#ANCHOR]=TITLE
                             the title of an entry; repeatable
    --toc-exclude DOC[#ANCHOR]
                             leave an entry out; repeatable

PICTURES (JPEG or PNG; each becomes a JPEG picture of its size)
    --cover-desktop PICTURE  the desktop cover (510 x 680)
    --cover-pocketpc PICTURE the Pocket PC cover (480 x 240)
    --ex-libris-picture PICTURE
                             the Ex Libris picture (157 x 306)
    --background #RRGGBB     the colour around a cover that does not fill it, and under
                             its transparent parts (white)
    --quality )" + qualities + R"(
                             JPEG quality of pictures made anew (default highest)

EX LIBRIS
    --ex-libris, --no-ex-libris
                             add the Ex Libris page (default as last saved by the wizard)
    --ex-libris-caption TEXT, --ex-libris-name TEXT,
    --ex-libris-location TEXT, --ex-libris-date TEXT
                             its lines (defaults as last saved by the wizard)

RUN
    --documents-folder DIR   where the book folder is made (default the user's documents)
    --epub                   also save an EPUB copy for other e-readers, "FILE NAME.epub",
                             beside the .lit book; when it cannot be made, a warning
                             says why and the .lit book is still published
    --keep-work-folder       keep the work folder and print where it is
    --quiet                  no progress lines
    --json                   print the outcome as one JSON object on one line instead of
                             the paths: status, outcome, meaning, message, title,
                             author, book (folder, lit, package, epub), counts
                             (documents, pictures, words), proof, warnings and notes
                             (document, text), seconds; also when the run fails
    --help                   this text
    --version                the version
    --list languages|subjects|types|schemes
                             print the valid values of a list, one a line

EXIT STATUS
    0 the e-book is in the book folder (also when only its EPUB copy failed); 1 the
    publication failed (the compiler's first error is printed); 2 bad arguments or
    documents; 128+N stopped by signal N (the work folder is removed, nothing more is
    saved).

ENVIRONMENT
    SOURCE_DATE_EPOCH        seconds since 1970-01-01 UTC: every date and time the run
                             writes (publication date, copyright year, the EPUB's and the
                             .lit book's times) comes from it, read as UTC, so the same
                             documents, options and --identifier give the same files
                             byte for byte
    TMPDIR                   where each run makes its own work folder (default /tmp)

LISTS (letter case does not matter)
    content types:
)" + Wrapped(ItemsOf(ContentTypes())) + R"(    language codes:
)" + Wrapped(codes) + R"(    identifier schemes (any other is written as given):
)" + Wrapped(ItemsOf(IdentifierSchemes(), 1)) + R"(    subjects:
)" + Wrapped(ItemsOf(Subjects())) + R"(
EXAMPLE
    quillory-publish --title "Lighthouse Tales" --first-name Ada --last-name Quill a.htm b.txt
)";
    return text;
}

}  // namespace quillory::cli
