#pragma once
// Helpers of the EPUB copy for libxml2's trees (src/epub), beside the shared ones of
// markup/XmlTree.h: element and attribute names are compared in lower case without their
// prefix (old pages write "HTML", imported packages "dc:Title").
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "markup/XmlTree.h"

namespace quillory::epubxml {

using xmltree::AllText;
using xmltree::Lower;
using xmltree::LowerLocalName;
using xmltree::Str;
using xmltree::X;

// Is the name, without its prefix and with A-Z read as a-z, the wanted one (given in
// lower case)? Compared in place: pages ask for a dozen attributes of every element.
inline bool LocalNameIs(const xmlChar* name, const char* wanted) {
    if (!name) return false;
    const char* s = reinterpret_cast<const char*>(name);
    if (const char* colon = std::strchr(s, ':')) s = colon + 1;
    for (; *s && *wanted; ++s, ++wanted) {
        const char c = *s >= 'A' && *s <= 'Z' ? static_cast<char>(*s + ('a' - 'A')) : *s;
        if (c != *wanted) return false;
    }
    return *s == '\0' && *wanted == '\0';
}

inline const xmlAttr* FindAttribute(const xmlNode* node, const char* wanted) {
    for (const xmlAttr* a = node->properties; a; a = a->next)
        if (LocalNameIs(a->name, wanted)) return a;
    return nullptr;
}

// The value of the attribute whose name, in lower case and without its prefix, is wanted;
// empty when there is none.
inline std::string Attribute(const xmlNode* node, const char* wanted) {
    const xmlAttr* a = FindAttribute(node, wanted);
    if (!a) return "";
    // A value of one text (nearly all of them) is that text; others are put together.
    if (a->children && !a->children->next && a->children->type == XML_TEXT_NODE) return Str(a->children->content);
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    std::string text = Str(value);
    xmlFree(value);
    return text;
}

inline bool HasAttribute(const xmlNode* node, const char* wanted) { return FindAttribute(node, wanted) != nullptr; }

inline std::string Trimmed(const std::string& s) {
    const char* blanks = " \t\r\n\f";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// What a visitor of ForEachElement answers for an element.
enum class Walk { Into, Over, Stop };

// Visits root and the elements below it in document order, without recursion (pages can
// nest deeply); the visitor answers whether to go into the element, past it, or to stop.
template <class Visit>
void ForEachElement(xmlNode* root, Visit visit) {
    std::vector<xmlNode*> stack{root};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        if (node->type == XML_ELEMENT_NODE) {
            const Walk walk = visit(node);
            if (walk == Walk::Stop) return;
            if (walk == Walk::Over) continue;
        }
        const std::size_t first = stack.size();
        for (xmlNode* c = node->children; c; c = c->next) stack.push_back(c);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
}

// Names made unique by a number: the first of base, numbered(2), numbered(3)... that is
// not taken yet (compared by their key: the name itself, or its lower case where letter
// case does not tell names apart). Each base remembers the number it reached, so n names
// that clean up to one base take n steps, not n*n/2.
class UniqueNames {
public:
    explicit UniqueNames(bool ignoreCase, std::set<std::string> taken = {})
        : ignoreCase_(ignoreCase), taken_(std::move(taken)) {}

    std::string Take(const std::string& base, const std::function<std::string(int)>& numbered) {
        std::string candidate = base;
        if (taken_.count(Key(candidate))) {
            int& n = next_[Key(base)];
            if (n < 2) n = 2;
            do candidate = numbered(n++);
            while (taken_.count(Key(candidate)));
        }
        taken_.insert(Key(candidate));
        return candidate;
    }

private:
    std::string Key(const std::string& name) const { return ignoreCase_ ? Lower(name) : name; }

    bool ignoreCase_;
    std::set<std::string> taken_;
    std::unordered_map<std::string, int> next_;
};

}  // namespace quillory::epubxml
