/*
 * Reads a book's package with libxml2 and walks its whole element tree for item entries: image
 * types add a picture, page types add a document, and each page is parsed as HTML so that the
 * words of its body (or of the whole page when it has no body) are added. Packages are parsed in
 * recover mode without network access or messages.
 */
#include "publish/BookCounts.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "markup/XmlTree.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "text/Encodings.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

using namespace xmltree;

// Lets unique_ptr release a libxml2 document with xmlFreeDoc, so every return path frees the
// parsed tree.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc ReadXml(const std::string& path) {
    return Doc(xmlReadFile(ToNativePath(path).c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_RECOVER));
}

// Depth-first in document order across node and its following siblings; the first element whose
// lowercased local name matches wins, wherever it lies.
const xmlNode* FindElement(const xmlNode* node, const std::string& lowerName) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (LowerLocalName(node) == lowerName) return node;
        if (const xmlNode* below = FindElement(node->children, lowerName)) return below;
    }
    return nullptr;
}

void CountItems(const xmlNode* node, const std::string& folder, BookCounts& counts) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (LowerLocalName(node) == "item") {
            // Both attribute strings are libxml2 allocations, released once copied into
            // std::string.
            xmlChar* typeText = xmlGetProp(node, X("media-type"));
            xmlChar* hrefText = xmlGetProp(node, X("href"));
            const std::string type = Lower(Str(typeText)), href = Str(hrefText);
            xmlFree(typeText);
            xmlFree(hrefText);
            // rfind at position 0 is a prefix test: "image/png" counts, "x-image/png" does not.
            if (type.rfind("image/", 0) == 0) {
                ++counts.Pictures;
            } else if (type == "text/x-oeb1-document" || type == "application/xhtml+xml" || type == "text/html") {
                ++counts.Documents;
                // Read as HTML: a page that is not well-formed XML still gives all its words.
                const Doc page(htmlReadFile(ToNativePath(folder + Utf8ToAnsi(href)).c_str(), "UTF-8",
                                            HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
                if (page) {
                    const xmlNode* root = xmlDocGetRootElement(page.get());
                    const xmlNode* body = FindElement(root, "body");
                    if (body || root) counts.Words += CountWords(AllText(body ? body : root));
                }
            }
        }
        // Children are always searched too, so items are counted at any depth of the package.
        CountItems(node->children, folder, counts);
    }
}

}  // namespace

long long CountWords(const std::string& utf8) {
    long long words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // C2 A0 is the UTF-8 no-break space; both bytes are consumed as one blank.
        if (c == '\xC2' && i + 1 < utf8.size() && utf8[i + 1] == '\xA0') {
            blank = true;
            ++i;
        }
        // Counts word starts: in "a  b" only the steps from blank to non-blank at 'a' and at 'b'
        // add, giving 2.
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return words;
}

std::string ReadPackageAuthor(const std::string& packagePath) {
    const Doc package = ReadXml(packagePath);
    if (!package) return {};
    const xmlNode* creator = FindElement(xmlDocGetRootElement(package.get()), "creator");
    return creator ? OwnTextTrimmed(creator) : std::string();
}

BookCounts CountBook(const std::string& packagePath) {
    const Doc package = ReadXml(packagePath);
    if (!package) throw PlatformError("The package " + packagePath + " could not be read to count the book.");
    BookCounts counts;
    CountItems(xmlDocGetRootElement(package.get()), ExtractFilePath(packagePath), counts);
    return counts;
}

}  // namespace quillory
