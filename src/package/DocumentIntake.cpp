/*
 * Decides which files may be a book's documents and checks that listed documents are present. A
 * name counts when it ends, in any letter case, with one of kDocumentEndings, or has no "." in its
 * last path step. The text and converted kinds are narrower tests on the same helper.
 * TakeDocuments screens chosen files in three passes, kind, then encoding, then duplicates, and
 * either of the first two can stop the intake. CheckListedDocuments gathers every missing name
 * into one message.
 */
#include "package/DocumentIntake.h"

#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"

namespace quillory {

std::string DocumentEndingsText() {
    std::string text;
    // Joins the endings with single spaces, with no space before the first.
    for (const char* ending : kDocumentEndings) text += (text.empty() ? "" : " ") + std::string(ending);
    return text;
}

std::string DocumentKindsText() { return DocumentEndingsText() + ", or plain text without an extension"; }

namespace {

// "GPL-3", "docs/COPYING": no "." in the name's last step.
bool HasNoExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // Trim rules out a blank last step: "docs/" has no "." but names no file.
    return !Trim(last).empty() && last.find('.') == std::string::npos;
}

}  // namespace

bool IsDocumentName(const std::string& name) {
    const std::string lower = LowerCase(name);
    // Matches the ending at the tail of the lower-cased name, so "Page.HTM" counts; the size test
    // keeps compare from starting before the name.
    for (const std::string ending : kDocumentEndings)
        if (lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return HasNoExtension(name);
}

bool IsTextDocumentName(const std::string& name) {
    // ".txt" or no extension at all; "README.md" is neither.
    return ExtractExtensionLower(name) == ".txt" || HasNoExtension(name);
}

bool IsConvertedDocumentName(const std::string& name) {
    const std::string ext = ExtractExtensionLower(name);
    return ext == ".htm" || ext == ".html" || IsTextDocumentName(name);
}

Verdict CheckDocumentKind(const std::string& path) {
    if (IsDocumentName(ExtractFileName(path))) return Verdict::Accept();
    return Verdict::Refuse("The document " + path + " is not a page (" + DocumentKindsText() + ").");
}

Verdict CheckListedDocuments(const StringList& listed, const std::string& sourceFolder) {
    // Looks on disk in the source folder; the overload below lets a caller test presence another
    // way, as the assembly does after copying.
    return CheckListedDocuments(listed, sourceFolder,
                                [&sourceFolder](const std::string& document) { return FileExists(sourceFolder + document); });
}

Verdict CheckListedDocuments(const StringList& listed, const std::string& sourceFolder,
                             const std::function<bool(const std::string&)>& present) {
    std::string missing;
    int count = 0;
    for (const std::string& document : listed) {
        if (present(document)) continue;
        // The first name goes in plain quotes, each later one after ", ", so two missing names
        // read "a", "b".
        missing += (count++ ? ", \"" : "\"") + document + "\"";
    }
    if (count == 0) return Verdict::Accept();
    // count picks singular or plural throughout: one gives "The document … was … Add it", two give
    // "The documents … were … Add them".
    return Verdict::Refuse(std::string(count == 1 ? "The document " : "The documents ") + missing +
                           (count == 1 ? " was" : " were") + " not found in the folder \"" + sourceFolder +
                           "\". Add " + (count == 1 ? "it" : "them") + " again from the folder where " +
                           (count == 1 ? "it lies" : "they lie") +
                           " now; all documents of an ebook come from one folder.");
}

DocumentIntake TakeDocuments(const StringList& listed, const std::vector<std::string>& chosenPaths) {
    DocumentIntake intake;
    std::string strangers;
    for (const std::string& path : chosenPaths)
        if (!IsDocumentName(ExtractFileName(path))) strangers += ExtractFileName(path) + "\r\n";
    // One file of the wrong kind refuses the whole choice; Added stays empty and no encoding is
    // read.
    if (!strangers.empty()) {
        intake.Kinds = Verdict::Refuse("Only pages (" + DocumentKindsText() +
                                       ") can be added as documents. These files are not pages:\r\n" + strangers);
        return intake;
    }
    std::string refused;
    for (const std::string& path : chosenPaths) {
        // Only ANSI and UTF-8 pass; any other file is listed with its encoding's description and
        // again refuses all.
        const TextEncoding code = DetectDocumentEncoding(path);
        if (code != TextEncoding::Ansi && code != TextEncoding::Utf8) refused += ExtractFileName(path) + " - " + DescribeEncoding(code) + "\r\n";
    }
    if (!refused.empty()) {
        intake.Encodings = Verdict::Refuse(
            "Only ANSI and UTF-8 encoded files can be processed by the Quillory. Please re-save the following "
            "files with either encoding.\r\n" + refused);
        return intake;
    }

    // Names already listed, compared exactly as written: "Page.htm" does not block "page.htm".
    std::unordered_set<std::string> names(listed.Lines().begin(), listed.Lines().end());
    for (const std::string& path : chosenPaths) {
        const std::string name = ExtractFileName(path);
        // A chosen "toc.xhtml" in any letter case is skipped; the assembly writes a page by that
        // name itself.
        if (LowerCase(name) == "toc.xhtml") continue;
        // insert also drops a name chosen twice in one go, so each name is added once, in the
        // order chosen.
        if (!names.insert(name).second) continue;
        intake.Added.Add(name);
    }
    return intake;
}

}  // namespace quillory
