#pragma once
#include <string>
#include <vector>

namespace quillory::cli {

// What the command line asks for, as typed (UTF-8 from the terminal). Empty texts and
// unset flags mean "the wizard's default".
struct PublishRequest {
    std::vector<std::string> Documents;  // DOCUMENT... in reading order
    std::string Package;                 // --package
    std::string Title, FirstName, LastName, FileName;
    std::string Type, Language, Identifier, Scheme, Description, Coverage;
    bool HasDescription = false, HasCoverage = false;
    std::vector<std::string> Subjects;
    bool Toc = true;
    bool HasHeading = false;
    std::string Heading;
    std::vector<std::string> TocTitles;    // DOC[#ANCHOR]=TITLE
    std::vector<std::string> TocExcludes;  // DOC[#ANCHOR]
    std::string CoverDesktop, CoverPocketPC, ExLibrisPicture, Background, Quality;
    int ExLibris = -1;  // -1 as saved, 0 --no-ex-libris, 1 --ex-libris
    bool HasCaption = false, HasName = false, HasLocation = false, HasDate = false;
    std::string Caption, Name, Location, Date;
    std::string DocumentsFolder;
    bool Epub = false;  // --epub: an EPUB copy beside the .lit book
    bool KeepWorkFolder = false;
    bool Quiet = false;
    bool Json = false;  // --json: the outcome as one JSON object on standard output
    bool Help = false;
    bool Version = false;
    std::string List;   // --list WHAT: print the valid values of a list
    std::vector<std::string> Given;  // the options given, by their long names
};

// Reads argv into the request. Answers an error text (for standard error) when the
// arguments cannot be read; empty when they can.
std::string ParseCommandLine(const std::vector<std::string>& args, PublishRequest& request);

// The text of --help.
std::string HelpText();

// Answers --help, --version and --list WHAT on standard output (a list that does not exist
// on standard error); true when the request was one of them, with the exit status.
bool AnswerQuestion(const PublishRequest& request, int& status);

// The text of --list WHAT (languages, subjects, types or schemes): one valid value a line,
// in the order the wizard offers them. Empty when WHAT names no list.
std::string ListText(const std::string& what);

}  // namespace quillory::cli
