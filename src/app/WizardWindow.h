#pragma once
#include <QWidget>
#include <array>
#include <string>

#include "app/WindowPictures.h"
#include "app/WizardPage.h"
#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "publish/Publication.h"
#include "ui_WizardWindow.h"

class QCloseEvent;
class QKeyEvent;

namespace quillory {

class DocumentsPage;
class FinishedPage;
class InfoPage;
class IntroPage;
class PublishingPage;
class SourcePage;

// Prepares the application object for the wizard: its name, the Fusion style and the
// window font, so the wizard looks the same on every desktop.
void PrepareWizardApplication();

// The window's font: the sans-serif the layout was drawn for, 8 points (11 pixels).
QFont WizardFont();

// The wizard window: the frame (title, sidebar picture, Back, Next and Cancel) around
// one page at a time, the page machine that moves between the pages, and the state they
// share: the publication record, the globals and the settings file. Each page is a class
// of its own (IntroPage ... InfoPage) with its form and its handlers.
//   WizardWindow.cpp     start-up, settings, close, what the frame does for the pages
//   PageMachine.cpp      the page graph, Next, Back, Cancel, the keys
class WizardWindow : public QWidget, private WizardFrame {
    Q_OBJECT

public:
    // programFolder: where the settings file and the work folder live; empty means the
    // folder of the executable (tests pass a folder of their own).
    explicit WizardWindow(const std::string& programFolder = std::string(), QWidget* parent = nullptr);
    ~WizardWindow() override;

    // True when start-up found the program folder unusable; the error has been shown
    // and the program must end without showing the window.
    bool StartupFailed() const { return startupFailed_; }

    // What the pages captured, and the globals (read-only, for tests and tools).
    const PublicationRecord& PackageInfo() const { return Record; }
    const Globals& GlobalState() const { return Global; }
    // The page shown ("intro", "source", ... "finished", "info").
    std::string CurrentPageName() const;
    // The page the Info page goes back to.
    std::string InfoReturnPageName() const;

    // Enters the named page through its normal entry (the screenshot tool uses it to
    // reach pages that need a publication run).
    void ShowPage(const std::string& pageName);
    // Shows the Finished page for an outcome as the end of a publication run does (tests
    // show it outcomes that a run seldom gives, such as very long reasons).
    void ShowFinishedPage(const PublishOutcome& outcome);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keys no control took: Enter presses Next (Finish), Escape presses Cancel (PageMachine.cpp).
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    // ---- Page machine (PageMachine.cpp) ----
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();

private:
    // ---- Start-up and close (WizardWindow.cpp) ----
    static constexpr const char* kCloseQuestion = "The ebook has not been published. Cancel now and lose all data?";
    void MakePages();
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void SaveSettings();
    void StartupError(const std::string& detail);

    // ---- Page machine (PageMachine.cpp) ----
    void ConnectFrame();
    // Enters the current page: reads the page before it where the graph says so, shows
    // the page in the frame with its title and sidebar picture, and lets it set itself up.
    void ShowCurrentPage();
    WizardPage& Page(PageId page) const { return *pages_[static_cast<std::size_t>(page)]; }

    // ---- What the frame does for the pages (WizardWindow.cpp) ----
    void SetButtons(bool back, bool next, bool cancel) override;
    void EnableNext(bool enabled) override;
    void EnableCancel(bool enabled) override;
    void FocusNext() override;
    void SetNextText(const QString& text) override;
    void ShowButtons(bool shown) override;
    void SetTitle(const QString& title) override;
    void ShowSidebar(Sidebar picture) override;
    void ShowPage(PageId page) override;
    void OpenInfoPage(PageId returnTo, const std::string& title, const std::string& text) override;
    void CloseAfterRun() override;

    // ---- State ----
    ::Ui::WizardWindow ui;
    PublicationRecord Record;   // the publication record
    quillory::Globals Global;   // folders and settings
    std::array<WizardPage*, kPageCount> pages_{};  // by PageId; children of the page controls
    IntroPage* intro_ = nullptr;
    SourcePage* source_ = nullptr;       // its choice and the Documents page's lead the graph
    DocumentsPage* documents_ = nullptr;
    PublishingPage* publishing_ = nullptr;
    FinishedPage* finished_ = nullptr;
    InfoPage* info_ = nullptr;
    PageId current_ = PageId::Intro;
    std::string requestedProgramFolder_;
    bool startupFailed_ = false;
    bool closed_ = false;
    QMetaObject::Connection focusWatch_;  // the default button's look follows the focus
};

}  // namespace quillory
