/*
 * Sets up the wizard window's object name, title and fixed, unresizable size.
 */
#include "app/TForm1.h"

namespace quillory {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle("Quillory");
    setFixedSize(495, 353);
}

}  // namespace quillory
