#include "app/WizardWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include "book/Settings.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/ReaderDetection.h"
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
    ::Ui::WizardWindow::setupUi(this);
    ::Ui::IntroPage::setupUi(Intro);
    ::Ui::SourcePage::setupUi(tsSource);
    ::Ui::AuthorPage::setupUi(tsAuthor);
    ::Ui::ContentPage::setupUi(tsContent);
    ::Ui::DescriptionPage::setupUi(tsDescription);
    ::Ui::DocumentsPage::setupUi(tsDocuments);
    ::Ui::TocPage::setupUi(tsTOC);
    ::Ui::ImagesPage::setupUi(tsImages);
    ::Ui::PublishPage::setupUi(tsPublish);
    ::Ui::PublishingPage::setupUi(tsPublishing);
    ::Ui::FinishedPage::setupUi(tsFinished);
    ::Ui::InfoPage::setupUi(tsInfo);

    // A fixed dialog-style window without title-bar buttons, centred on the screen.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(WizardFont());
    setFixedSize(495, 353);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FillVocabularyLists();
    ConnectFrame();
    ConnectIntroPage();
    ConnectSourcePage();
    ConnectAuthorPage();
    ConnectContentPage();
    ConnectDescriptionPage();
    ConnectDocumentsPage();
    ConnectTocPage();
    ConnectImagesPage();
    ConnectPublishPage();
    ConnectPublishingPage();
    ConnectFinishedPage();
    ConnectInfoPage();

    FormCreate();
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

    CurrentPage = "intro";
    PageControl1->setCurrentWidget(Intro);
    PageControl2->setCurrentWidget(tsSource);

    btnBack->setEnabled(false);
    btnNext->setText("Next >");
    btnNext->setEnabled(true);
    btnCancel->setEnabled(true);

    lblReaderNotInstalled->hide();
    lblDownloadReaderURL->hide();
    if (!IsReaderInstalled()) {
        lblReaderNotInstalled->show();
        lblDownloadReaderURL->show();
    }

    Global.DocumentsFolder = DocumentsFolder();
    Global.SourceFolder = Global.DocumentsFolder;
    Global.ImageFolder = Global.DocumentsFolder;
    try {
        LoadSettings(Global);
    } catch (const PlatformError& e) {
        StartupError(e.what());
        return;
    }
    btnNext->setFocus();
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
    const std::string& page = CurrentPage;
    if (page == "intro" || page == "source" || page == "finished") return true;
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
    if (running_) {
        // The run cannot end at once: on Yes it stops, and the window closes when it has.
        if (AskToStopPublishing(kCloseQuestion)) closeAfterRun_ = true;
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

}  // namespace quillory
