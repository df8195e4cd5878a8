#pragma once
// Small helpers for libxml2's trees, shared by the EPUB copy and the compiler: libxml2's
// texts as std::string, names without their prefix, the texts of an element. Header only,
// so that the compiler, a program of its own, uses the same ones.
#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace quillory::xmltree {

// A libxml2 text as std::string; empty for none.
inline std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline const xmlChar* X(const std::string& s) { return X(s.c_str()); }

// The ASCII letters A-Z in lower case; every other byte unchanged.
inline std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// A name without its prefix ("dc:Title" gives "Title"), its letter case kept.
inline std::string WithoutPrefix(std::string_view name) {
    const std::size_t colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// The element's name without its prefix, its letter case kept.
inline std::string LocalName(const xmlNode* node) { return WithoutPrefix(Str(node->name)); }
// The same in lower case, for pages that write "HTML" or "Body". Asked of every element,
// so made in one copy.
inline std::string LowerLocalName(const xmlNode* node) {
    if (!node->name) return "";
    std::string_view name(reinterpret_cast<const char*>(node->name));
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return Lower(name);
}

// All the text inside a node, that of the elements below it included.
inline std::string AllText(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = Str(content);
    xmlFree(content);
    return text;
}

// The node's own text (its text and CDATA children, not those of elements below it),
// without the blanks (space, tab, CR, LF) at both ends.
inline std::string OwnTextTrimmed(const xmlNode* node) {
    std::string out;
    for (const xmlNode* t = node->children; t; t = t->next)
        if (t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) out += Str(t->content);
    const std::size_t first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace quillory::xmltree
