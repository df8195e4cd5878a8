/*
 * Gives Qt's standard pointing-hand cursor for the hand pointer.
 */
#include "platform/HandCursor.h"

namespace quillory {

QCursor HandCursor() { return QCursor(Qt::PointingHandCursor); }

}  // namespace quillory
