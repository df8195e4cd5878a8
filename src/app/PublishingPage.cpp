#include "app/PublishingPage.h"

#include <QEventLoop>
#include <QFontMetrics>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

#include "app/DocumentsPage.h"
#include "app/FinishedPage.h"
#include "app/ImagesPage.h"
#include "app/IntroPage.h"
#include "app/SourcePage.h"
#include "app/WindowPictures.h"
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

}  // namespace

PublishingPage::PublishingPage(const WizardContext& context, const PublishingSources& pages, QWidget* parent)
    : WizardPage(context, parent), pages_(pages) {
    ui.setupUi(this);
}

void PublishingPage::Enter() {
    Frame.SetButtons(false, false, false);
    Publish();
}

AssemblyInput PublishingPage::AssemblyFromPages() const {
    AssemblyInput input;
    input.DocumentList = pages_.Documents.DocumentList();
    input.CreateToc = pages_.Documents.CreatesToc();
    input.ExLibrisImageJpeg = pages_.Images.ShownExLibrisJpeg();
    // A cover that was not chosen is made on its swatch's colour.
    input.DesktopCoverBackground = pages_.Images.CoverBackground(PictureKind::DesktopCover);
    input.PocketPCCoverBackground = pages_.Images.CoverBackground(PictureKind::PocketPCCover);
    input.Lettering = WindowCoverLettering();
    return input;
}

void PublishingPage::ShowPublishingStep(const RunStep& step) {
    if (!running_ || stopAsked_) return;  // the run has ended, or is stopping
    const QString text = ToQString(step.Text);
    // One line: a long document name gives way in its middle; the whole text is the tip.
    const QString shown = ui.lblPublishingStep->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                                      ui.lblPublishingStep->width());
    ui.lblPublishingStep->setText(shown);
    ui.lblPublishingStep->setToolTip(shown == text ? QString() : text);
    if (step.Count > 0) {
        ui.pbPublishing->setRange(0, step.Count);
        ui.pbPublishing->setValue(step.Number);
    } else {
        ui.pbPublishing->setRange(0, 0);  // busy
    }
    // Once the book lies in the book folder there is nothing left to stop.
    if (step.BookSaved) Frame.EnableCancel(false);
}

bool PublishingPage::AskToStopPublishing(const char* question) {
    if (stopAsked_) return true;  // asked and answered already: the run is stopping
    if (ShowMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) != MessageAnswer::Yes) return false;
    // The answer may come after the run has ended; how it ended decides then (Publish).
    stopAsked_ = true;
    RequestStop(kStoppedInTheWindow);
    Frame.EnableCancel(false);
    ui.lblPublishingStep->setText("Stopping...");
    ui.lblPublishingStep->setToolTip(QString());
    return true;
}

void PublishingPage::CancelPublishing() { (void)AskToStopPublishing(kStopQuestion); }

void PublishingPage::Publish() {
    const PublishOptions options = RunOptions();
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
    if (result.Error.empty()) result = RunWhileWindowWorks(record, globals, input, options);

    // A stop asked for counts unless the book was saved before it could take hold.
    const bool stopped = result.Stopped || (stopAsked_ && !result.Outcome.Completed);
    stopAsked_ = false;
    if (stopped)
        EndStoppedRun(workFolderBefore, record);
    else
        EndRun(result, workFolderBefore, record, globals);
}

PublishOptions PublishingPage::RunOptions() {
    PublishOptions options;
    options.SourceNew = pages_.Source.NewEbook();
    options.ReaderInstalled = pages_.Intro.ReaderInstalled();
    options.SaveEpub = Global.SaveEpubCopy;
    // The steps cross to the window's thread; the page shows each as it arrives.
    options.Step = [this](const RunStep& step) {
        QMetaObject::invokeMethod(this, [this, step] { ShowPublishingStep(step); }, Qt::QueuedConnection);
    };
    return options;
}

PublishingPage::RunResult PublishingPage::RunWhileWindowWorks(PublicationRecord& record, Globals& globals,
                                                              const AssemblyInput& input,
                                                              const PublishOptions& options) {
    RunResult result;
    ClearStopRequest();
    PrepareWordProof();  // the XML parser is readied on this thread, before any other uses it
    stopAsked_ = false;
    running_ = true;
    ui.lblPublishingStep->clear();
    ui.lblPublishingStep->setToolTip(QString());
    ui.pbPublishing->setRange(0, 0);
    Frame.EnableCancel(true);
    // The keys go to the window: Escape is Cancel, Enter finds Next disabled.
    window()->setFocus();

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
    return result;
}

void PublishingPage::EndStoppedRun(std::optional<WorkFolderBeforeRun>& workFolderBefore,
                                   const PublicationRecord& record) {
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
    Frame.ShowPage(PageId::Publish);
}

void PublishingPage::EndRun(const RunResult& result, std::optional<WorkFolderBeforeRun>& workFolderBefore,
                            const PublicationRecord& record, const Globals& globals) {
    const PublishOutcome outcome = result.Error.empty() ? result.Outcome : AssemblyFailedOutcome(result.Error);
    const bool failed = !outcome.Completed;
    // A failed run leaves nothing for the next: the covers it made with the title, the
    // pages it converted. Back and Next then publish from what the pages hold.
    if (failed && workFolderBefore) {
        try {
            workFolderBefore->Restore();
        } catch (const PlatformError& e) {
            ShowMessage(MessageKind::Error, e.what());
        }
    }
    Global = globals;
    if (failed)
        Record.PublicationDate = record.PublicationDate;  // the date of the try stays
    else
        Record = record;
    pages_.Finished.AllowRetry(failed);
    if (closeAfterRun_) {
        // The book was saved before the stop could take hold: the window closes all the same.
        CloseAfterRun();
        return;
    }
    // The run ends on the Finished page, whatever its outcome.
    if (!result.Error.empty()) ShowMessage(MessageKind::Error, result.Error);
    pages_.Finished.ShowOutcome(outcome);
    Frame.ShowPage(PageId::Finished);
}

void PublishingPage::CloseAfterRun() {
    // The close question was asked and answered when the window was asked to close.
    closeAfterRun_ = false;
    Frame.CloseAfterRun();
}

}  // namespace quillory
