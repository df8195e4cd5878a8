#pragma once
// The book's state (src/book): the settings file.
#include <string>

#include "book/Globals.h"

namespace quillory {

// The settings file "Quillory.ini" beside the executable: eight name=value lines, 8-bit
// text, every line ended by CR LF, in the order of a case-insensitive sort.

// ProgramFolder + "Quillory.ini".
std::string SettingsFilePath(const Globals& globals);

// The eight lines the wizard writes for these globals, sorted, each ended by CR LF.
std::string SettingsText(const Globals& globals);

// Writes the settings file from the globals, replacing it. Throws PlatformError when
// the file cannot be written.
void SaveSettings(const Globals& globals);

// Start-up: writes the defaults when the file is missing or damaged (no
// "PersonalizeEbook" value), then reads every saved value into the globals. A file
// without "SaveEpubCopy" (written before the EPUB copy existed) is not damaged: the
// copy reads as unticked. The globals must hold their initial values with SourceFolder
// set to the documents folder. Throws PlatformError when the file cannot be written or
// read.
void LoadSettings(Globals& globals);

}  // namespace quillory
