/*
 * Connects the shared OpenDialogSettings record to the platform's file dialog. ExecuteOpenDialog
 * copies the record into an OpenFileRequest, turning the bar-separated Filter into name filters
 * and the 1-based FilterIndex into a 0-based one. It then clears the outputs, asks the active
 * chooser, and writes the chosen paths back. The active chooser is a function-local static pointer
 * that starts at the Qt chooser, and SetFileChooser can swap it.
 */
#include "widgets/ShellDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "platform/FileSystem.h"
#include "platform/QtText.h"
#include "text/TextUtils.h"

namespace quillory {

TOpenFileDialog OpenDialogSettings;

namespace {

class QtFileChooser : public FileChooser {
public:
    // The dialog is modal and parented to the active window. A rejected dialog or an empty
    // selection answers nullopt, so callers get either a non-empty list or nothing.
    std::optional<std::vector<std::string>> ChooseFiles(const OpenFileRequest& r) override {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(r.title.empty() ? QStringLiteral("Open") : ToQString(r.title));
        dialog.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!r.initialDir.empty()) dialog.setDirectory(ToQString(r.initialDir));
        QStringList filters;
        for (const auto& f : r.nameFilters) filters << ToQString(f);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // An index outside the list falls back to the first filter: with two filters, an index
            // of 5 or -1 selects filters[0].
            const int i = r.filterIndex >= 0 && r.filterIndex < filters.size() ? r.filterIndex : 0;
            dialog.selectNameFilter(filters[i]);
        }
        if (!r.defaultExt.empty()) dialog.setDefaultSuffix(ToQString(r.defaultExt));
        if (!r.fileName.empty()) dialog.selectFile(ToQString(r.fileName));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        std::vector<std::string> out;
        for (const QString& f : dialog.selectedFiles()) out.push_back(f.toUtf8().toStdString());
        if (out.empty()) return std::nullopt;
        return out;
    }
};

QtFileChooser& DefaultChooser() {
    static QtFileChooser qt;
    return qt;
}

// Answers a reference to the pointer itself, so SetFileChooser can reassign it. The pointer is
// never null, because SetFileChooser maps nullptr back to the default.
FileChooser*& ActiveChooser() {
    static FileChooser* active = &DefaultChooser();
    return active;
}

}  // namespace

void SetFileChooser(FileChooser* chooser) { ActiveChooser() = chooser ? chooser : &DefaultChooser(); }

std::vector<std::string> NameFiltersFromFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty pieces are kept, and start <= size lets a trailing bar give a final empty part.
    // Example: "Text|*.txt;*.log" gives {"Text", "*.txt;*.log"} and then "Text (*.txt *.log)".
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> out;
    // Parts are taken in pairs, so an odd last description with no pattern after it is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = Trim(parts[i]);
        // A description that already shows its patterns in parentheses keeps its words only.
        if (!description.empty() && description.back() == ')') {
            const std::size_t open = description.rfind('(');
            if (open != std::string::npos) description = Trim(description.substr(0, open));
        }
        std::string patterns = parts[i + 1];
        ReplaceText(";", " ", patterns, Match::Exact, Replace::All);
        out.push_back(description + " (" + Trim(patterns) + ")");
    }
    return out;
}

bool ExecuteOpenDialog() {
    TOpenFileDialog& s = OpenDialogSettings;
    OpenFileRequest request;
    request.multiSelect = s.MultiSelect == 1;
    request.defaultExt = s.DefaultExt;
    request.fileName = s.FileName;
    request.nameFilters = NameFiltersFromFilter(s.Filter);
    // Example: FilterIndex 2 asks for the second filter; 0 or less asks for the first.
    request.filterIndex = s.FilterIndex > 0 ? s.FilterIndex - 1 : 0;
    request.initialDir = s.InitialDir;
    request.title = s.DialogTitle;

    // The outputs are cleared before the dialog opens, so a cancel leaves FileCount 0 and empty
    // names, not the previous choice.
    s.FileCount = 0;
    s.FileName.clear();
    s.Files.clear();

    const auto chosen = ActiveChooser()->ChooseFiles(request);
    if (!chosen || chosen->empty()) return false;
    std::vector<std::string> paths;
    for (const std::string& native : *chosen) paths.push_back(FromNativePath(native));
    // With one file, FileName and Files both hold the bare path with no line ending. With several,
    // Files lists each path followed by CR LF and FileName holds the first.
    if (paths.size() == 1) {
        s.FileName = s.Files = paths[0];
        s.FileCount = 1;
        return true;
    }
    for (const std::string& p : paths) s.Files += p + "\r\n";
    s.FileName = paths[0];
    s.FileCount = static_cast<std::int32_t>(paths.size());
    s.FilterIndex = 1;
    return true;
}

}  // namespace quillory
