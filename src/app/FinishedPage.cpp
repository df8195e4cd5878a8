// The Finished page: the outcome of the publication, with links to read the e-book (or
// the error log), to its sources, and to the About box. The publication run fills the
// page (ShowPublicationOutcome) before it is shown.
#include <algorithm>

#include "book/Config.h"
#include "app/TForm1.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "publish/window/ViewLog01.h"
#include "widgets/AboutBox01.h"
#include "widgets/EventHooks.h"

namespace quillory {

namespace {

// The design's places: the outcome text grows downwards when it needs more lines, and
// the links under it move with it, never past the "Developed by" line.
constexpr int kTextTop = 12;  // the text label's top
constexpr int kTextHeight = 41;
constexpr int kActionTop = 64;
constexpr int kActionHeight = 26;
constexpr int kSourcesTop = 106;
constexpr int kLowestLinkBottom = 190;

// When the desktop cannot open the book or its folder, the user is told where it lies,
// to open it by hand.
std::string BookNotOpenedText(const std::string& book) {
    return "The desktop could not open the ebook:\r\n" + book +
           "\r\n\r\nNo program is set to open it, or that program could not start. Please open the "
           "file with your ebook reader.";
}
std::string FolderNotOpenedText(const std::string& folder) {
    return "The desktop could not open the folder:\r\n" + folder +
           "\r\n\r\nNo file manager is set to open it, or it could not start. Please open the folder "
           "by hand.";
}

}  // namespace

void TForm1::ConnectFinishedPage() {
    lblPublicationFinished->setWordWrap(true);
    lblPublicationFinishedAction->setWordWrap(true);
    ConnectClick(lblPublicationFinishedAction, [this] { lblPublicationFinishedActionClick(); });
    ConnectClick(lblFinishedViewSources, [this] { lblFinishedViewSourcesClick(); });
    connect(lblFinishedBrindlecoeURL, &THotLabel::clicked, this, &TForm1::lblFinishedBrindlecoeURLClick);
}

void TForm1::EnterFinishedPage() {
    ShowWizardSheet(tsFinished, nullptr, nullptr);
    SetButtons(false, true, false);
    btnNext->setText("Finish");
}

void TForm1::ShowPublicationOutcome() {
    lblPageTitle->setText(ToQString(Outcome.PageTitle));
    const QLabel* picture =
        Outcome.Picture == FinishedPicture::PublishedRead ? sbiPublishedRead : sbiPublicationFailed;
    ImageSidebar->setPixmap(picture->pixmap());

    lblPublicationFinished->setText(ToDisplayText(Outcome.FinishedText));
    lblPublicationFinishedAction->setText(ToDisplayText(Outcome.FinishedAction));
    const bool action = !Outcome.FinishedAction.empty();
    // The sources are offered when the book folder received them.
    const bool sources = !Outcome.BookFolder.empty() && DirectoryExists(Outcome.BookFolder);
    lblPublicationFinishedAction->setVisible(action);
    ImageReader->setVisible(Outcome.ShowReaderImage);
    lblFinishedViewSources->setVisible(sources);

    // Room for long texts (a failure names what went wrong; a title may be long).
    const int needText = std::max(kTextHeight, lblPublicationFinished->heightForWidth(lblPublicationFinished->width()));
    if (!action && !sources) {
        lblPublicationFinished->resize(lblPublicationFinished->width(), std::min(needText, kLowestLinkBottom - kTextTop));
        return;
    }
    const int needAction = std::max(
        kActionHeight, action ? lblPublicationFinishedAction->heightForWidth(lblPublicationFinishedAction->width()) : 0);
    const int actionGrowth = needAction - kActionHeight;
    const int room = kLowestLinkBottom - (kSourcesTop + lblFinishedViewSources->height() + actionGrowth);
    const int shift = std::clamp(needText - kTextHeight, 0, std::max(0, room));
    lblPublicationFinished->resize(lblPublicationFinished->width(), kTextHeight + shift);
    lblPublicationFinishedAction->setGeometry(lblPublicationFinishedAction->x(), kActionTop + shift,
                                              lblPublicationFinishedAction->width(), needAction);
    ImageReader->move(ImageReader->x(), kActionTop + shift);
    lblFinishedViewSources->move(lblFinishedViewSources->x(), kSourcesTop + shift + actionGrowth);
}

void TForm1::lblPublicationFinishedActionClick() {
    if (lblPageTitle->text() == QLatin1String(kPublicationCompleted)) {
        if (!CurrentShell().OpenDocument(Outcome.SavedBook))
            ShowMessage(MessageKind::Warning, BookNotOpenedText(Outcome.SavedBook));
        return;
    }
    if (ShowLogViewer(this, Global.ProgramFolder)) return;
    // The log on disk could not be read: the run's own copy of it, when it has one.
    if (!Outcome.LogText.empty()) {
        TViewLog viewer(this);
        viewer.SetLogText(Outcome.LogText);
        viewer.exec();
        return;
    }
    ShowMessage(MessageKind::Warning, "The error log \"" + Global.ProgramFolder + kCompilerLogName +
                                          "\" could not be read. It may have been moved or deleted.");
}

void TForm1::lblFinishedViewSourcesClick() {
    if (!CurrentShell().OpenFolder(Outcome.BookFolder))
        ShowMessage(MessageKind::Warning, FolderNotOpenedText(Outcome.BookFolder));
}

void TForm1::lblFinishedBrindlecoeURLClick() {
    ShowAboutBox(this, ProductTitle(), ProductTagline, CreditsText, ProductPageAddress);
}

}  // namespace quillory
