#pragma once
#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

namespace quillory {

// Small event hooks that give any widget the events a form's controls have. Each hook
// is an event filter owned by the widget, so it lives as long as the widget does.

// Runs handler when the left mouse button is pressed and released over the widget, the
// way a label's click event does, and, when the widget takes the keyboard focus, when
// Space or Enter is pressed on it (its focus frame shows while it has the focus; the
// widget's focus policy is set before).
void ConnectClick(QWidget* widget, std::function<void()> handler);

// Space or Enter without modifiers: the keys that click a focused link.
bool IsActivationKey(const QKeyEvent& key);

// Draws the style's focus frame over the widget while it has the keyboard focus (a
// label that works as a link shows no focus of its own).
void ShowFocusFrame(QWidget* widget);

// Runs handler for every key press that types a character (the event's text is not
// empty), before the widget takes it. The handler answers true to discard the key.
void ConnectKeyPress(QWidget* widget, std::function<bool(const QString& typed)> handler);

// Runs handler after every key release on the widget.
void ConnectKeyUp(QWidget* widget, std::function<void()> handler);

}  // namespace quillory
