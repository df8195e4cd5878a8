/*
 * Converts between 8-bit texts and QString. ToQString turns each byte into U+0000-U+00FF and
 * decodes only references above U+00FF, the kind FromQString writes. ToDisplayText adds line-break
 * cleanup for showing a text.
 */
#include "platform/QtText.h"

namespace quillory {

QString ToQString(const std::string& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A reference needs at least four bytes from i ("&#1;"). The digits are read at most eight
        // at a time (j < i + 10), which keeps code far from overflow.
        if (c == '&' && i + 3 < n && text[i + 1] == '#') {
            std::size_t j = i + 2;
            char32_t code = 0;
            while (j < n && j < i + 10 && text[j] >= '0' && text[j] <= '9') {
                code = code * 10 + static_cast<char32_t>(text[j] - '0');
                ++j;
            }
            // The reference is taken only when digits were read, ";" closes them, and the value is
            // a character 8-bit text cannot hold. "&#322;" becomes "ł", while "&#65;" or
            // "&#55296;" stay as their bytes.
            if (j > i + 2 && j < n && text[j] == ';' && code > 0xFF && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF)) {
                out += QString::fromUcs4(&code, 1);
                i = j + 1;
                continue;
            }
        }
        // Every other byte becomes the character with the same number.
        out += QChar(static_cast<char16_t>(c));
        ++i;
    }
    return out;
}

std::string FromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A surrogate pair is joined into one code point, so "&#N;" carries the whole character
        // and not two halves.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (code <= 0xFF)
            out += static_cast<char>(static_cast<unsigned char>(code));
        else
            out += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
    }
    return out;
}

QString ToDisplayText(const std::string& text) {
    QString out = ToQString(text);
    // CR LF is replaced first: replacing lone CR first would turn each CR LF into two line feeds.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

}  // namespace quillory
