#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace quillory {

// Small event hooks that give any widget the events a form's controls have. Each hook
// is an event filter owned by the widget, so it lives as long as the widget does.

// Runs handler when the left mouse button is pressed and released over the widget, the
// way a label's click event does.
void ConnectClick(QWidget* widget, std::function<void()> handler);

// Runs handler for every key press that types a character (the event's text is not
// empty), before the widget takes it. The handler answers true to discard the key.
void ConnectKeyPress(QWidget* widget, std::function<bool(const QString& typed)> handler);

// Runs handler after every key release on the widget.
void ConnectKeyUp(QWidget* widget, std::function<void()> handler);

}  // namespace quillory
