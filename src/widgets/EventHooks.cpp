#include "widgets/EventHooks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

namespace quillory {

namespace {

class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> handler)
        : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                const bool click = pressed_ && widget->isEnabled() &&
                                   widget->rect().contains(e->position().toPoint());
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
        if (event->type() == QEvent::KeyRelease) handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

}  // namespace

void ConnectClick(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new ClickFilter(widget, std::move(handler)));
}

void ConnectKeyPress(QWidget* widget, std::function<bool(const QString&)> handler) {
    widget->installEventFilter(new KeyPressFilter(widget, std::move(handler)));
}

void ConnectKeyUp(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new KeyUpFilter(widget, std::move(handler)));
}

}  // namespace quillory
