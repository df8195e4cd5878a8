// The Publishing page: entering it publishes the e-book. A new e-book is assembled in
// the work folder first; then the compiler runs and the page gives way to the Finished
// page. The run works on a thread of its own while the window stays live: the page names
// each step as it begins, and Cancel (or closing the window) stops the run after a
// question. A stopped run saves nothing, leaves the work folder as it was before, and
// returns to Ready To Publish with everything entered; a failed one leaves the work
// folder as it was before too, so that the next run starts from what the pages hold.
#include <QEventLoop>
#include <QFontMetrics>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

#include "app/WizardWindow.h"
#include "package/Assembly.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/QtText.h"
#include "platform/StopRequest.h"
#include "publish/WordProof.h"

namespace quillory {

namespace {

// The reason a stop from the window is noted with (no signal).
constexpr int kStoppedInTheWindow = -1;

// Cancel while the run works.
constexpr const char* kStopQuestion =
    "Stop the publication? Nothing will be saved, and the wizard goes back to Ready To Publish with "
    "everything you entered.";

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

// What the run's thread hands back.
struct RunResult {
    PublishOutcome Outcome;
    bool Stopped = false;   // it ended on a stop request
    std::string Error;      // it ended on an error (nothing compiled or saved)
};

}  // namespace

void WizardWindow::ConnectPublishingPage() {}

void WizardWindow::EnterPublishingPage() {
    ShowWizardSheet(tsPublishing, "Publishing Ebook...", sbiPublish);
    SetButtons(false, false, false);
    Publish();
}

AssemblyInput WizardWindow::AssemblyFromPages() const {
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

void WizardWindow::ShowPublishingStep(const RunStep& step) {
    if (!running_ || stopAsked_) return;  // the run has ended, or is stopping
    const QString text = ToQString(step.Text);
    // One line: a long document name gives way in its middle; the whole text is the tip.
    const QString shown = lblPublishingStep->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                                      lblPublishingStep->width());
    lblPublishingStep->setText(shown);
    lblPublishingStep->setToolTip(shown == text ? QString() : text);
    if (step.Count > 0) {
        pbPublishing->setRange(0, step.Count);
        pbPublishing->setValue(step.Number);
    } else {
        pbPublishing->setRange(0, 0);  // busy
    }
    // Once the book lies in the book folder there is nothing left to stop.
    if (step.BookSaved) btnCancel->setEnabled(false);
}

bool WizardWindow::AskToStopPublishing(const char* question) {
    if (stopAsked_) return true;  // asked and answered already: the run is stopping
    if (ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) != MessageAnswer::Yes) return false;
    // The answer may come after the run has ended; how it ended decides then (Publish).
    stopAsked_ = true;
    RequestStop(kStoppedInTheWindow);
    btnCancel->setEnabled(false);
    lblPublishingStep->setText("Stopping...");
    lblPublishingStep->setToolTip(QString());
    return true;
}

void WizardWindow::CancelPublishing() { (void)AskToStopPublishing(kStopQuestion); }

void WizardWindow::Publish() {
    PublishOptions options;
    options.SourceNew = rbSourceNew->isChecked();
    options.ReaderInstalled = lblReaderNotInstalled->isHidden();
    options.SaveEpub = Global.SaveEpubCopy;
    // The steps cross to the window's thread; the page shows each as it arrives.
    options.Step = [this](const RunStep& step) {
        QMetaObject::invokeMethod(this, [this, step] { ShowPublishingStep(step); }, Qt::QueuedConnection);
    };

    // The run works on copies of the record and the globals: the window's stay as they
    // are while it works, and a stopped or failed run leaves the record as the pages made
    // it, so that Back and Next publish again from the same state.
    PublicationRecord record = Record;
    Globals globals = Global;
    const AssemblyInput input = AssemblyFromPages();
    RunResult result;
    std::optional<WorkFolderBeforeRun> workFolderBefore;
    try {
        workFolderBefore.emplace(Global, options.SourceNew);
    } catch (const PlatformError& e) {
        result.Error = e.what();
    }

    if (result.Error.empty()) {
        ClearStopRequest();
        PrepareWordProof();  // the XML parser is readied on this thread, before any other uses it
        stopAsked_ = false;
        running_ = true;
        lblPublishingStep->clear();
        lblPublishingStep->setToolTip(QString());
        pbPublishing->setRange(0, 0);
        btnCancel->setEnabled(true);
        // The keys go to the window: Escape is Cancel, Enter finds Next disabled.
        setFocus();

        QEventLoop loop;
        std::atomic<bool> ended{false};
        std::thread run([&] {
            try {
                result.Outcome = RunPublishing(record, globals, input, options);
            } catch (const RunStopped&) {
                result.Stopped = true;
            } catch (const std::exception& e) {
                // A PlatformError ends the assembly, and no compiler ran. Anything else that
                // stops the run is told the same way: the user is never left on a page
                // whose buttons are all disabled.
                result.Error = e.what();
            } catch (...) {
                result.Error = "The publication ended unexpectedly.";
            }
            ended = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // Events flow while the run works: the page draws its steps, Cancel asks.
        loop.exec();
        if (!ended) {
            // The application is ending under the run: it stops, and nothing is saved.
            stopAsked_ = true;
            RequestStop(kStoppedInTheWindow);
        }
        run.join();
        running_ = false;
        ClearStopRequest();
    }

    // A stop asked for counts unless the book was saved before it could take hold.
    const bool stopped = result.Stopped || (stopAsked_ && !result.Outcome.Completed);
    stopAsked_ = false;
    if (stopped) {
        // Nothing was saved; the work folder holds again what it held before the run.
        try {
            if (workFolderBefore) workFolderBefore->Restore();
        } catch (const PlatformError& e) {
            ShowMessage(MessageKind::Error, e.what());
        }
        if (closeAfterRun_) {
            CloseAfterRun();
            return;
        }
        Record.PublicationDate = record.PublicationDate;  // the date of the try stays
        CurrentPage = "publish";
        ShowCurrentPage();
        return;
    }

    if (!result.Error.empty()) {
        Outcome = AssemblyFailedOutcome(result.Error);
    } else {
        Outcome = result.Outcome;
    }
    publicationFailed_ = !Outcome.Completed;
    // A failed run leaves nothing for the next: the covers it made with the title, the
    // pages it converted. Back and Next then publish from what the pages hold.
    if (publicationFailed_ && workFolderBefore) {
        try {
            workFolderBefore->Restore();
        } catch (const PlatformError& e) {
            ShowMessage(MessageKind::Error, e.what());
        }
    }
    Global = globals;
    if (publicationFailed_)
        Record.PublicationDate = record.PublicationDate;  // the date of the try stays
    else
        Record = record;
    if (closeAfterRun_) {
        // The book was saved before the stop could take hold: the window closes all the same.
        CloseAfterRun();
        return;
    }
    // The run ends on the Finished page, whatever its outcome.
    CurrentPage = "finished";
    if (!result.Error.empty()) ShowMessage(MessageKind::Error, result.Error);
    ShowPublicationOutcome();
    ShowCurrentPage();
}

void WizardWindow::CloseAfterRun() {
    // The close question was asked and answered when the window was asked to close.
    closeAfterRun_ = false;
    closed_ = true;
    FormClose();
    close();
}

}  // namespace quillory
