#pragma once
#include <string>

namespace quillory {

// The user's Documents folder of this desktop (ending with "/"); the home folder when
// the desktop names none or it does not exist or its name cannot be held in 8 bits.
std::string DocumentsFolder();

}  // namespace quillory
