#include "text/Encodings.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "text/TextUtils.h"

namespace quillory {

const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

namespace {

std::function<void()>& WaitHook() {
    static std::function<void()> hook;
    return hook;
}

// Reads at most n bytes from the start of the file; empty when it cannot be opened.
std::string ReadHead(const std::string& path, std::size_t n) {
    std::ifstream in(ToNativePath(path), std::ios::binary);
    if (!in) return {};
    std::string buf(n, '\0');
    in.read(buf.data(), static_cast<std::streamsize>(n));
    buf.resize(static_cast<std::size_t>(in.gcount()));
    return buf;
}

void AppendReference(std::string& out, unsigned long cp) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "&#%lu;", cp);
    out += buf;
}

// Decodes one UTF-8 sequence at i. Answers its length and sets cp; answers 0 for a
// malformed or truncated sequence (then bad is the number of bytes it spans).
std::size_t DecodeUtf8(const std::string& s, std::size_t i, unsigned long& cp, std::size_t& bad) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    std::size_t len;
    unsigned long min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        bad = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k < len; ++k) {
        if (i + k >= s.size() || (at(i + k) & 0xC0) != 0x80) {
            bad = k;
            return 0;
        }
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        bad = len;
        return 0;
    }
    return len;
}

// The characters Windows-1252 puts at 0x80-0x9F; 0 marks the five undefined bytes.
constexpr unsigned short kCp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string DetectFileEncoding(const std::string& path) {
    if (!FileExists(path)) return "ANSI";
    const std::string h = ReadHead(path, 4);
    if (h.size() < 3) return "ANSI";
    const auto b = [&](std::size_t k) { return k < h.size() ? static_cast<int>(static_cast<unsigned char>(h[k])) : -1; };
    // A three-byte file has no fourth byte: the UTF-32 tests cannot match it.
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF) return "UTF32BE";
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0x00 && b(3) == 0x00) return "UTF32LE";
    if (b(0) == 0xFE && b(1) == 0xFF) return "UTF16BE";
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) != 0x00) return "UTF16LE";
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return "UTF8";
    return "ANSI";
}

std::string DescribeEncoding(const std::string& code) {
    if (code == "UTF8") return "UTF-8 encoding";
    if (code == "UTF16LE") return "UTF-16 Little Endian encoding";
    if (code == "UTF16BE") return "UTF-16 Big Endian encoding";
    if (code == "UTF32LE") return "UTF-32 Little Endian encoding";
    if (code == "UTF32BE") return "UTF-32 Big Endian encoding";
    if (code == "BINARY") return "not a text file";
    return "ANSI";
}

std::string DetectDocumentEncoding(const std::string& path) {
    const std::string marked = DetectFileEncoding(path);
    if (marked != "ANSI") return marked;
    const std::string h = ReadHead(path, 4096);
    if (h.empty()) return "ANSI";
    const auto zero = [&](std::size_t k) { return h[k] == '\0'; };
    // Text without a mark in UTF-32 or UTF-16: the high bytes of its ASCII letters are
    // zeros in fixed places. Most of the places must be zeros, and the others not.
    std::size_t units = h.size() / 4, z32le = 0, z32be = 0;
    for (std::size_t k = 0; k < units; ++k) {
        const std::size_t b = 4 * k;
        if (zero(b + 2) && zero(b + 3) && !zero(b)) ++z32le;
        if (zero(b) && zero(b + 1) && !zero(b + 3)) ++z32be;
    }
    if (units > 0 && 2 * z32le > units) return "UTF32LE";
    if (units > 0 && 2 * z32be > units) return "UTF32BE";
    std::size_t pairs = h.size() / 2, z16le = 0, z16be = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        if (zero(2 * k + 1) && !zero(2 * k)) ++z16le;
        if (zero(2 * k) && !zero(2 * k + 1)) ++z16be;
    }
    if (pairs > 0 && 2 * z16le > pairs) return "UTF16LE";
    if (pairs > 0 && 2 * z16be > pairs) return "UTF16BE";
    // Text holds no control bytes but tab, line ends, form feed, escape and the old end
    // mark (0x1A); a stray NUL or two is damage, not a sign of a program or a picture.
    std::size_t controls = 0;
    for (const char c : h) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A && b != 0x1B) ++controls;
    }
    return controls * 32 > h.size() ? "BINARY" : "ANSI";
}

std::string ReadUtf8File(const std::string& path) {
    if (!FileExists(path)) return {};
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 3 || bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return {};
    return Utf8ToAnsi(bytes.substr(3));
}

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 + (b >> 6));
            out += static_cast<char>(0x80 + (b & 0x3F));
        }
    }
    return out;
}

bool IsXmlCharacter(unsigned long cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool NumericReferenceAt(const std::string& text, std::size_t amp, unsigned long& value, std::size_t& length) {
    if (amp + 3 >= text.size() || text[amp] != '&' || text[amp + 1] != '#') return false;
    const bool hex = text[amp + 2] == 'x' || text[amp + 2] == 'X';
    std::size_t i = amp + (hex ? 3 : 2);
    const std::size_t first = i;
    unsigned long long v = 0;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        else
            return false;
        v = v * (hex ? 16 : 10) + digit;
        if (v > 0xFFFFFFFFull) return false;
    }
    if (i == first || i >= text.size()) return false;
    value = static_cast<unsigned long>(v);
    length = i + 1 - amp;
    return true;
}

std::string ReferencesToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        unsigned long cp = 0;
        std::size_t length = 0;
        if (b == '&' && NumericReferenceAt(text, i, cp, length) && cp > 0xFF) {
            if (!IsXmlCharacter(cp)) cp = 0xFFFD;
            if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            }
            out += static_cast<char>(0x80 | (cp & 0x3F));
            i += length - 1;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 + (b >> 6));
            out += static_cast<char>(0x80 + (b & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        unsigned long cp = 0;
        std::size_t bad = 0;
        const std::size_t len = DecodeUtf8(utf8, i, cp, bad);
        if (len == 0) {
            AppendReference(out, 0xFFFD);
            i += bad;
        } else {
            if (cp <= 0xFF)
                out += static_cast<char>(cp);
            else
                AppendReference(out, cp);
            i += len;
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        unsigned long cp = 0;
        std::size_t bad = 0;
        const std::size_t len = DecodeUtf8(bytes, i, cp, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string Windows1252ToAnsi(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F) {
            const unsigned short cp = kCp1252[b - 0x80];
            AppendReference(out, cp ? cp : 0xFFFD);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ReadDocumentText(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    std::string text;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = Utf8ToAnsi(bytes.substr(3));
    else if (IsValidUtf8(bytes))
        text = Utf8ToAnsi(bytes);
    else
        text = Windows1252ToAnsi(bytes);
    // Every line ends with CR LF, the last one too; lone CRs and LFs become CR LF.
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\0') continue;
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
    return out;
}

void WriteUtf8File(const std::string& path, const std::string& utf8Text) {
    if (Trim(utf8Text).empty()) return;
    const std::string folder = ExtractFilePath(path);
    if (folder.empty() || !DirectoryExists(folder)) return;
    // Only a declaration at the very start (after blanks and line breaks) is replaced;
    // a "<?xml version" further in is content and stays.
    std::size_t lead = 0;
    while (lead < utf8Text.size() && static_cast<unsigned char>(utf8Text[lead]) <= 32) ++lead;
    std::string_view body(utf8Text);
    std::string_view declaration;
    if (utf8Text.size() - lead >= 13 && FindText("<?xml version", utf8Text.substr(lead, 13), 1, 0) == 1) {
        const std::size_t gt = utf8Text.find('>', lead);
        declaration = kXmlDeclaration;
        body = gt == std::string::npos ? std::string_view() : body.substr(gt + 1);
    }
    WriteFileParts(path, {std::string_view("\xEF\xBB\xBF"), declaration, body});
}

void SetWaitHook(std::function<void()> hook) { WaitHook() = std::move(hook); }

bool WaitForFile(const std::string& path, int timeoutMs) {
    int waited = 0;
    while (!PathExists(path)) {
        if (timeoutMs >= 0 && waited >= timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waited += 100;
        if (WaitHook()) WaitHook()();
    }
    return true;
}

void WaitForFile(const std::string& path) { WaitForFile(path, -1); }

}  // namespace quillory
