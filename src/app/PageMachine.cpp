// The page machine: the page graph as one table, Next, Back and Cancel along it, and the
// entry of a page (ShowCurrentPage).
#include <QApplication>
#include <QKeyEvent>
#include <iterator>
#include <optional>

#include "app/DocumentsPage.h"
#include "app/FinishedPage.h"
#include "app/InfoPage.h"
#include "app/IntroPage.h"
#include "app/PublishingPage.h"
#include "app/SourcePage.h"
#include "app/WizardWindow.h"

namespace quillory {

namespace {

// Where a button leads: to the page named first, or, where a condition is named and
// does not hold, to the other one.
enum class When { Always, NewEbook, TocWanted };
struct Step {
    PageId to;
    When when = When::Always;
    PageId otherwise = to;
};

struct PageRow {
    PageId page;
    const char* name;                // for tests and tools: "intro", "source", ...
    const char* title;               // the frame's title; null: the page sets it itself
    std::optional<Sidebar> sidebar;  // the frame's sidebar picture; none: the page sets it
    std::optional<PageId> reads;     // the page read into the record when this one is entered
    std::optional<Step> next;        // none: Next does not lead anywhere from here
    std::optional<Step> back;
};

// The page graph. A new e-book takes the whole road; a package file goes from the Source
// page straight to Ready To Publish. The Finished page's Next ends the wizard (a failed
// publication may go Back to try again); the info page returns by its own link.
constexpr PageRow kPages[] = {
    {PageId::Intro, "intro", nullptr, std::nullopt, std::nullopt, Step{PageId::Source}, std::nullopt},
    {PageId::Source, "source", "Ebook Source", Sidebar::Source, std::nullopt,
     Step{PageId::Author, When::NewEbook, PageId::Publish}, Step{PageId::Intro}},
    {PageId::Author, "author", "Title and Author", Sidebar::AuthorContentDescription, std::nullopt,
     Step{PageId::Content}, Step{PageId::Source}},
    {PageId::Content, "content", "Content Type", Sidebar::AuthorContentDescription, PageId::Author,
     Step{PageId::Description}, Step{PageId::Author}},
    {PageId::Description, "description", "Description", Sidebar::AuthorContentDescription, PageId::Content,
     Step{PageId::Documents}, Step{PageId::Content}},
    {PageId::Documents, "documents", "Documents", Sidebar::Documents, PageId::Description,
     Step{PageId::Toc, When::TocWanted, PageId::Images}, Step{PageId::Description}},
    {PageId::Toc, "toc", "Table of Contents", Sidebar::Toc, std::nullopt, Step{PageId::Images},
     Step{PageId::Documents}},
    {PageId::Images, "images", "Images", Sidebar::Images, std::nullopt, Step{PageId::Publish},
     Step{PageId::Toc, When::TocWanted, PageId::Documents}},
    {PageId::Publish, "publish", "Ready To Publish", Sidebar::Publish, std::nullopt, Step{PageId::Publishing},
     Step{PageId::Images, When::NewEbook, PageId::Source}},
    {PageId::Publishing, "publishing", "Publishing Ebook...", Sidebar::Publish, std::nullopt, std::nullopt,
     std::nullopt},
    {PageId::Finished, "finished", nullptr, std::nullopt, std::nullopt, std::nullopt, Step{PageId::Publish}},
    {PageId::Info, "info", nullptr, Sidebar::Info, std::nullopt, std::nullopt, std::nullopt},
};

// The table has a row for every page, in the order of PageId.
constexpr bool RowsInPageOrder() {
    if (std::size(kPages) != kPageCount) return false;
    for (std::size_t i = 0; i < kPageCount; ++i)
        if (static_cast<std::size_t>(kPages[i].page) != i) return false;
    return true;
}
static_assert(RowsInPageOrder());

const PageRow& Row(PageId page) { return kPages[static_cast<std::size_t>(page)]; }

// The page a step leads to, with the choices of the Source and Documents pages.
PageId Follow(const Step& step, const SourcePage& source, const DocumentsPage& documents) {
    bool holds = true;
    switch (step.when) {
        case When::Always: break;
        case When::NewEbook: holds = source.NewEbook(); break;
        case When::TocWanted: holds = documents.CreatesToc(); break;
    }
    return holds ? step.to : step.otherwise;
}

// Presses a frame button the way a click does, when the page offers it.
bool PressIfOffered(QPushButton* button) {
    if (!button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
}

}  // namespace

void WizardWindow::ConnectFrame() {
    connect(ui.btnNext, &QPushButton::clicked, this, &WizardWindow::btnNextClick);
    connect(ui.btnBack, &QPushButton::clicked, this, &WizardWindow::btnBackClick);
    connect(ui.btnCancel, &QPushButton::clicked, this, &WizardWindow::btnCancelClick);
    // A push button that has the focus takes Enter (keyPressEvent), so it is drawn as the
    // default button while it has it, as in a dialog; otherwise Next is.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto ownButton = [this](QWidget* w) {
            auto* button = qobject_cast<QPushButton*>(w);
            return button && button != ui.btnNext && button->window() == this ? button : nullptr;
        };
        if (QPushButton* left = ownButton(old)) left->setDefault(false);
        QPushButton* focused = ownButton(now);
        if (focused) focused->setDefault(true);
        ui.btnNext->setDefault(!focused);
    });
}

void WizardWindow::btnNextClick() {
    if (current_ == PageId::Finished) {
        close();
        return;
    }
    const std::optional<Step>& next = Row(current_).next;
    if (!next || !Page(current_).MayGoOn()) return;
    ShowPage(Follow(*next, *source_, *documents_));
}

void WizardWindow::btnBackClick() {
    const std::optional<Step>& back = Row(current_).back;
    if (!back || !Page(current_).MayGoBack()) return;
    // After a failed publication, back to Ready To Publish with everything kept.
    if (current_ == PageId::Finished) SetNextText("Next");
    ShowPage(Follow(*back, *source_, *documents_));
}

void WizardWindow::btnCancelClick() {
    if (publishing_->Running()) {
        publishing_->CancelPublishing();  // the run stops and the wizard goes back to Ready To Publish
        return;
    }
    close();
}

void WizardWindow::keyPressEvent(QKeyEvent* event) {
    // Held keys do not repeat: one press, one step.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            // As in a dialog: a focused push button takes Enter itself, every other
            // control leaves it to the default button, Next (Finish on the last page).
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            if (!(focused && PressIfOffered(focused))) PressIfOffered(ui.btnNext);
        }
        return;
    }
    if (event->matches(QKeySequence::Cancel)) {
        if (!event->isAutoRepeat()) PressIfOffered(ui.btnCancel);  // with its question where the page asks one
        return;
    }
    QWidget::keyPressEvent(event);
}

std::string WizardWindow::CurrentPageName() const { return Row(current_).name; }

std::string WizardWindow::InfoReturnPageName() const { return Row(info_->ReturnPage()).name; }

void WizardWindow::ShowPage(const std::string& pageName) {
    for (const PageRow& row : kPages)
        if (pageName == row.name) {
            ShowPage(row.page);
            return;
        }
}

void WizardWindow::ShowPage(PageId page) {
    current_ = page;
    ShowCurrentPage();
}

void WizardWindow::ShowFinishedPage(const PublishOutcome& outcome) {
    finished_->ShowOutcome(outcome);
    ShowPage(PageId::Finished);
}

void WizardWindow::ShowCurrentPage() {
    const PageRow& row = Row(current_);
    WizardPage& page = Page(current_);
    if (row.reads) Page(*row.reads).Capture();
    if (current_ == PageId::Intro) {
        ui.PageControl1->setCurrentWidget(&page);
    } else {
        ui.PageControl1->setCurrentWidget(ui.Wizard);
        ui.PageControl2->setCurrentWidget(&page);
        if (row.title) SetTitle(QString::fromLatin1(row.title));
        if (row.sidebar) ShowSidebar(*row.sidebar);
        // A screen reader names the page the focus moves into by its title.
        page.setAccessibleName(ui.lblPageTitle->text());
    }
    page.Enter();
}

}  // namespace quillory
