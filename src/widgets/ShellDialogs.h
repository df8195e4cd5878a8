#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The settings and results of the wizard's one open-file dialog. The record keeps its
// values between uses: each caller sets only the fields it needs.
struct TOpenFileDialog {
    unsigned char MultiSelect = 0;  // 1: several files may be chosen
    std::string DefaultExt;         // added to a typed name without extension; no dot
    std::string FileName;           // in: shown in the name box; out: the (first) chosen file
    std::string Files;              // out: every chosen file; several end with CR LF each
    std::string Filter;             // "description|pattern|description|pattern"
    std::int32_t FilterIndex = 0;   // the pair selected when the dialog opens (0 = first)
    std::int32_t FileCount = 0;     // out: files chosen; 0 after a cancel
    std::string InitialDir;         // folder the dialog starts in
    std::string DialogTitle;        // empty: the system's caption
};

// The one shared instance.
extern TOpenFileDialog OpenDialogSettings;

// What the file chooser is asked to show.
struct OpenFileRequest {
    bool multiSelect = false;
    std::string defaultExt;
    std::string fileName;                 // 8-bit
    std::vector<std::string> nameFilters; // "Description (*.a *.b)"
    int filterIndex = 0;                  // 0-based
    std::string initialDir;               // 8-bit
    std::string title;
};

// The platform's open-file dialog. Answers the chosen files as full paths in the file
// system's own (UTF-8) names, or nothing when the user cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::vector<std::string>> ChooseFiles(const OpenFileRequest& request) = 0;
};

// The chooser ExecuteOpenDialog uses: Qt's file dialog unless a test installed another.
// Passing nullptr restores Qt's.
void SetFileChooser(FileChooser* chooser);

// The "description|pattern" list as name filters ("Images (*.jpg *.jpeg)").
std::vector<std::string> NameFiltersFromFilter(const std::string& filter);

// Shows the dialog with OpenDialogSettings and stores the choice back into it. Answers
// true when at least one file was chosen. A chosen name that cannot be held in 8 bits
// raises PlatformError naming it, and nothing is stored.
bool ExecuteOpenDialog();

}  // namespace quillory
