#pragma once
#include <QCursor>

namespace quillory {

// The hand pointer shown over links, clickable pictures and colour swatches.
QCursor HandCursor();

}  // namespace quillory
