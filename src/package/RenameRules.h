#pragma once
#include <string>
#include <vector>

#include "text/StringList.h"

namespace quillory {

// Rename rules "old=new" compiled for applying them to texts. Applying reads the text
// once from start to end: at each position where a name can begin (the start, or after
// a blank, a line break, a quote, "=", "#", "<", ">", "(", ")", "?" or ","), the longest
// old name that matches there (ASCII case ignored) and ends where a name can end (the
// same characters, or the end) is replaced by its new name as the rule writes it, and the scan
// goes on behind it, so a new name is never renamed again. Among rules whose old names
// differ only in letter case (two files "FAQ.html" and "faq.html") the one written as the
// text writes the name wins, otherwise the first in list order. The work is linear in the text and independent of
// the number of rules (a trie of the old names, walked at most one old name deep).
class RenameRules {
public:
    RenameRules() = default;
    explicit RenameRules(const StringList& renameList);

    bool Empty() const { return newNames_.empty(); }
    void Apply(std::string& text) const;

private:
    struct Node {
        std::vector<std::pair<unsigned char, int>> children;  // folded byte, node index
        int rule = -1;                                        // index into newNames_
        std::vector<int> twins;                               // further rules, other letter case
    };
    int Child(int node, unsigned char folded) const;

    std::vector<Node> nodes_;        // nodes_[0] is the root
    int rootChild_[256] = {};        // the root's children by byte, A-Z and a-z alike; 0 = none
    std::vector<std::string> newNames_;
    std::vector<std::string> oldNames_;  // as the rules write them, beside newNames_
};

// Applies the rules of renameList (old=new lines) to text. Does nothing when the text or
// the rules are empty.
void ApplyRenamesToText(std::string& text, const StringList& renameList);

// Applies the rules to the text of the list (every line, both sides of name=value lines)
// and stores the result back.
void ApplyRenamesToList(StringList& list, const StringList& renameList);
void ApplyRenamesToList(StringList& list, const RenameRules& rules);

}  // namespace quillory
