/*
 * Adds behaviour to widgets through Qt event filters instead of subclasses. ConnectClick,
 * ConnectKeyPress and ConnectKeyUp each make a filter object parented to the widget, so the widget
 * owns and deletes it, and install it on that widget. ConnectClick also gives focusable widgets a
 * FocusFrame so keyboard focus shows. Each call adds one more filter, so connecting twice runs
 * both handlers.
 */
#include "widgets/EventHooks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace quillory {

namespace {

// The frame drawn over a control while it has the keyboard focus; the mouse goes
// through it to the control.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget* control) : QWidget(control) {
        setObjectName("qt_focus_frame");
        // Clicks pass through to the control beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The frame never takes focus, so it cannot draw focus away from the control it marks.
        setFocusPolicy(Qt::NoFocus);
        hide();
        // The frame watches the events of its own parent control.
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                // It covers the whole control and is raised above the control's other children so
                // it is drawn on top.
                setGeometry(parentWidget()->rect());
                raise();
                show();
                break;
            case QEvent::FocusOut:
                hide();
                break;
            case QEvent::Resize:
                setGeometry(parentWidget()->rect());
                break;
            default:
                break;
        }
        // Nothing is consumed; the control still handles its focus and resize events.
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        // State and palette come from the control, so the style draws the focus rectangle as for
        // that control.
        option.initFrom(parentWidget());
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, parentWidget());
    }
};

class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> handler)
        : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ConnectClick installs this filter only on its own widget, so the cast holds.
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress) {
            // A click from the keyboard, as on a push button.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!IsActivationKey(*key)) return false;
            // Activation keys are consumed even when auto-repeated or when the widget is disabled,
            // but only a fresh press on an enabled widget calls the handler, so holding Space
            // clicks once.
            if (!key->isAutoRepeat() && widget->isEnabled()) handler_();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // The press itself still reaches the widget.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // A click needs a left press seen first, an enabled widget and a release inside
                // it; pressing and dragging out cancels.
                const bool click = pressed_ && widget->isEnabled() &&
                                   widget->rect().contains(e->position().toPoint());
                // Cleared on every left release, so a later release without a press never counts.
                pressed_ = false;
                if (click) handler_();
            }
        }
        return false;
    }

private:
    std::function<void()> handler_;
    bool pressed_ = false;
};

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget* widget, std::function<bool(const QString&)> handler)
        : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as arrows or Shift, never reach the handler; when it answers
        // true the key is consumed.
        return !typed.isEmpty() && handler_(typed);
    }

private:
    std::function<bool(const QString&)> handler_;
};

class KeyUpFilter : public QObject {
public:
    KeyUpFilter(QWidget* widget, std::function<void()> handler)
        : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Every key release calls the handler, whatever the key, and still goes on to the widget.
        if (event->type() == QEvent::KeyRelease) handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

}  // namespace

bool IsActivationKey(const QKeyEvent& key) {
    // The keypad flag is masked so keypad Enter counts; Shift+Space or Ctrl+Enter is refused.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           (key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

// The frame is parented to the widget, which owns and deletes it.
void ShowFocusFrame(QWidget* widget) { new FocusFrame(widget); }

void ConnectClick(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new ClickFilter(widget, std::move(handler)));
    // Only a widget that can take focus gets a frame.
    if (widget->focusPolicy() != Qt::NoFocus) ShowFocusFrame(widget);
}

void ConnectKeyPress(QWidget* widget, std::function<bool(const QString&)> handler) {
    widget->installEventFilter(new KeyPressFilter(widget, std::move(handler)));
}

void ConnectKeyUp(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new KeyUpFilter(widget, std::move(handler)));
}

}  // namespace quillory
