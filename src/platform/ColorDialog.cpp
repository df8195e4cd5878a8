/*
 * Routes TColorDialog through a replaceable ColorChooser. The pointer installed by SetColorChooser
 * is used while it is non-null; otherwise a static chooser wrapping QColorDialog answers.
 */
#include "platform/ColorDialog.h"

#include <QColorDialog>

namespace quillory {

namespace {

class QtColorChooser : public ColorChooser {
public:
    std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) override {
        const QColor chosen = QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
        // getColor answers an invalid colour when the dialog is cancelled.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    }
};

QtColorChooser qtChooser;
// This pointer does not own the chooser, so an installed chooser must outlive its use here.
ColorChooser* current = nullptr;

}  // namespace

ColorChooser& CurrentColorChooser() { return current ? *current : qtChooser; }
void SetColorChooser(ColorChooser* chooser) { current = chooser; }

bool TColorDialog::Execute(QWidget* owner) {
    const std::optional<QColor> chosen = CurrentColorChooser().ChooseColor(owner, Color);
    if (!chosen) return false;
    // Only the 24-bit RGB colour counts, as on the swatches.
    Color = QColor(chosen->red(), chosen->green(), chosen->blue());
    return true;
}

}  // namespace quillory
