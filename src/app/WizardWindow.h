#pragma once
#include <QWidget>
#include <string>
#include <utility>

#include "book/Globals.h"
#include "book/PublicationRecord.h"
#include "frontmatter/CoverImages.h"
#include "platform/ColorDialog.h"
#include "publish/Publication.h"

// The window's design: the frame in WizardWindow.ui, every sheet's controls in its own form.
#include "ui_AuthorPage.h"
#include "ui_ContentPage.h"
#include "ui_DescriptionPage.h"
#include "ui_DocumentsPage.h"
#include "ui_FinishedPage.h"
#include "ui_ImagesPage.h"
#include "ui_InfoPage.h"
#include "ui_IntroPage.h"
#include "ui_PublishPage.h"
#include "ui_PublishingPage.h"
#include "ui_SourcePage.h"
#include "ui_WizardWindow.h"
#include "ui_TocPage.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;

namespace quillory {

// Sets the title and the author on a cover made for a book without one, in the window's
// font (the Images page's previews and the assembly run use it).
CoverLettering WindowCoverLettering();

// Decodes the pictures the core does not read itself (GIF, BMP, WebP and the other kinds
// of Qt's image readers) for the Images page's Browse (SetPictureDecoder).
PictureDecoder WindowPictureDecoder();

// Prepares the application object for the wizard: its name, the Fusion style and the
// window font, so the wizard looks the same on every desktop.
void PrepareWizardApplication();

// The window's font: the sans-serif the layout was drawn for, 8 points (11 pixels).
QFont WizardFont();

// The wizard window. It owns the publication record and the globals. Every control is a
// member named after its objectName (the forms are private bases), so the handlers
// read like the design. The behaviour of each page is in the file named after it:
//   WizardWindow.cpp           start-up, settings, close
//   PageMachine.cpp      Next, Back, Cancel, ShowCurrentPage and its shared steps
//   IntroPage.cpp ... FinishedPage.cpp, InfoPage.cpp   one page's entry and handlers
class WizardWindow : public QWidget,
               private ::Ui::WizardWindow,
               private ::Ui::IntroPage,
               private ::Ui::SourcePage,
               private ::Ui::AuthorPage,
               private ::Ui::ContentPage,
               private ::Ui::DescriptionPage,
               private ::Ui::DocumentsPage,
               private ::Ui::TocPage,
               private ::Ui::ImagesPage,
               private ::Ui::PublishPage,
               private ::Ui::PublishingPage,
               private ::Ui::FinishedPage,
               private ::Ui::InfoPage {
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
    const std::string& CurrentPageName() const { return CurrentPage; }
    // The page the Info page goes back to.
    const std::string& InfoReturnPageName() const { return InfoReturnPage; }

    // Sets CurrentPage and enters that page through its normal entry (the screenshot
    // tool uses it to reach pages that need a publication run).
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
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void SaveSettings();
    void StartupError(const std::string& detail);

    // ---- Page machine (PageMachine.cpp) ----
    void ConnectFrame();
    void ShowCurrentPage();
    // Shows the Wizard sheet with the given inner sheet; a title and a sidebar picture
    // when given.
    void ShowWizardSheet(QWidget* sheet, const char* title, QLabel* sidebarPicture);
    void SetButtons(bool back, bool next, bool cancel);
    // Opens a web address in the desktop's browser; tells the user when it cannot.
    void OpenWebAddress(const char* address);

    // ---- Intro page (IntroPage.cpp) ----
    void ConnectIntroPage();
    void EnterIntroPage();
    void lblDownloadReaderURLClick();

    // ---- Source page (SourcePage.cpp) ----
    void ConnectSourcePage();
    void EnterSourcePage();
    void rbSourceNewClick();
    void rbSourceOPFClick();
    void ebSourceOPFChange();
    void lblSourceOPFblurbClick();
    void lblGetLicense1Click();
    void btnSourceOPFBrowseClick();
    // Next on the Source page: a new e-book, or a package that was imported and whose
    // path the edit still shows.
    bool SourceNextAllowed() const;

    // ---- Author page (AuthorPage.cpp) ----
    void ConnectAuthorPage();
    void EnterAuthorPage();
    void CaptureAuthorPage();
    void ebTitleChange();
    bool ebFNKeyPress(const QString& typed);
    void UpdateAuthorNext();
    bool AuthorNextAllowed() const;
    void ForbiddenCharactersPasted();

    // ---- Content page (ContentPage.cpp) ----
    // Fills the lists of the Content and Description pages from the core's vocabularies.
    void FillVocabularyLists();
    void ConnectContentPage();
    void EnterContentPage();
    void CaptureContentPage();
    void cbIdentifierSchemeChange();
    void ebIdentifierKeyUp();
    void cbLanguageChange();

    // ---- Description page (DescriptionPage.cpp) ----
    void ConnectDescriptionPage();
    void EnterDescriptionPage();
    void CaptureDescriptionPage();
    void ebDescriptionChange();
    // The description and the coverage: both given, or neither.
    bool DescriptionNextAllowed() const;

    // ---- Documents page (DocumentsPage.cpp) ----
    void ConnectDocumentsPage();
    void EnterDocumentsPage();
    void lblAddDocsMoreInfoClick();
    void hbAddDocsAddClick();
    void hbAddDocsRemoveClick();
    void hbAddDocsMoveUpClick();
    void hbAddDocsMoveDownClick();
    void cbAddDocsCreateTOCClick();
    // Remove and Next follow whether the list has an entry, the moves whether it has two.
    void UpdateDocumentButtons();
    // Exchanges the current entry with its neighbour (-1 above, +1 below).
    void MoveCurrentDocument(int step);
    // The entries of lbAddDocs in reading order: the spine of a new e-book.
    StringList DocumentList() const;

    // ---- Table of Contents page (TocPage.cpp) ----
    void ConnectTocPage();
    void EnterTocPage();
    // True when the titles have a problem that has been reported; Next then stays.
    bool ValidateTocTitles();
    void lblChapterHeadingMoreInfoClick();
    void lbTOCClick();
    void lbTOCClickCheck();
    void ebTOCTitleKeyUp();
    void ebTOCDescriptionKeyUp();
    void ebChapterHeadingKeyUp();
    // The target of the selected line of lbTOC; false when no line is selected.
    bool SelectedTocTarget(std::string& target) const;

    // ---- Images page (ImagesPage.cpp) ----
    void ConnectImagesPage();
    void EnterImagesPage();
    void hbImagesDesktopBrowseClick();
    void hbImagesPocketPCBrowseClick();
    void hbImagesExLibrisBrowseClick();
    void hbImagesDesktopDefaultClick();
    void hbImagesPocketPCDefaultClick();
    void hbImagesExLibrisDefaultClick();
    void hbImagesExLibrisClearClick();
    void shpCoverImageDesktopBgcolorMouseUp();
    void shpCoverImagePocketPCBgcolorMouseUp();
    void cbOptimizeImageChange();
    // Browse for one of the three pictures: the open-file dialog, then the picture file.
    void BrowsePicture(PictureKind kind);
    // The swatch of a cover: the colour dialog, then the cover made again.
    void ChooseCoverColour(PictureKind cover);
    // Preview of a picture file of the work folder, or of the built-in picture when the
    // file is missing; the Ex Libris preview remembers the JPEG data it shows.
    void ShowPicturePreview(PictureKind kind);
    // The frame over the Ex Libris preview: clear while the picture is shown, a white
    // box while it is not.
    void ShowExLibrisFrame();
    // The JPEG data of the Ex Libris picture the preview shows (empty when cleared).
    std::string ShownExLibrisJpeg() const;
    TColorDialog ColorDialog1;         // serves both swatches
    std::string exLibrisPreviewJpeg_;  // what imgExLibrisImage shows

    // ---- Ready To Publish page (PublishPage.cpp) ----
    void ConnectPublishPage();
    void EnterPublishPage();
    void cbPublishPersonalizeClick();
    void cbPublishEpubClick();
    // Moves cbPublishEpub up under the last of the controls above it that is shown.
    void PlacePublishEpubBox();
    void ShowExLibrisNote();
    void ebExLibrisCaptionChange();
    void ebExLibrisNameChange();
    void ebExLibrisLocationChange();
    void ebExLibrisDateChange();

    // ---- Publishing page (PublishingPage.cpp) ----
    void ConnectPublishingPage();
    void EnterPublishingPage();
    // What the assembly run of a new e-book reads from the pages.
    AssemblyInput AssemblyFromPages() const;
    // The publication run (the assembly first for a new e-book) on a thread of its own;
    // ends on the Finished page, whatever the outcome, or, when stopped, on Ready To
    // Publish (or with the window closed, when closing stopped it).
    void Publish();
    // Shows a step of the run on the page (the run's thread sends them).
    void ShowPublishingStep(const RunStep& step);
    // Cancel while the run works: asks, and stops it on Yes.
    void CancelPublishing();
    // Asks question; on Yes requests the stop. True when the run is to stop.
    bool AskToStopPublishing(const char* question);
    // Ends the window after a run that closing stopped.
    void CloseAfterRun();
    bool running_ = false;        // the publication run works: Cancel and closing stop it
    bool stopAsked_ = false;      // the user confirmed a stop during this run
    bool closeAfterRun_ = false;  // the window closes once the run has ended

    // ---- Finished page (FinishedPage.cpp) ----
    void ConnectFinishedPage();
    void EnterFinishedPage();
    void lblPublicationFinishedActionClick();
    void lblFinishedViewSourcesClick();
    void lblFinishedBrindlecoeURLClick();
    // The page's texts, links and sidebar picture from Outcome.
    void ShowPublicationOutcome();
    PublishOutcome Outcome;  // what the publication run answered
    bool publicationFailed_ = false;  // the last run of Publish failed: Back leads to Ready To Publish

    // ---- Info page (InfoPage.cpp) ----
    void ConnectInfoPage();
    void EnterInfoPage();
    void OpenInfoPage(const std::string& returnPage, const std::string& title, const std::string& text);
    void HotLabel1Click();

    // ---- State ----
    PublicationRecord Record;   // the publication record
    quillory::Globals Global;  // folders and settings
    std::string CurrentPage = "intro";
    std::string InfoReturnPage;
    // The package file last imported on the Source page (its full path as the edit
    // shows it); empty while none was accepted.
    std::string ImportedPackagePath;
    std::string requestedProgramFolder_;
    bool startupFailed_ = false;
    bool closed_ = false;
    bool fnCharacterRefused_ = false;  // the file name refused a character: its note shows
    QMetaObject::Connection focusWatch_;  // the default button's look follows the focus
};

}  // namespace quillory
