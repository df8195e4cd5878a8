#pragma once
#include <functional>

class QWidget;

namespace quillory {

// Runs handler when the left mouse button is pressed and released over widget, the way
// a label's click event does. The filter lives as long as the widget.
void ConnectClick(QWidget* widget, std::function<void()> handler);

}  // namespace quillory
