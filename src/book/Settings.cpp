/*
 * Turns the globals into the settings file and back. SettingsText builds the name=value lines that
 * SaveSettings writes to SettingsFilePath; LoadSettings first writes that file when it is missing
 * or damaged, then reads each value back, so the names written and read must stay the same.
 */
#include "book/Settings.h"

#include "platform/FileSystem.h"
#include "text/StringList.h"

namespace quillory {

std::string SettingsFilePath(const Globals& globals) {
    return globals.ProgramFolder + kSettingsFileName;
}

std::string SettingsText(const Globals& g) {
    StringList lines{
        "ChapterHeading=" + g.ChapterHeading,
        "ExLibrisCaption=" + g.ExLibrisCaption,
        "ExLibrisDate=" + g.ExLibrisDate,
        "ExLibrisName=" + g.ExLibrisName,
        "ExLibrisLocation=" + g.ExLibrisLocation,
        std::string("PersonalizeEbook=") + (g.PersonalizeEbook ? "True" : "False"),
        std::string("SaveEpubCopy=") + (g.SaveEpubCopy ? "True" : "False"),
        "SourcePath=" + g.SourceFolder,
    };
    // Sorted, the lines come out in one fixed order whatever order they are listed in here.
    lines.Sort();
    return lines.Text();
}

void SaveSettings(const Globals& globals) {
    WriteFileBytes(SettingsFilePath(globals), SettingsText(globals));
}

void LoadSettings(Globals& g) {
    const std::string path = SettingsFilePath(g);
    if (!FileExists(path)) SaveSettings(g);
    StringList list;
    list.SetText(ReadFileBytes(path));
    // An empty PersonalizeEbook value marks the file as damaged, since SettingsText always writes
    // True or False there.
    if (list.Value("PersonalizeEbook").empty()) {
        // A damaged file: the defaults replace it whole.
        SaveSettings(g);
        list.SetText(ReadFileBytes(path));
    }
    g.ChapterHeading = list.Value("ChapterHeading");
    g.ExLibrisCaption = list.Value("ExLibrisCaption");
    g.ExLibrisDate = list.Value("ExLibrisDate");
    // An empty or missing date falls back to the current year.
    if (g.ExLibrisDate.empty()) g.ExLibrisDate = CurrentYearText();
    g.ExLibrisLocation = list.Value("ExLibrisLocation");
    g.ExLibrisName = list.Value("ExLibrisName");
    // Anything but exactly "True", including a missing line, reads as unticked.
    g.PersonalizeEbook = list.Value("PersonalizeEbook") == "True";
    g.SaveEpubCopy = list.Value("SaveEpubCopy") == "True";
    g.SourceFolder = list.Value("SourcePath");
    g.ImageFolder = g.SourceFolder;
}

}  // namespace quillory
