/*
 * Builds the OEB package document from a PublicationRecord and the work folder's current contents.
 * PackageFileText first settles which extra items exist: the table of contents flag, cover
 * pictures present in the work folder, and the Ex Libris page and its picture. It then appends
 * metadata, manifest, spine and guide, in that order, to one StringList. ItemIds gives a file the
 * same identifier in the manifest and the spine, so every itemref points at an item.
 * WritePackageFile turns character references into real UTF-8 characters and saves the text in the
 * work folder.
 */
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
    // The extension is compared in lower case, so "MAP.JPG" is image/jpeg. Names ending .htm,
    // .html or .txt get an empty type, and AddManifest leaves them out of the manifest.
    const std::string ext = ExtractExtensionLower(name);
    if (ext == ".xhtml") return "text/x-oeb1-document";
    if (ext == ".css") return "text/css";
    if (ext == ".xml") return "text/xml";
    if (ext == ".gif") return "image/gif";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    return "";
}

// The pages and pictures the package lists besides the record's files.
struct FrontMatter {
    // Each flag adds a fixed manifest item. Toc and ExLibrisPage also add spine entries ahead of
    // the record's documents. The two cover flags and Toc also add guide references.
    bool Toc = false;            // the generated "toc.xhtml"
    bool DesktopCover = false;   // the cover pictures lie in the work folder
    bool PocketPCCover = false;
    bool ExLibrisPage = false;   // "Ex Libris.xhtml"
    bool ExLibrisImage = false;  // and the picture it shows
};

// The identifier of a file in the manifest and the spine: an .xhtml page has its
// numbered identifier (found by the name as it is written first: two pages may differ in
// letter case only); any other file (an .xml document too) is named by its file name.
class ItemIds {
public:
    // info_ keeps a reference to the record, so the record must outlive this object. In
    // PackageFileText both live within the same call.
    explicit ItemIds(const PublicationRecord& info) : info_(info), ids_(info.ItemIds, true) {}
    std::string Of(const std::string& file) const {
        // Only a lower-case ".xhtml" extension goes through the index. "notes.xml" or an image is
        // its own identifier, matching what AddManifest writes as href.
        return ExtractExtensionLower(file) == ".xhtml" ? ids_.Value(info_.ItemIds, file) : file;
    }

private:
    const PublicationRecord& info_;
    NameIndex ids_;
};

std::string Content(const std::string& s) { return EscapeXmlContent(s); }
std::string Attr(const std::string& s) { return EscapeXmlAttribute(s); }

void AddMetadata(StringList& page, const PublicationRecord& info) {
    // With first name "Ada" and last name "Lovelace", fullName is "Ada Lovelace" and fileAs is
    // "Lovelace, Ada". fullName is escaped once here and then reused in Creator, Publisher and
    // Rights.
    const std::string fullName = Content(info.AuthorFirstName + " " + info.AuthorLastName);
    const std::string fileAs = Attr(info.AuthorLastName + ", " + info.AuthorFirstName);
    page.Add("  <metadata>");
    page.Add(std::string("    <dc-metadata xmlns:dc=\"") + kDublinCoreNamespace + "\" xmlns:oebpackage=\"" +
         kOebPackageNamespace + "\">");
    page.Add("      <dc:Contributor file-as=\"Quillory\" role=\"bkp\">Quillory</dc:Contributor>");
    page.Add("      <dc:Contributor file-as=\"" + fileAs + "\" role=\"aut\">" + fullName + "</dc:Contributor>");
    page.Add("      <dc:Creator file-as=\"" + fileAs + "\" role=\"aut\">" + fullName + "</dc:Creator>");
    page.Add("      <dc:Coverage>" + Content(info.Coverage) + "</dc:Coverage>");
    page.Add("      <dc:Date event=\"publication\">" + Content(info.PublicationDate) + "</dc:Date>");
    page.Add("      <dc:Description>" + Content(info.Description) + "</dc:Description>");
    page.Add("      <dc:Format>text/html</dc:Format>");
    page.Add("      <dc:Type>Text." + Content(info.DocType) + "</dc:Type>");
    // This id must equal the unique-identifier attribute written on the package element in
    // PackageFileText, or the package names no identifier.
    page.Add("      <dc:Identifier id=\"duvoziZE\" scheme=\"" + Attr(info.IdentifierScheme) + "\">" +
         Content(info.IdentifierValue) + "</dc:Identifier>");
    page.Add("      <dc:Language>" + Content(info.Language) + "</dc:Language>");
    page.Add("      <dc:Publisher>" + fullName + "</dc:Publisher>");
    for (const std::string& subject : info.Subjects) page.Add("      <dc:Subject>" + Content(subject) + "</dc:Subject>");
    // The year comes from the clock when the text is built, not from info.PublicationDate.
    page.Add("      <dc:Rights>Copyright " + CurrentYearText() + ", " + fullName + ".</dc:Rights>");
    page.Add("      <dc:Title>" + Content(info.Title) + "</dc:Title>");
    page.Add("    </dc-metadata>");
    page.Add("    <x-metadata>");
    page.Add("    </x-metadata>");
    page.Add("  </metadata>");
}

void AddManifest(StringList& page, const PublicationRecord& info, const FrontMatter& front, const ItemIds& ids) {
    page.Add("  <manifest>");
    if (front.Toc) page.Add("    <item id=\"Table of Contents\" href=\"toc.xhtml\" media-type=\"text/x-oeb1-document\" />");
    if (front.DesktopCover)
        page.Add(std::string("    <item id=\"Cover Image Desktop\" href=\"") + kDesktopCover + "\" media-type=\"image/jpeg\" />");
    if (front.PocketPCCover)
        page.Add(std::string("    <item id=\"Cover Image Pocket PC\" href=\"") + kPocketPCCover +
             "\" media-type=\"image/jpeg\" />");
    if (front.ExLibrisPage) {
        page.Add("    <item id=\"Ex Libris\" href=\"Ex Libris.xhtml\" media-type=\"text/x-oeb1-document\" />");
        if (front.ExLibrisImage)
            page.Add("    <item id=\"Ex Libris Image\" href=\"Ex Libris Image.jpg\" media-type=\"image/jpeg\" />");
    }
    for (const std::string& file : info.ManifestFiles) {
        const char* type = MediaType(file);
        // Files with no media type are skipped. A spine entry naming such a file would point at no
        // manifest item.
        if (*type == '\0') continue;
        page.Add("    <item id=\"" + Attr(ids.Of(file)) + "\" href=\"" + Attr(file) + "\" media-type=\"" + type + "\" />");
    }
    page.Add("  </manifest>");
}

void AddSpine(StringList& page, const PublicationRecord& info, const FrontMatter& front, const ItemIds& ids) {
    page.Add("  <spine>");
    // This is the reading order: the Ex Libris page, then the generated contents, then the
    // record's documents in their listed order.
    if (front.ExLibrisPage) page.Add("    <itemref idref=\"Ex Libris\" />");
    if (front.Toc) page.Add("    <itemref idref=\"Table of Contents\" />");
    for (const std::string& document : info.SpineDocuments)
        page.Add("    <itemref idref=\"" + Attr(ids.Of(document)) + "\" />");
    page.Add("  </spine>");
}

void AddGuide(StringList& page, const FrontMatter& front) {
    page.Add("  <guide>");
    if (front.DesktopCover)
        page.Add(std::string("    <reference type=\"other.ms-thumbimage-standard\" title=\"Cover Image Desktop\" href=\"") +
             kDesktopCover + "\" />");
    if (front.PocketPCCover)
        page.Add(std::string("    <reference type=\"other.ms-thumbimage\" title=\"Cover Image Pocket PC\" href=\"") +
             kPocketPCCover + "\" />");
    if (front.Toc) page.Add("    <reference type=\"toc\" title=\"Table of Contents\" href=\"toc.xhtml\" />");
    page.Add("  </guide>");
}

}  // namespace

std::string PackageFileText(const PublicationRecord& info, const Globals& globals, bool createToc) {
    FrontMatter front;
    front.Toc = createToc;
    // Both cover flags test the work folder when this is called. Cover pictures written there
    // later are missing from the manifest and the guide.
    front.DesktopCover = FileExists(globals.WorkFolder + kDesktopCover);
    front.PocketPCCover = FileExists(globals.WorkFolder + kPocketPCCover);
    front.ExLibrisPage = AddsExLibrisPage(globals);
    // The Ex Libris picture is listed only alongside its page, matching the nesting in
    // AddManifest.
    front.ExLibrisImage = front.ExLibrisPage && globals.ExLibrisImageShown;
    const ItemIds ids(info);

    StringList page;
    page.Add("<!DOCTYPE package PUBLIC \"+//ISBN 0-9673008-1-9//DTD OEB 1.0.1 Package//EN\" \"oeb101.dtd\">");
    page.Add("<package unique-identifier=\"duvoziZE\">");
    AddMetadata(page, info);
    AddManifest(page, info, front, ids);
    AddSpine(page, info, front, ids);
    AddGuide(page, front);
    page.Add("  <tours>");
    page.Add("  </tours>");
    page.Add("</package>");
    return page.Text();
}

// The package name comes from the record, so a second call overwrites the same file in the work
// folder.
void WritePackageFile(const PublicationRecord& info, const Globals& globals, bool createToc) {
    // Names and values carry their real characters: "&#322;" is written as the letter.
    WriteUtf8File(globals.WorkFolder + info.PackageFileName, ReferencesToUtf8(PackageFileText(info, globals, createToc)));
}

}  // namespace quillory
