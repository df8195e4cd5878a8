#pragma once
#include <optional>
#include <string>

#include "app/WizardPage.h"
#include "publish/Publication.h"
#include "ui_PublishingPage.h"

namespace quillory {

class DocumentsPage;
class FinishedPage;
class ImagesPage;
class IntroPage;
class SourcePage;

// The pages the publication run reads, and the Finished page that shows its outcome.
struct PublishingSources {
    const IntroPage& Intro;
    const SourcePage& Source;
    const DocumentsPage& Documents;
    const ImagesPage& Images;
    FinishedPage& Finished;
};

// The Publishing page: entering it publishes the e-book. A new e-book is assembled in
// the work folder first; then the compiler runs and the page gives way to the Finished
// page. The run works on a thread of its own while the window stays live: the page names
// each step as it begins, and Cancel (or closing the window) stops the run after a
// question. A stopped run saves nothing, leaves the work folder as it was before, and
// returns to Ready To Publish with everything entered; a failed one leaves the work
// folder as it was before too, so that the next run starts from what the pages hold.
class PublishingPage : public WizardPage {
public:
    PublishingPage(const WizardContext& context, const PublishingSources& pages, QWidget* parent);
    void Enter() override;

    // The publication run works: Cancel and closing the window stop it.
    bool Running() const { return running_; }
    // Cancel while the run works: asks, and stops it on Yes.
    void CancelPublishing();
    // Asks question; on Yes requests the stop. True when the run is to stop.
    bool AskToStopPublishing(const char* question);
    // The window closes once the stopped run has ended.
    void CloseWhenEnded() { closeAfterRun_ = true; }

private:
    // What the thread of the run hands back.
    struct RunResult {
        PublishOutcome Outcome;
        bool Stopped = false;  // it ended on a stop request
        std::string Error;     // it ended on an error (nothing compiled or saved)
    };

    // The publication run (the assembly first for a new e-book) on a thread of its own;
    // ends on the Finished page, whatever the outcome, or, when stopped, on Ready To
    // Publish (or with the window closed, when closing stopped it).
    void Publish();
    PublishOptions RunOptions();
    // What the assembly run of a new e-book reads from the pages.
    AssemblyInput AssemblyFromPages() const;
    // Runs the publication on copies of the record and the globals while the window's
    // events flow; returns when the run has ended.
    RunResult RunWhileWindowWorks(PublicationRecord& record, Globals& globals, const AssemblyInput& input,
                                  const PublishOptions& options);
    // Nothing was saved: the work folder as before the run, back to Ready To Publish.
    void EndStoppedRun(std::optional<WorkFolderBeforeRun>& workFolderBefore, const PublicationRecord& record);
    // Completed or failed: the record and globals the run leaves, then the Finished page.
    void EndRun(const RunResult& result, std::optional<WorkFolderBeforeRun>& workFolderBefore,
                const PublicationRecord& record, const Globals& globals);
    // Shows a step of the run on the page (the run's thread sends them).
    void ShowPublishingStep(const RunStep& step);
    // Ends the window after a run that closing stopped.
    void CloseAfterRun();

    ::Ui::PublishingPage ui;
    PublishingSources pages_;
    bool running_ = false;        // the publication run works: Cancel and closing stop it
    bool stopAsked_ = false;      // the user confirmed a stop during this run
    bool closeAfterRun_ = false;  // the window closes once the run has ended
};

}  // namespace quillory
