// The Publishing page: entering it publishes the e-book. A new e-book is assembled in
// the work folder first; then the compiler runs and the page gives way to the Finished
// page. While the run works the window repaints but takes no input.
#include <QApplication>
#include <QEvent>

#include "app/TForm1.h"
#include "package/Assembly.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/TextFiles.h"

namespace quillory {

namespace {

// For the length of the run: the window draws itself, while mouse, keys and requests to
// close it are dropped (not kept for later, so nothing typed during the run lands on the
// Finished page). File waits process events too.
class RunGuard : public QObject {
public:
    explicit RunGuard(QWidget* window) : window_(window) {
        qApp->installEventFilter(this);
        SetWaitHook([] { QApplication::processEvents(); });
    }
    ~RunGuard() override {
        SetWaitHook(nullptr);
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
                return true;
            case QEvent::Close:
                if (watched == window_) {
                    event->ignore();
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

private:
    QWidget* window_;
};

// The Finished page's outcome when the assembly run ended with an error: nothing was
// compiled or saved, and the page says so.
PublishOutcome AssemblyFailedOutcome(const std::string& error) {
    PublishOutcome outcome;
    outcome.Completed = false;
    outcome.PageTitle = kPublicationFailed;
    outcome.Picture = FinishedPicture::PublicationFailed;
    outcome.FinishedText =
        std::string(kAssemblyFailedText) + "\r\n\r\n" + error +
        "\r\n\r\nCorrect the problem and run the wizard again.";
    outcome.ShowReaderImage = false;
    return outcome;
}

}  // namespace

void TForm1::ConnectPublishingPage() {}

void TForm1::EnterPublishingPage() {
    ShowWizardSheet(tsPublishing, "Publishing Ebook...", sbiPublish);
    SetButtons(false, false, false);
    Publish();
}

AssemblyInput TForm1::AssemblyFromPages() const {
    AssemblyInput input;
    input.DocumentList = DocumentList();
    input.CreateToc = cbAddDocsCreateTOC->isChecked();
    input.ExLibrisImageJpeg = ShownExLibrisJpeg();
    // A cover that was not chosen is made on its swatch's colour.
    const auto swatch = [](const QWidget* shape) {
        const QColor c = shape->palette().color(QPalette::Window);
        return RgbColor{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                        static_cast<std::uint8_t>(c.blue())};
    };
    input.DesktopCoverBackground = swatch(shpCoverImageDesktopBgcolor);
    input.PocketPCCoverBackground = swatch(shpCoverImagePocketPCBgcolor);
    input.Lettering = WindowCoverLettering();
    return input;
}

void TForm1::Publish() {
    PublishOptions options;
    options.SourceNew = rbSourceNew->isChecked();
    options.ReaderInstalled = lblReaderNotInstalled->isHidden();
    options.SaveEpub = Global.SaveEpubCopy;
    options.ProcessMessages = [] { QApplication::processEvents(); };
    options.Repaint = [] { QApplication::processEvents(); };
    std::string assemblyError;
    // The run fills and renames the record's lists; a failed run leaves them as the pages
    // made them, so that Back and Next publish again from the same state.
    const TPackageFileInfo recordBefore = Record;
    {
        RunGuard guard(this);
        QApplication::processEvents();  // the Publishing page is drawn before the run starts
        try {
            Outcome = RunPublishing(Record, Global, AssemblyFromPages(), options);
        } catch (const PlatformError& e) {
            // The assembly ended and no compiler ran.
            assemblyError = e.what();
            Outcome = AssemblyFailedOutcome(assemblyError);
        } catch (const std::exception& e) {
            // Anything else that stops the run is told the same way: the user is never
            // left on a page whose buttons are all disabled.
            assemblyError = e.what();
            Outcome = AssemblyFailedOutcome(assemblyError);
        }
    }
    publicationFailed_ = !Outcome.Completed;
    if (publicationFailed_) {
        const std::string date = Record.PublicationDate;  // the date of the try stays
        Record = recordBefore;
        Record.PublicationDate = date;
    }
    // The run ends on the Finished page, whatever its outcome.
    CurrentPage = "finished";
    // Shown once the window takes input again; then the Finished page lets the user leave.
    if (!assemblyError.empty()) ShowMessage(MessageKind::Error, assemblyError);
    ShowPublicationOutcome();
    ShowCurrentPage();
}

}  // namespace quillory
