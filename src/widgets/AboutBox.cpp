/*
 * Builds the modal About dialog and the texts shown in it. ShowAboutBox makes the dialog on the
 * stack, places it with PlaceOverForm, fills it through SetTexts and runs it; the dialog is
 * destroyed when exec returns. PlaceOverForm gathers the owner's frame and the primary screen's
 * size and leaves the arithmetic to PlaceOverRect. The dialog keeps the web address for its
 * Webpage button, and its event filter sends keyboard focus away from the credits text.
 */
#include "widgets/AboutBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>

#include "platform/QtText.h"
#include "platform/Shell.h"
#include "ui_AboutBox.h"

namespace quillory {

const char* const ProductTagline = "The easy way for anyone to create Reader ebooks TM.";

const char* const CreditsText =
    "Quillory publishes your documents as ebooks. It is free software from Brindlecoe.\r\n"
    "\r\n"
    "The wizard's windows are built with the Qt toolkit, used under the GNU Lesser General "
    "Public License version 3.\r\n"
    "\r\n"
    "Cover and Ex Libris pictures are read and written with libjpeg-turbo. This software is "
    "based in part on the work of the Independent JPEG Group. libjpeg-turbo is used under its "
    "BSD-style licences.\r\n"
    "\r\n"
    "The package compiler Kestrune checks packages with libxml2, used under the MIT License, "
    "and writes the .lit ebook itself; on request it encodes with calibre's ebook-convert "
    "instead, used under the GNU General Public License version 3.\r\n"
    "\r\n"
    "The wizard's pictures were made for Quillory.";

const char* const AboutClosingSentence = "Thank you for publishing with Quillory.";

// The version is joined in at compile time by string-literal concatenation with the
// QUILLORY_VERSION macro.
std::string ProductTitle() { return "Quillory " QUILLORY_VERSION; }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>()) {
    ui->setupUi(this);
    // Only the title hint is requested, so the title bar asks for no close, minimize or maximize
    // button; the dialog's Close button ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(309, 210);
    // Sizes are set in pixels, so the fixed-size dialog keeps the same text layout whatever the
    // font's point scaling.
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    setFont(f);
    QFont title("Liberation Sans");
    title.setPixelSize(13);
    title.setBold(true);
    ui->lblTitle->setFont(title);
    ui->Image1->setPixmap(QPixmap(":/pictures/reader-icon.png"));
    // A text view gets mouse events through its viewport and key and focus events itself, so both
    // need the filter.
    ui->reAbout->installEventFilter(this);
    ui->reAbout->viewport()->installEventFilter(this);
    connect(ui->btnWebpage, &QPushButton::clicked, this, &TAboutBox::btnWebpageClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TAboutBox::btnCloseClick);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::SetTexts(const std::string& title, const std::string& tagline, const std::string& credits,
                         const std::string& address) {
    // The window title stays empty; the title is shown in lblTitle.
    setWindowTitle(QString());
    ui->lblTitle->setText(ToQString(title));
    // Each "\r\n\r\n" ends a paragraph and leaves one blank line, and the extra "\r\n" adds a
    // second blank line before the closing sentence.
    const std::string text = tagline + "\r\n\r\n" + credits + "\r\n\r\n" + "\r\n" + AboutClosingSentence;
    QString shown = ToQString(text);
    // The widget gets LF line breaks only.
    shown.replace("\r\n", "\n");
    ui->reAbout->setPlainText(shown);
    address_ = address;
}

// The address is the one kept by SetTexts, empty until it is called.
void TAboutBox::btnWebpageClick() { CurrentShell().OpenAddress(address_); }

void TAboutBox::btnCloseClick() { accept(); }

void TAboutBox::reAboutMouseDown() { ui->ebDummy->setFocus(); }

void TAboutBox::reAboutKeyDown() { ui->ebDummy->setFocus(); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->reAbout || watched == ui->reAbout->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press still goes on to the text after focus moves.
            reAboutMouseDown();
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn) {
            if (event->type() == QEvent::KeyPress) reAboutKeyDown();
            else ui->ebDummy->setFocus();
            // Key presses are consumed so no key reaches the text; a focus-in goes on after focus
            // has been sent to ebDummy.
            return event->type() == QEvent::KeyPress;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QPoint PlaceOverRect(const QRect& owner, const QSize& about, const QSize& screen) {
    // Centring: an owner at left 100 and 400 wide with the 309-pixel box gives 100 + 91/2 = 145.
    int left = owner.left() + (owner.width() - about.width()) / 2;
    if (left + about.width() > screen.width())
        left = screen.width() - about.width() - 20;
    else if (left < 0)
        left = 20;
    int top = owner.top() + (owner.height() - about.height()) / 2;
    if (top + about.height() > screen.height())
        top = screen.height() - about.height() - 20;
    else if (top < 0)
        top = 20;
    return {left, top};
}

void PlaceOverForm(const QWidget* owner, QWidget* about) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 screen is assumed.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    // Without an owner the box is centred on the screen.
    const QRect ownerRect = owner ? owner->frameGeometry() : QRect(QPoint(0, 0), screenSize);
    about->move(PlaceOverRect(ownerRect, about->frameGeometry().size(), screenSize));
}

void ShowAboutBox(QWidget* owner, const std::string& title, const std::string& tagline,
                  const std::string& credits, const std::string& address) {
    TAboutBox box(owner);
    // Placing before SetTexts works because the size is fixed in the constructor.
    PlaceOverForm(owner, &box);
    box.SetTexts(title, tagline, credits, address);
    box.exec();
}

}  // namespace quillory
