// The page machine: Next, Back and Cancel move CurrentPage along the fixed page graph,
// and ShowCurrentPage enters the page it names through that page's own entry
// (Enter...Page, in the page's file).
#include "app/WizardWindow.h"

#include <QApplication>
#include <QKeyEvent>

#include "package/DocumentIntake.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"

namespace quillory {

void WizardWindow::ConnectFrame() {
    connect(btnNext, &QPushButton::clicked, this, &WizardWindow::btnNextClick);
    connect(btnBack, &QPushButton::clicked, this, &WizardWindow::btnBackClick);
    connect(btnCancel, &QPushButton::clicked, this, &WizardWindow::btnCancelClick);
    // A push button that has the focus takes Enter (keyPressEvent), so it is drawn as the
    // default button while it has it, as in a dialog; otherwise Next is.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto ownButton = [this](QWidget* w) {
            auto* button = qobject_cast<QPushButton*>(w);
            return button && button != btnNext && button->window() == this ? button : nullptr;
        };
        if (QPushButton* left = ownButton(old)) left->setDefault(false);
        QPushButton* focused = ownButton(now);
        if (focused) focused->setDefault(true);
        btnNext->setDefault(!focused);
    });
}

void WizardWindow::btnNextClick() {
    // From the last page backwards, so that each click moves exactly one step.
    std::string& page = CurrentPage;
    if (page == "finished") {
        close();
        return;
    }
    if (page == "publish") page = "publishing";
    if (page == "images") page = "publish";
    if (page == "toc") {
        if (ValidateTocTitles()) return;
        page = "images";
    }
    if (page == "documents") {
        // The run reads every listed document from the source folder: it does not start
        // while one is missing there.
        const Verdict present = CheckListedDocuments(DocumentList(), Global.SourceFolder);
        if (!present.Accepted) {
            ShowMessage(MessageKind::Warning, present.Reason);
            return;
        }
        page = cbAddDocsCreateTOC->isChecked() ? "toc" : "images";
    }
    if (page == "description") page = "documents";
    if (page == "content") page = "description";
    if (page == "author") page = "content";
    if (page == "source" && rbSourceNew->isChecked()) page = "author";
    if (page == "source" && rbSourceOPF->isChecked()) page = "publish";
    if (page == "intro") page = "source";
    ShowCurrentPage();
}

void WizardWindow::btnBackClick() {
    // From the first page forwards, again exactly one step.
    std::string& page = CurrentPage;
    if (page == "source") page = "intro";
    if (page == "author") page = "source";
    if (page == "content") page = "author";
    if (page == "description") page = "content";
    if (page == "documents") page = "description";
    if (page == "toc") {
        if (ShowMessage(MessageKind::Information,
                        "Returning to the Documents page will reset all Table\r\nof Contents titles and "
                        "descriptions. \r\n\r\nClick \"Yes\" to continue. Click \"No\" to cancel.",
                        MessageButtons::YesNo) == MessageAnswer::No)
            return;
        page = "documents";
    }
    if (page == "images") page = cbAddDocsCreateTOC->isChecked() ? "toc" : "documents";
    if (page == "publish" && rbSourceOPF->isChecked()) page = "source";
    if (page == "publish") page = "images";
    // After a failed publication, back to Ready To Publish with everything kept.
    if (page == "finished") {
        page = "publish";
        btnNext->setText("Next");
    }
    ShowCurrentPage();
}

void WizardWindow::btnCancelClick() {
    if (running_) {
        CancelPublishing();  // the run stops and the wizard goes back to Ready To Publish
        return;
    }
    close();
}

namespace {

// Presses a frame button the way a click does, when the page offers it.
bool PressIfOffered(QPushButton* button) {
    if (!button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
}

}  // namespace

void WizardWindow::keyPressEvent(QKeyEvent* event) {
    // Held keys do not repeat: one press, one step.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            // As in a dialog: a focused push button takes Enter itself, every other
            // control leaves it to the default button, Next (Finish on the last page).
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            if (!(focused && PressIfOffered(focused))) PressIfOffered(btnNext);
        }
        return;
    }
    if (event->matches(QKeySequence::Cancel)) {
        if (!event->isAutoRepeat()) PressIfOffered(btnCancel);  // with its question where the page asks one
        return;
    }
    QWidget::keyPressEvent(event);
}

void WizardWindow::ShowPage(const std::string& pageName) {
    CurrentPage = pageName;
    ShowCurrentPage();
}

void WizardWindow::ShowCurrentPage() {
    const std::string& page = CurrentPage;
    if (page == "intro") EnterIntroPage();
    else if (page == "source") EnterSourcePage();
    else if (page == "author") EnterAuthorPage();
    else if (page == "content") EnterContentPage();
    else if (page == "description") EnterDescriptionPage();
    else if (page == "documents") EnterDocumentsPage();
    else if (page == "toc") EnterTocPage();
    else if (page == "images") EnterImagesPage();
    else if (page == "publish") EnterPublishPage();
    else if (page == "publishing") EnterPublishingPage();
    else if (page == "finished") EnterFinishedPage();
    else if (page == "info") EnterInfoPage();
}

void WizardWindow::ShowWizardSheet(QWidget* sheet, const char* title, QLabel* sidebarPicture) {
    PageControl1->setCurrentWidget(Wizard);
    PageControl2->setCurrentWidget(sheet);
    if (title) lblPageTitle->setText(QString::fromLatin1(title));
    if (sidebarPicture) ImageSidebar->setPixmap(sidebarPicture->pixmap());
}

void WizardWindow::OpenWebAddress(const char* address) {
    // Without a web browser the user still learns where to go.
    if (!CurrentShell().OpenAddress(address))
        ShowMessage(MessageKind::Warning, std::string("The desktop could not open the web address:\r\n") + address +
                                              "\r\n\r\nNo web browser is set to open it, or it could not start. "
                                              "Please open the address in your web browser.");
}

void WizardWindow::SetButtons(bool back, bool next, bool cancel) {
    btnBack->setEnabled(back);
    btnNext->setEnabled(next);
    btnCancel->setEnabled(cancel);
}

}  // namespace quillory
