#include "widgets/HotLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/HandCursor.h"
#include "widgets/EventHooks.h"

namespace quillory {

THotLabel::THotLabel(QWidget* parent) : QLabel(parent) {
    // The link font: the window's sans-serif at 8 points (11 pixels), underlined.
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    f.setUnderline(true);
    setFont(f);
    SetFontColor(colorLink_);
    if (text().isEmpty()) setText("Hot Label");
    setAlignment(Qt::AlignCenter);
    setCursor(HandCursor());
    setTransparent(true);
    // Moves without a button held count too: after a right or middle click the text
    // turns blue again with the first movement, as it does after a left click.
    setMouseTracking(true);
    // A link the keyboard reaches too: Tab stops on it, Space or Enter follows it. A
    // click does not take the focus, so Enter after a click still means Next.
    setFocusPolicy(Qt::TabFocus);
    ShowFocusFrame(this);
}

void THotLabel::setUnderlineLink(bool underline) {
    underlineLink_ = underline;
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void THotLabel::setTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

QColor THotLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void THotLabel::SetFontColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void THotLabel::paintEvent(QPaintEvent* event) {
    if (!transparent_) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }
    QLabel::paintEvent(event);
}

void THotLabel::mousePressEvent(QMouseEvent* event) {
    SetFontColor(colorALink_);
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QLabel::mousePressEvent(event);
}

void THotLabel::mouseMoveEvent(QMouseEvent* event) {
    if (FontColor() != colorLink_) SetFontColor(colorLink_);
    QLabel::mouseMoveEvent(event);
}

void THotLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) Click();
}

void THotLabel::keyPressEvent(QKeyEvent* event) {
    if (!IsActivationKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat()) Click();
    event->accept();
}

void THotLabel::Click() {
    SetFontColor(colorLink_);
    emit clicked();
}

}  // namespace quillory
