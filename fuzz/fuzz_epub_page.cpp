// The EPUB copy's page repair on any bytes: a style sheet, a line "%%", then a page of the
// package (read as XML, or as HTML when it is not well-formed). The book holds the page
// as "My Page.htm", a picture "pictures/cover.jpg", the style sheet "book.css" and a page
// "notes.xhtml" with two anchors, each under its EPUB name. The page is written again as
// XHTML (RepairedPage), its contents links and title are read (PageLinks, PageTitle), and
// the style sheet's addresses renamed (RenameStyleAddresses).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "epub/PageRepair.h"
#include "platform/PlatformError.h"

namespace {

const char kPage[] = "My Page.htm";
const char kPageEpub[] = "My_Page.htm.xhtml";
const char kFallbackTitle[] = "Fallback title";

std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsXmlName(const std::string& s) {
    return !s.empty() && xmlValidateName(reinterpret_cast<const xmlChar*>(s.c_str()), 0) == 0;
}

// "http:", "mailto:"...: an address outside the book, which stays as it was.
bool HasScheme(const std::string& value) {
    if (value.empty() || !std::isalpha(static_cast<unsigned char>(value[0]))) return false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// An address inside the book names a file under its EPUB name.
bool IsBookAddress(const std::string& address, const quillory::EpubNames& names) {
    const std::string file = address.substr(0, address.find('#'));
    for (const auto& [href, epubName] : names.files)
        if (file == epubName) return true;
    return false;
}

// Without runs of blanks and without blanks at either end.
bool IsSingleBlanked(const std::string& s) {
    if (s.empty()) return true;
    if (s.front() == ' ' || s.back() == ' ' || s.find("  ") != std::string::npos) return false;
    return s.find_first_of("\t\r\n\f") == std::string::npos;
}

// The repaired page: XHTML without old or dropped elements, every id unique and an XML
// name, every picture and link inside the book under an EPUB name, the page's title (or
// the fallback) in the head.
void CheckRepairedPage(const std::string& xhtml, const std::string& title, const quillory::EpubNames& names) {
    FUZZ_CHECK(xhtml.rfind("<?xml", 0) == 0);
    FUZZ_CHECK(xhtml.find("<!DOCTYPE html>") != std::string::npos);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    FUZZ_CHECK(ctxt != nullptr);
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, xhtml.data(), static_cast<int>(xhtml.size()), "repaired.xhtml",
                                      "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    FUZZ_CHECK(doc != nullptr);
    FUZZ_CHECK(ctxt->wellFormed && ctxt->nsWellFormed);
    xmlFreeParserCtxt(ctxt);

    const xmlNode* root = xmlDocGetRootElement(doc);
    FUZZ_CHECK(root != nullptr && Str(root->name) == "html");
    FUZZ_CHECK(root->ns != nullptr && Str(root->ns->href) == "http://www.w3.org/1999/xhtml");

    std::set<std::string> ids;
    std::string headTitle;
    bool sawTitle = false;
    std::vector<const xmlNode*> stack{root};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        for (const xmlNode* c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
        const std::string name = Lower(Str(node->name));
        FUZZ_CHECK(name != "script" && name != "font" && name != "center");
        FUZZ_CHECK(node->ns == root->ns);
        if (name == "title") {
            FUZZ_CHECK(!sawTitle);
            sawTitle = true;
            xmlChar* text = xmlNodeGetContent(node);
            headTitle = Str(text);
            xmlFree(text);
        }
        for (const xmlAttr* a = node->properties; a; a = a->next) {
            xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
            const std::string v = Str(value);
            xmlFree(value);
            const std::string attribute = Str(a->name);
            if (attribute == "id") {
                FUZZ_CHECK(IsXmlName(v));
                FUZZ_CHECK(ids.insert(v).second);
            }
            if (name == "img" && attribute == "src") FUZZ_CHECK(IsBookAddress(v, names));
            if ((name == "a" || name == "link") && attribute == "href")
                FUZZ_CHECK(HasScheme(v) || IsBookAddress(v, names));
        }
    }
    FUZZ_CHECK(sawTitle);
    FUZZ_CHECK(headTitle == (title.empty() ? kFallbackTitle : title));
    xmlFreeDoc(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find("\n%%\n");
    const std::string css = cut == std::string::npos ? std::string() : input.substr(0, cut);
    const std::string bytes = cut == std::string::npos ? input : input.substr(cut + 4);

    // A page the parser cannot read whole, or one nested too deep, is refused by name.
    XmlDocPtr page;
    try {
        page = ParseBookPage(bytes, kPageEpub);
    } catch (const PlatformError& e) {
        FUZZ_CHECK(std::string(e.what()).find(kPageEpub) != std::string::npos);
        return 0;
    }
    if (!page) return 0;

    EpubNames names;
    names.files = {{kPage, kPageEpub},
                   {"pictures/cover.jpg", "pictures_cover.jpg"},
                   {"book.css", "book.css"},
                   {"notes.xhtml", "notes.xhtml"}};
    names.anchors["notes.xhtml"] = {{"n1", "n1"}, {"Note 2", "Note_2"}};

    // Every anchor gets an id of its own that is an XML name.
    const std::map<std::string, std::string> anchors = PageAnchors(page.get());
    std::set<std::string> anchorIds;
    for (const auto& [anchor, id] : anchors) {
        FUZZ_CHECK(!anchor.empty());
        FUZZ_CHECK(IsXmlName(id));
        FUZZ_CHECK(anchorIds.insert(id).second);
    }
    names.anchors[kPage] = anchors;

    const std::string title = PageTitle(page.get());
    FUZZ_CHECK(IsSingleBlanked(title));

    CheckRepairedPage(RepairedPage(page.get(), kPage, names, kFallbackTitle, "en"), title, names);

    // Contents links point at the book's other page under its EPUB name, never at the page
    // itself, a picture or a style sheet.
    for (const EpubTocEntry& entry : PageLinks(page.get(), kPage, names)) {
        FUZZ_CHECK(entry.target.substr(0, entry.target.find('#')) == "notes.xhtml");
        FUZZ_CHECK(IsSingleBlanked(entry.text));
    }

    // A style sheet without addresses stays byte for byte; renaming twice changes
    // nothing more than renaming once.
    const std::string renamed = RenameStyleAddresses(css, "book.css", names);
    const std::string lower = Lower(css);
    if (lower.find("url(") == std::string::npos && lower.find("@import") == std::string::npos)
        FUZZ_CHECK(renamed == css);
    FUZZ_CHECK(RenameStyleAddresses(renamed, "book.css", names) == renamed);
    return 0;
}
