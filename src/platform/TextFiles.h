#pragma once
// Text files of the book: the encoding of a file, reading a document into 8-bit text,
// writing UTF-8 files and waiting for a file to appear. Above text/Encodings.h (which
// converts strings) and platform/FileSystem.h (which moves bytes).
#include <functional>
#include <string>

#include "text/Encodings.h"

namespace quillory {

// Tells a file's encoding from its byte-order mark; Ansi when there is none or the file
// is missing or shorter than three bytes.
TextEncoding DetectFileEncoding(const std::string& path);
// The text after the UTF-8 mark, converted to 8-bit text; empty when the file is missing
// or has no mark.
std::string ReadUtf8File(const std::string& path);
// Writes the UTF-8 mark and the text (already UTF-8). A text that begins with an XML
// declaration gets the standard one instead. Writes nothing for a blank text or when
// the folder does not exist; throws PlatformError when the file cannot be written.
void WriteUtf8File(const std::string& path, const std::string& utf8Text);
// Returns once the file exists, polling every 100 ms and running the wait hook between.
void WaitForFile(const std::string& path);
// The same with a limit in milliseconds; answers whether the file appeared.
bool WaitForFile(const std::string& path, int timeoutMs);
// What WaitForFile runs between its sleeps (the window sets it to process pending
// events). Empty by default.
void SetWaitHook(std::function<void()> hook);
// A document's encoding for the Documents page: DetectFileEncoding's answer when the
// file has a byte-order mark; otherwise the first block is looked at: UTF-32 and UTF-16
// without a mark are told by the zero bytes of their ASCII letters, and a file with NULs
// or control bytes in more than one in 32 of its first bytes is Binary. Anything else is
// Ansi.
TextEncoding DetectDocumentEncoding(const std::string& path);
// Reads a source document into 8-bit text: with the UTF-8 mark or as valid UTF-8 it is
// decoded, otherwise it is read as Windows-1252. Lines end with CR LF, the last one too.
// A NUL byte is dropped (a stray one must not cut the text after it).
std::string ReadDocumentText(const std::string& path);

// The standard XML declaration (with its CR LF) that WriteUtf8File puts in front.
extern const char* const kXmlDeclaration;

}  // namespace quillory
