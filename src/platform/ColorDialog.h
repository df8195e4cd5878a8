#pragma once
#include <QColor>
#include <optional>

class QWidget;

namespace quillory {

// The platform's colour dialog. Answers the colour the user confirmed, or nothing when
// the dialog was cancelled.
class ColorChooser {
public:
    virtual ~ColorChooser() = default;
    virtual std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) = 0;
};

// The chooser in use: Qt's colour dialog unless a test installed another that answers.
// Passing nullptr restores Qt's.
ColorChooser& CurrentColorChooser();
void SetColorChooser(ColorChooser* chooser);

// A colour dialog that remembers: it opens with the colour last confirmed in it (black
// before the first), and Color holds the confirmed colour after Execute answers true.
class TColorDialog {
public:
    QColor Color{0, 0, 0};
    // Shows the dialog over owner. True when a colour was confirmed; a cancel leaves
    // Color as it was.
    bool Execute(QWidget* owner);
};

}  // namespace quillory
