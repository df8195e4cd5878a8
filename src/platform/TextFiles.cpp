#include "platform/TextFiles.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "platform/PlatformError.h"
#include "text/Encodings.h"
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

}  // namespace

TextEncoding DetectFileEncoding(const std::string& path) {
    if (!FileExists(path)) return TextEncoding::Ansi;
    const std::string h = ReadHead(path, 4);
    if (h.size() < 3) return TextEncoding::Ansi;
    const auto b = [&](std::size_t k) { return k < h.size() ? static_cast<int>(static_cast<unsigned char>(h[k])) : -1; };
    // A three-byte file has no fourth byte: the UTF-32 tests cannot match it.
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF) return TextEncoding::Utf32BE;
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0x00 && b(3) == 0x00) return TextEncoding::Utf32LE;
    if (b(0) == 0xFE && b(1) == 0xFF) return TextEncoding::Utf16BE;
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) != 0x00) return TextEncoding::Utf16LE;
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return TextEncoding::Utf8;
    return TextEncoding::Ansi;
}

TextEncoding DetectDocumentEncoding(const std::string& path) {
    const TextEncoding marked = DetectFileEncoding(path);
    if (marked != TextEncoding::Ansi) return marked;
    const std::string h = ReadHead(path, 4096);
    if (h.empty()) return TextEncoding::Ansi;
    const auto zero = [&](std::size_t k) { return h[k] == '\0'; };
    // Text without a mark in UTF-32 or UTF-16: the high bytes of its ASCII letters are
    // zeros in fixed places. Most of the places must be zeros, and the others not.
    std::size_t units = h.size() / 4, z32le = 0, z32be = 0;
    for (std::size_t k = 0; k < units; ++k) {
        const std::size_t b = 4 * k;
        if (zero(b + 2) && zero(b + 3) && !zero(b)) ++z32le;
        if (zero(b) && zero(b + 1) && !zero(b + 3)) ++z32be;
    }
    if (units > 0 && 2 * z32le > units) return TextEncoding::Utf32LE;
    if (units > 0 && 2 * z32be > units) return TextEncoding::Utf32BE;
    std::size_t pairs = h.size() / 2, z16le = 0, z16be = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        if (zero(2 * k + 1) && !zero(2 * k)) ++z16le;
        if (zero(2 * k) && !zero(2 * k + 1)) ++z16be;
    }
    if (pairs > 0 && 2 * z16le > pairs) return TextEncoding::Utf16LE;
    if (pairs > 0 && 2 * z16be > pairs) return TextEncoding::Utf16BE;
    // Text holds no control bytes but tab, line ends, form feed, escape and the old end
    // mark (0x1A); a stray NUL or two is damage, not a sign of a program or a picture.
    std::size_t controls = 0;
    for (const char c : h) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A && b != 0x1B) ++controls;
    }
    return controls * 32 > h.size() ? TextEncoding::Binary : TextEncoding::Ansi;
}

std::string ReadUtf8File(const std::string& path) {
    if (!FileExists(path)) return {};
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 3 || bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return {};
    return Utf8ToAnsi(bytes.substr(3));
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
    if (utf8Text.size() - lead >= 13 && FindText("<?xml version", utf8Text.substr(lead, 13), 1, Match::IgnoringCase) == 1) {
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
        StopIfRequested();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waited += 100;
        if (WaitHook()) WaitHook()();
    }
    return true;
}

void WaitForFile(const std::string& path) { WaitForFile(path, -1); }

}  // namespace quillory
