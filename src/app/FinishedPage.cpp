#include "app/FinishedPage.h"

#include <QFontMetrics>
#include <QTextDocument>

#include <algorithm>

#include "book/Config.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "publish/WordProof.h"
#include "publish/window/LogViewer.h"
#include "widgets/AboutBox.h"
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

// A place where a line may wrap that shows nothing (ZERO WIDTH SPACE).
constexpr char16_t kWrapHere = 0x200B;
constexpr char16_t kEllipsis = 0x2026;

// A word wider than a line of width (a long path), with places to wrap: after each "/";
// in a part still too wide, after its other punctuation ("_", "-", "."); in a piece
// still too wide, anywhere.
QString WrappableWord(const QString& word, const QFontMetrics& metrics, int width, int level = 0) {
    if (metrics.horizontalAdvance(word) <= width) return word;
    QString wrappable, piece;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        piece += c;
        if (c.isHighSurrogate() || i + 1 == word.size()) continue;
        const bool wrapAfter = level == 0 ? c == QLatin1Char('/') : level == 1 ? !c.isLetterOrNumber() : true;
        if (!wrapAfter) continue;
        wrappable += (level < 2 ? WrappableWord(piece, metrics, width, level + 1) : piece) + QChar(kWrapHere);
        piece.clear();
    }
    return wrappable + (level < 2 ? WrappableWord(piece, metrics, width, level + 1) : piece);
}

// The text as a word-wrapped label of this width shows it whole: no word runs past the
// right edge.
QString WrappableText(const QString& text, const QFontMetrics& metrics, int width) {
    QString shown;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            shown += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const QString word = text.mid(i, end - i);
        shown += metrics.horizontalAdvance(word) <= width ? word : WrappableWord(word, metrics, width);
        i = end;
    }
    return shown;
}

// Shows text in the word-wrapped label, cut short with an ellipsis after the last whole
// word that fits when the whole text needs more than height. Answers whether it was cut.
bool ShowWithinHeight(QLabel* label, const QString& text, int height) {
    const auto fits = [&](const QString& shown) {
        label->setText(shown);
        return label->heightForWidth(label->width()) <= height;
    };
    if (fits(text)) return false;
    const auto cutAt = [&](qsizetype length) {
        if (length > 0 && text[length - 1].isHighSurrogate()) --length;
        return text.left(length).trimmed() + QChar(kEllipsis);
    };
    qsizetype shortest = 0, longest = text.size() - 1;  // cutAt(shortest) fits, as far as known
    while (shortest < longest) {
        const qsizetype middle = (shortest + longest + 1) / 2;
        if (fits(cutAt(middle)))
            shortest = middle;
        else
            longest = middle - 1;
    }
    // Back to the end of a word, unless that loses most of the last line.
    qsizetype length = shortest;
    for (qsizetype i = shortest; i > 0 && shortest - i < 40; --i)
        if (text[i - 1].isSpace() || text[i - 1] == QChar(kWrapHere)) {
            length = i - 1;
            break;
        }
    label->setText(cutAt(length));
    return true;
}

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

FinishedPage::FinishedPage(const WizardContext& context, QWidget* parent) : WizardPage(context, parent) {
    ui.setupUi(this);
    ui.lblPublicationFinished->setWordWrap(true);
    ui.lblPublicationFinishedAction->setWordWrap(true);
    ConnectClick(ui.lblPublicationFinishedAction, [this] { lblPublicationFinishedActionClick(); });
    ConnectClick(ui.lblFinishedViewSources, [this] { lblFinishedViewSourcesClick(); });
    connect(ui.lblFinishedBrindlecoeURL, &THotLabel::clicked, this, &FinishedPage::lblFinishedBrindlecoeURLClick);
}

void FinishedPage::Enter() {
    // A failed publication may be tried again from Ready To Publish.
    Frame.SetButtons(publicationFailed_, true, false);
    Frame.SetNextText("Finish");
}

void FinishedPage::ShowOutcome(const PublishOutcome& outcome) {
    Outcome = outcome;
    Frame.SetTitle(ToQString(Outcome.PageTitle));
    Frame.ShowSidebar(Outcome.Picture == FinishedPicture::PublishedRead ? Sidebar::PublishedRead
                                                                          : Sidebar::PublicationFailed);

    // The word proof's sentence follows the outcome, then the notes of the publication
    // (files left out, the compiler's warnings); a list too long for the page is whole in
    // the tool tip.
    const std::string proven = TextWithWordProof(Outcome.FinishedText, Outcome.WordProof);
    const std::string notes = PublicationNotes(Outcome);
    const QString text = ToDisplayText(notes.empty() ? proven : proven + "\r\n" + notes);
    ui.lblPublicationFinished->setText(
        WrappableText(text, ui.lblPublicationFinished->fontMetrics(), ui.lblPublicationFinished->width()));
    ui.lblPublicationFinishedAction->setText(ToDisplayText(Outcome.FinishedAction));
    const bool action = !Outcome.FinishedAction.empty();
    // The sources are offered when the book folder received them.
    const bool sources = !Outcome.BookFolder.empty() && DirectoryExists(Outcome.BookFolder);
    ui.lblPublicationFinishedAction->setVisible(action);
    ui.ImageReader->setVisible(Outcome.ShowReaderImage);
    ui.lblFinishedViewSources->setVisible(sources);

    // Room for long texts (a failure names what went wrong; a title may be long): the
    // text grows downwards and the links move with it, never past the "Developed by"
    // line. A text longer still is cut short, and its tool tip holds it whole.
    const int needAction = std::max(
        kActionHeight, action ? ui.lblPublicationFinishedAction->heightForWidth(ui.lblPublicationFinishedAction->width()) : 0);
    const int actionGrowth = needAction - kActionHeight;
    const int room = kLowestLinkBottom - (kSourcesTop + ui.lblFinishedViewSources->height() + actionGrowth);
    const int textRoom = !action && !sources ? kLowestLinkBottom - kTextTop : kTextHeight + std::max(0, room);
    const bool cut = ShowWithinHeight(ui.lblPublicationFinished, ui.lblPublicationFinished->text(), textRoom);
    ui.lblPublicationFinished->setToolTip(cut ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : QString());
    const int needText = std::max(kTextHeight, ui.lblPublicationFinished->heightForWidth(ui.lblPublicationFinished->width()));
    if (!action && !sources) {
        ui.lblPublicationFinished->resize(ui.lblPublicationFinished->width(), std::min(needText, textRoom));
        return;
    }
    const int shift = std::clamp(needText - kTextHeight, 0, std::max(0, room));
    ui.lblPublicationFinished->resize(ui.lblPublicationFinished->width(), kTextHeight + shift);
    ui.lblPublicationFinishedAction->setGeometry(ui.lblPublicationFinishedAction->x(), kActionTop + shift,
                                              ui.lblPublicationFinishedAction->width(), needAction);
    ui.ImageReader->move(ui.ImageReader->x(), kActionTop + shift);
    ui.lblFinishedViewSources->move(ui.lblFinishedViewSources->x(), kSourcesTop + shift + actionGrowth);
}

void FinishedPage::lblPublicationFinishedActionClick() {
    if (Outcome.PageTitle == kPublicationCompleted) {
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

void FinishedPage::lblFinishedViewSourcesClick() {
    if (!CurrentShell().OpenFolder(Outcome.BookFolder))
        ShowMessage(MessageKind::Warning, FolderNotOpenedText(Outcome.BookFolder));
}

void FinishedPage::lblFinishedBrindlecoeURLClick() {
    ShowAboutBox(this, ProductTitle(), ProductTagline, CreditsText, ProductPageAddress);
}

}  // namespace quillory
