#pragma once
#include <QString>
#include <QWidget>
#include <cstddef>
#include <string>

#include "book/Globals.h"
#include "book/PublicationRecord.h"

namespace quillory {

// The wizard's pages, in the order of the road through them.
enum class PageId {
    Intro,
    Source,
    Author,
    Content,
    Description,
    Documents,
    Toc,
    Images,
    Publish,
    Publishing,
    Finished,
    Info,
};
inline constexpr std::size_t kPageCount = static_cast<std::size_t>(PageId::Info) + 1;

// The pictures the frame shows in its sidebar.
enum class Sidebar {
    Source,
    AuthorContentDescription,
    Documents,
    Toc,
    Images,
    Publish,
    PublishedRead,
    PublicationFailed,
    Info,
};

// What a page asks of the frame around it: the title, the sidebar picture, the three
// buttons, and the way to another page.
class WizardFrame {
public:
    virtual void SetButtons(bool back, bool next, bool cancel) = 0;
    virtual void EnableNext(bool enabled) = 0;
    virtual void EnableCancel(bool enabled) = 0;
    virtual void FocusNext() = 0;
    // The Finished page's Next reads "Finish".
    virtual void SetNextText(const QString& text) = 0;
    // The info page hides the three buttons while it is shown.
    virtual void ShowButtons(bool shown) = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void ShowSidebar(Sidebar picture) = 0;
    // Shows a page through its entry.
    virtual void ShowPage(PageId page) = 0;
    // Shows a help topic on the info page; its "Return to wizard" leads back to returnTo.
    virtual void OpenInfoPage(PageId returnTo, const std::string& title, const std::string& text) = 0;
    // Ends the window after a publication run that closing the window stopped.
    virtual void CloseAfterRun() = 0;

protected:
    ~WizardFrame() = default;
};

// What every page is given: the publication record and the globals it reads and writes,
// and the frame around it. The window owns all three.
struct WizardContext {
    PublicationRecord& Record;
    Globals& Global;
    WizardFrame& Frame;
};

// A page of the wizard: its form, its handlers, and what it does when it is shown.
class WizardPage : public QWidget {
public:
    WizardPage(const WizardContext& context, QWidget* parent)
        : QWidget(parent), Record(context.Record), Global(context.Global), Frame(context.Frame) {}

    // The page is shown (the frame already shows its title and sidebar picture): it sets
    // the buttons and the focus.
    virtual void Enter() = 0;
    // Reads the page's fields into the record. The metadata pages are read this way when
    // the page after them is entered.
    virtual void Capture() {}
    // Next may leave the page; false keeps it (the page has told the user why).
    virtual bool MayGoOn() { return true; }
    // Back may leave the page; false keeps it.
    virtual bool MayGoBack() { return true; }

protected:
    PublicationRecord& Record;
    Globals& Global;
    WizardFrame& Frame;
};

// Opens a web address in the desktop's browser; tells the user when it cannot.
void OpenWebAddress(const char* address);

}  // namespace quillory
