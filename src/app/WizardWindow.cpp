#include "app/WizardWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include "app/AuthorPage.h"
#include "app/ContentPage.h"
#include "app/DescriptionPage.h"
#include "app/DocumentsPage.h"
#include "app/FinishedPage.h"
#include "app/ImagesPage.h"
#include "app/InfoPage.h"
#include "app/IntroPage.h"
#include "app/PublishPage.h"
#include "app/PublishingPage.h"
#include "app/SourcePage.h"
#include "app/TocPage.h"
#include "book/Settings.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/UserFolders.h"

// The pictures live in the window library; a static library needs its resources
// registered by hand, outside any namespace.
static void InitWizardResources() { Q_INIT_RESOURCE(quillory); }

namespace quillory {

void PrepareWizardApplication() {
    QApplication::setApplicationName("Quillory");
    QApplication::setApplicationDisplayName("Quillory");
    QApplication::setStyle("Fusion");
    QApplication::setFont(WizardFont());
}

QFont WizardFont() {
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    return font;
}

WizardWindow::WizardWindow(const std::string& programFolder, QWidget* parent)
    : QWidget(parent), requestedProgramFolder_(programFolder) {
    InitWizardResources();
    ui.setupUi(this);

    // A fixed dialog-style window without title-bar buttons, centred on the screen.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(WizardFont());
    setFixedSize(495, 353);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    MakePages();
    ConnectFrame();
    FormCreate();
}

void WizardWindow::MakePages() {
    const WizardContext context{Record, Global, *this};
    QStackedWidget* const sheets = ui.PageControl2;
    // Made in the order of the road, the order the focus chain runs through them. The
    // Publishing page shows nothing the keyboard can reach; it is made after the Finished
    // page, which shows its outcome.
    intro_ = new IntroPage(context, ui.PageControl1);
    auto* source = source_ = new SourcePage(context, sheets);
    auto* author = new AuthorPage(context, sheets);
    auto* content = new ContentPage(context, sheets);
    auto* description = new DescriptionPage(context, sheets);
    auto* documents = documents_ = new DocumentsPage(context, sheets);
    auto* toc = new TocPage(context, *documents, sheets);
    auto* images = new ImagesPage(context, ui.ImageDefaultCover->pixmap(), intro_->WelcomePicture(), sheets);
    auto* publish = new PublishPage(context, *source, sheets);
    finished_ = new FinishedPage(context, sheets);
    publishing_ = new PublishingPage(context, {*intro_, *source, *documents, *images, *finished_}, sheets);
    info_ = new InfoPage(context, sheets);
    pages_ = {intro_, source, author, content, description, documents, toc, images, publish, publishing_, finished_, info_};

    ui.PageControl1->insertWidget(0, intro_);
    for (WizardPage* page : pages_)
        if (page != intro_) sheets->addWidget(page);
}

WizardWindow::~WizardWindow() {
    // The controls go after this body; focus changes on the way must not reach the frame.
    disconnect(focusWatch_);
}

void WizardWindow::FormCreate() {
    // The hand cursor of the link labels comes with them (platform/HandCursor.h).
    Global.ProgramFolder = requestedProgramFolder_.empty() ? ExecutableFolder()
                                                           : IncludeTrailingSlash(requestedProgramFolder_);
    Global.WorkFolder = Global.ProgramFolder + kWorkFolderName + "/";
    if (!DirectoryExists(Global.WorkFolder)) (void)CreateFolder(Global.WorkFolder);  // looked at below
    // The settings file, the work folder and the compiler's log live in the program
    // folder: without the right to write there nothing can be published.
    if (!DirectoryExists(Global.WorkFolder)) {
        StartupError("The work folder \"" + Global.WorkFolder + "\" cannot be created.");
        return;
    }
    for (const std::string& folder : {Global.ProgramFolder, Global.WorkFolder}) {
        const std::string probe = folder + "write-test.tmp";
        try {
            WriteFileBytes(probe, std::string());
            (void)DeleteFileAt(probe);  // the write succeeded: that was the question
        } catch (const PlatformError& e) {
            StartupError(e.what());
            return;
        }
    }
    ClearFolder(Global.WorkFolder, "*.*", false);
    SetCurrentDirectory(Global.ProgramFolder);

    current_ = PageId::Intro;
    ui.PageControl1->setCurrentWidget(intro_);
    ui.PageControl2->setCurrentWidget(&Page(PageId::Source));

    ui.btnBack->setEnabled(false);
    SetNextText("Next >");
    ui.btnNext->setEnabled(true);
    ui.btnCancel->setEnabled(true);

    Global.DocumentsFolder = DocumentsFolder();
    Global.SourceFolder = Global.DocumentsFolder;
    Global.ImageFolder = Global.DocumentsFolder;
    try {
        LoadSettings(Global);
    } catch (const PlatformError& e) {
        StartupError(e.what());
        return;
    }
    ui.btnNext->setFocus();
}

void WizardWindow::StartupError(const std::string& detail) {
    startupFailed_ = true;
    closed_ = true;  // nothing to save or remove at the end
    ShowMessage(MessageKind::Error,
                "Quillory cannot write in its program folder:\r\n" + Global.ProgramFolder +
                    "\r\n\r\nIts settings file \"" + kSettingsFileName + "\", its work folder \"" +
                    kWorkFolderName +
                    "\" and the compiler's log are kept there. Please run Quillory from a folder "
                    "you may write to.\r\n\r\n" + detail);
}

bool WizardWindow::FormCloseQuery() {
    if (current_ == PageId::Intro || current_ == PageId::Source || current_ == PageId::Finished) return true;
    return ShowMessage(MessageKind::Confirmation, kCloseQuestion, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void WizardWindow::FormClose() {
    SetCurrentDirectory(Global.ProgramFolder);
    SaveSettings();
    ClearFolder(Global.WorkFolder, "*.*", true);
}

void WizardWindow::SaveSettings() {
    try {
        quillory::SaveSettings(Global);
    } catch (const PlatformError& e) {
        ShowMessage(MessageKind::Error, e.what());
    }
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (publishing_->Running()) {
        // The run cannot end at once: on Yes it stops, and the window closes when it has.
        if (publishing_->AskToStopPublishing(kCloseQuestion)) publishing_->CloseWhenEnded();
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    closed_ = true;
    FormClose();
    event->accept();
}

void WizardWindow::CloseAfterRun() {
    // The close question was asked and answered when the window was asked to close.
    closed_ = true;
    FormClose();
    close();
}

// ---- What the frame does for the pages ----

void WizardWindow::SetButtons(bool back, bool next, bool cancel) {
    ui.btnBack->setEnabled(back);
    ui.btnNext->setEnabled(next);
    ui.btnCancel->setEnabled(cancel);
}

void WizardWindow::EnableNext(bool enabled) { ui.btnNext->setEnabled(enabled); }
void WizardWindow::EnableCancel(bool enabled) { ui.btnCancel->setEnabled(enabled); }
void WizardWindow::FocusNext() { ui.btnNext->setFocus(); }
void WizardWindow::SetNextText(const QString& text) {
    ui.btnNext->setText(text);
    // A screen reader says the word, not the arrow.
    ui.btnNext->setAccessibleName(QString(text).remove(QLatin1Char('>')).trimmed());
}

void WizardWindow::ShowButtons(bool shown) {
    for (QPushButton* button : {ui.btnBack, ui.btnNext, ui.btnCancel}) button->setVisible(shown);
}

void WizardWindow::SetTitle(const QString& title) { ui.lblPageTitle->setText(title); }

void WizardWindow::ShowSidebar(Sidebar picture) {
    const QLabel* stored = nullptr;
    switch (picture) {
        case Sidebar::Source: stored = ui.sbiSource; break;
        case Sidebar::AuthorContentDescription: stored = ui.sbiAuthorContentDescription; break;
        case Sidebar::Documents: stored = ui.sbiDocuments; break;
        case Sidebar::Toc: stored = ui.sbiTOC; break;
        case Sidebar::Images: stored = ui.sbiImages; break;
        case Sidebar::Publish: stored = ui.sbiPublish; break;
        case Sidebar::PublishedRead: stored = ui.sbiPublishedRead; break;
        case Sidebar::PublicationFailed: stored = ui.sbiPublicationFailed; break;
        case Sidebar::Info: stored = ui.sbiInfo; break;
    }
    ui.ImageSidebar->setPixmap(stored->pixmap());
}

void WizardWindow::OpenInfoPage(PageId returnTo, const std::string& title, const std::string& text) {
    info_->Open(returnTo, title, text);
    ShowPage(PageId::Info);
}

}  // namespace quillory
