#pragma once
// The book's state (src/book): the globals shared by the core and the window.
#include <string>

namespace quillory {

// The wizard's program-wide folders and values, and the saved settings. Folders end
// with "/".
struct Globals {
    std::string ProgramFolder;    // folder of the running executable
    std::string WorkFolder;       // ProgramFolder + "Temporary Ebook Files/"
    std::string DocumentsFolder;  // the user's documents folder
    std::string SourceFolder;     // where the source documents come from ("SourcePath")
    std::string ImageFolder;      // where the picture dialogs start; not saved
    int JpegQuality = 76;         // 76 highest quality, 60 smallest size; not saved

    // Saved settings.
    bool PersonalizeEbook = true;
    bool SaveEpubCopy = false;    // an EPUB copy beside the .lit book
    std::string ChapterHeading = "Chapter #:";
    std::string ExLibrisCaption = "From the library of";
    std::string ExLibrisDate;
    std::string ExLibrisLocation = "City, State/Province  Country";
    std::string ExLibrisName = "enter your name here";

    // Picture state of the Images page: the full paths of the JPEG files chosen with
    // Browse (empty when none) and whether the Ex Libris picture is shown (true at start).
    std::string DesktopCoverSource;
    std::string PocketPCCoverSource;
    std::string ExLibrisImageSource;
    bool ExLibrisImageShown = true;
};

// The work folder's name beside the executable.
inline constexpr const char* kWorkFolderName = "Temporary Ebook Files";
// The settings file's name beside the executable.
inline constexpr const char* kSettingsFileName = "Quillory.ini";

// Today's local date as YYYY-MM-DD (the date of SOURCE_DATE_EPOCH in UTC when it is set).
std::string TodayText();
// The current local year as decimal text (SOURCE_DATE_EPOCH's year in UTC when it is set).
std::string CurrentYearText();
// 24 random decimal digits, the generator seeded from the UTC time of day in
// milliseconds at every call.
std::string MakeRandomIdentifier();
// Deletes the folder's ordinary files that match mask ("*.*" when empty); hidden files
// and sub-folders stay. With removeFolder the folder itself is removed afterwards when
// it is empty. Failures are skipped.
void ClearFolder(const std::string& folder, const std::string& mask, bool removeFolder);

}  // namespace quillory
