#pragma once
#include <QString>
#include <string>

namespace quillory {

// The bridge between the wizard's 8-bit texts and Qt's strings. Bytes 0x00-0xFF are the
// characters U+0000-U+00FF; a character beyond U+00FF is held in 8-bit text as "&#N;".

// 8-bit text to a Qt string. A reference "&#N;" with N above 255 (as FromQString makes
// them) is shown as its character; everything else stays as it is.
QString ToQString(const std::string& text);
// Qt string to 8-bit text: characters up to U+00FF become one byte each, every other
// character (a surrogate pair counts as one) becomes "&#N;".
std::string FromQString(const QString& text);
// ToQString for showing a text: every CR LF (and lone CR) becomes one line feed.
QString ToDisplayText(const std::string& text);

}  // namespace quillory
