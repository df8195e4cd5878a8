#include "package/DocumentIntake.h"

#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"

namespace quillory {

std::string DocumentEndingsText() {
    std::string text;
    for (const char* ending : kDocumentEndings) text += (text.empty() ? "" : " ") + std::string(ending);
    return text;
}

bool IsDocumentName(const std::string& name) {
    const std::string lower = LowerCase(name);
    for (const std::string ending : kDocumentEndings)
        if (lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

Verdict CheckListedDocuments(const StringList& listed, const std::string& sourceFolder) {
    return CheckListedDocuments(listed, sourceFolder,
                                [&sourceFolder](const std::string& document) { return FileExists(sourceFolder + document); });
}

Verdict CheckListedDocuments(const StringList& listed, const std::string& sourceFolder,
                             const std::function<bool(const std::string&)>& present) {
    std::string missing;
    int count = 0;
    for (const std::string& document : listed) {
        if (present(document)) continue;
        missing += (count++ ? ", \"" : "\"") + document + "\"";
    }
    if (count == 0) return Verdict::Accept();
    return Verdict::Refuse(std::string(count == 1 ? "The document " : "The documents ") + missing +
                           (count == 1 ? " was" : " were") + " not found in the folder \"" + sourceFolder +
                           "\". Add " + (count == 1 ? "it" : "them") + " again from the folder where " +
                           (count == 1 ? "it lies" : "they lie") +
                           " now; all documents of an ebook come from one folder.");
}

DocumentIntake TakeDocuments(const StringList& listed, const std::vector<std::string>& chosenPaths) {
    DocumentIntake intake;
    std::string refused;
    for (const std::string& path : chosenPaths) {
        const std::string code = DetectDocumentEncoding(path);
        if (code != "ANSI" && code != "UTF8") refused += ExtractFileName(path) + " - " + DescribeEncoding(code) + "\r\n";
    }
    if (!refused.empty()) {
        intake.Encodings = Verdict::Refuse(
            "Only ANSI and UTF-8 encoded files can be processed by the Quillory. Please re-save the following "
            "files with either encoding.\r\n" + refused);
        return intake;
    }

    std::unordered_set<std::string> names(listed.Lines().begin(), listed.Lines().end());
    for (const std::string& path : chosenPaths) {
        const std::string name = ExtractFileName(path);
        if (LowerCase(name) == "toc.xhtml") continue;
        if (!names.insert(name).second) continue;
        intake.Added.Add(name);
    }
    return intake;
}

}  // namespace quillory
