#include "package/PackageFile.h"

#include "frontmatter/CoverImages.h"
#include "frontmatter/ExLibrisPage.h"
#include "names/NameIndex.h"
#include "markup/XmlEscape.h"
#include "platform/FileSystem.h"
#include "platform/TextFiles.h"
#include "text/Encodings.h"
#include "text/StringList.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

constexpr const char* kDesktopCover = kDesktopCoverPicture.FileName;
constexpr const char* kPocketPCCover = kPocketPCCoverPicture.FileName;

// Media type of a manifest entry by its extension; empty for a file the package
// cannot carry.
const char* MediaType(const std::string& name) {
    const std::string ext = ExtractExtensionLower(name);
    if (ext == ".xhtml") return "text/x-oeb1-document";
    if (ext == ".css") return "text/css";
    if (ext == ".xml") return "text/xml";
    if (ext == ".gif") return "image/gif";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    return "";
}

}  // namespace

std::string PackageFileText(const PublicationRecord& info, const Globals& globals, bool createToc) {
    const auto content = [](const std::string& s) { return EscapeXmlContent(s); };
    const auto attr = [](const std::string& s) { return EscapeXmlAttribute(s); };
    const std::string fullName = content(info.AuthorFirstName + " " + info.AuthorLastName);
    const std::string fileAs = attr(info.AuthorLastName + ", " + info.AuthorFirstName);
    const bool desktopCover = FileExists(globals.WorkFolder + kDesktopCover);
    const bool pocketPCCover = FileExists(globals.WorkFolder + kPocketPCCover);

    StringList page;
    page.Add("<!DOCTYPE package PUBLIC \"+//ISBN 0-9673008-1-9//DTD OEB 1.0.1 Package//EN\" \"oeb101.dtd\">");
    page.Add("<package unique-identifier=\"duvoziZE\">");
    page.Add("  <metadata>");
    page.Add(std::string("    <dc-metadata xmlns:dc=\"") + kDublinCoreNamespace + "\" xmlns:oebpackage=\"" +
         kOebPackageNamespace + "\">");
    page.Add("      <dc:Contributor file-as=\"Quillory\" role=\"bkp\">Quillory</dc:Contributor>");
    page.Add("      <dc:Contributor file-as=\"" + fileAs + "\" role=\"aut\">" + fullName + "</dc:Contributor>");
    page.Add("      <dc:Creator file-as=\"" + fileAs + "\" role=\"aut\">" + fullName + "</dc:Creator>");
    page.Add("      <dc:Coverage>" + content(info.Coverage) + "</dc:Coverage>");
    page.Add("      <dc:Date event=\"publication\">" + content(info.PublicationDate) + "</dc:Date>");
    page.Add("      <dc:Description>" + content(info.Description) + "</dc:Description>");
    page.Add("      <dc:Format>text/html</dc:Format>");
    page.Add("      <dc:Type>Text." + content(info.DocType) + "</dc:Type>");
    page.Add("      <dc:Identifier id=\"duvoziZE\" scheme=\"" + attr(info.IdentifierScheme) + "\">" +
         content(info.IdentifierValue) + "</dc:Identifier>");
    page.Add("      <dc:Language>" + content(info.Language) + "</dc:Language>");
    page.Add("      <dc:Publisher>" + fullName + "</dc:Publisher>");
    for (const std::string& subject : info.Subjects) page.Add("      <dc:Subject>" + content(subject) + "</dc:Subject>");
    page.Add("      <dc:Rights>Copyright " + CurrentYearText() + ", " + fullName + ".</dc:Rights>");
    page.Add("      <dc:Title>" + content(info.Title) + "</dc:Title>");
    page.Add("    </dc-metadata>");
    page.Add("    <x-metadata>");
    page.Add("    </x-metadata>");
    page.Add("  </metadata>");

    page.Add("  <manifest>");
    if (createToc) page.Add("    <item id=\"Table of Contents\" href=\"toc.xhtml\" media-type=\"text/x-oeb1-document\" />");
    if (desktopCover)
        page.Add(std::string("    <item id=\"Cover Image Desktop\" href=\"") + kDesktopCover + "\" media-type=\"image/jpeg\" />");
    if (pocketPCCover)
        page.Add(std::string("    <item id=\"Cover Image Pocket PC\" href=\"") + kPocketPCCover +
             "\" media-type=\"image/jpeg\" />");
    if (AddsExLibrisPage(globals)) {
        page.Add("    <item id=\"Ex Libris\" href=\"Ex Libris.xhtml\" media-type=\"text/x-oeb1-document\" />");
        if (globals.ExLibrisImageShown)
            page.Add("    <item id=\"Ex Libris Image\" href=\"Ex Libris Image.jpg\" media-type=\"image/jpeg\" />");
    }
    const NameIndex ids(info.ItemIds, true);
    // An .xhtml page has its numbered identifier (found by the name as it is written first:
    // two pages may differ in letter case only); any other file (an .xml document too) is
    // named by its file name, in the manifest and in the spine alike.
    const auto itemId = [&](const std::string& file) {
        return ExtractExtensionLower(file) == ".xhtml" ? ids.Value(info.ItemIds, file) : file;
    };
    for (const std::string& file : info.ManifestFiles) {
        const char* type = MediaType(file);
        if (*type == '\0') continue;
        const std::string id = itemId(file);
        page.Add("    <item id=\"" + attr(id) + "\" href=\"" + attr(file) + "\" media-type=\"" + type + "\" />");
    }
    page.Add("  </manifest>");

    page.Add("  <spine>");
    if (AddsExLibrisPage(globals)) page.Add("    <itemref idref=\"Ex Libris\" />");
    if (createToc) page.Add("    <itemref idref=\"Table of Contents\" />");
    for (const std::string& document : info.SpineDocuments)
        page.Add("    <itemref idref=\"" + attr(itemId(document)) + "\" />");
    page.Add("  </spine>");

    page.Add("  <guide>");
    if (desktopCover)
        page.Add(std::string("    <reference type=\"other.ms-thumbimage-standard\" title=\"Cover Image Desktop\" href=\"") +
             kDesktopCover + "\" />");
    if (pocketPCCover)
        page.Add(std::string("    <reference type=\"other.ms-thumbimage\" title=\"Cover Image Pocket PC\" href=\"") +
             kPocketPCCover + "\" />");
    if (createToc) page.Add("    <reference type=\"toc\" title=\"Table of Contents\" href=\"toc.xhtml\" />");
    page.Add("  </guide>");
    page.Add("  <tours>");
    page.Add("  </tours>");
    page.Add("</package>");
    return page.Text();
}

void WritePackageFile(const PublicationRecord& info, const Globals& globals, bool createToc) {
    // Names and values carry their real characters: "&#322;" is written as the letter.
    WriteUtf8File(globals.WorkFolder + info.PackageFileName, ReferencesToUtf8(PackageFileText(info, globals, createToc)));
}

}  // namespace quillory
