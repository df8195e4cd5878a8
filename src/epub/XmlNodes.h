#pragma once
// Helpers of the EPUB copy for libxml2's trees (src/epub), beside the shared ones of
// markup/XmlTree.h: element and attribute names are compared in lower case without their
// prefix (old pages write "HTML", imported packages "dc:Title").
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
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

// The value of the attribute whose name, in lower case and without its prefix, is wanted;
// empty when there is none.
inline std::string Attribute(const xmlNode* node, const char* wanted) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (Lower(xmltree::WithoutPrefix(Str(a->name))) != wanted) continue;
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string text = Str(value);
        xmlFree(value);
        return text;
    }
    return "";
}

inline bool HasAttribute(const xmlNode* node, const char* wanted) {
    for (const xmlAttr* a = node->properties; a; a = a->next)
        if (Lower(xmltree::WithoutPrefix(Str(a->name))) == wanted) return true;
    return false;
}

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
