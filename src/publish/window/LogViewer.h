#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "publish/CompilerLog.h"

namespace Ui {
class TViewLog;
}

namespace quillory {

// The compiler's log shown with its first error entry in bold red.
class TViewLog : public QDialog {
    Q_OBJECT
public:
    explicit TViewLog(QWidget* parent = nullptr);
    ~TViewLog() override;

    // Shows the log text (UTF-8 or 8-bit, any line ends), marks the first error entry
    // and puts the caret at the top.
    void SetLogText(const std::string& bytes);
    // The log as shown.
    QString LogText() const;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TViewLog> ui;
};

// Shows "Kestrune.log" of the program folder modally: its first kLogShownBytes, ending
// with a notice when the log is longer. Answers false, showing nothing, when the log
// cannot be read; the caller tells the user.
bool ShowLogViewer(QWidget* owner, const std::string& programFolder);

}  // namespace quillory
