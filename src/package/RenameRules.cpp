/*
 * Compiles "old=new" lines into a trie over the ASCII-folded bytes of the old names, then rewrites
 * texts with it in one left-to-right pass. The constructor fills nodes_, rootChild_, newNames_ and
 * oldNames_, and Apply only reads them, so compiled rules can be reused across texts. Lists are
 * renamed through their joined text, where "=" ends a name, so both sides of name=value lines can
 * match.
 */
#include "package/RenameRules.h"

#include "text/TextUtils.h"

namespace quillory {

namespace {

// Characters that end a file name where a page or a name list writes one: the quotes and
// brackets of markup, "=" and "#" of the lists and links, blanks and line breaks. Any
// other character next to a match makes it part of a longer name ("xa.htm",
// "Q&amp;a.htm", "a.htm.bak"), which is no match.
bool EndsName(unsigned char c) {
    // Bytes up to 32 cover the space and every ASCII control byte, so tabs and line breaks count.
    return c <= 32 || c == '"' || c == '\'' || c == '=' || c == '#' || c == '<' || c == '>' || c == '?' ||
           c == '(' || c == ')' || c == ',';
}

}  // namespace

RenameRules::RenameRules(const StringList& renameList) {
    // The root goes in first, so index 0 can also mean "no child" in rootChild_ and Child.
    nodes_.emplace_back();
    for (const std::string& line : renameList) {
        const std::size_t eq = line.find('=');
        // The old name runs to the first "=", so it never contains one; the new name may contain
        // one, and may be empty.
        if (eq == std::string::npos || eq == 0) continue;
        int node = 0;
        for (std::size_t i = 0; i < eq; ++i) {
            const unsigned char c = FoldAscii(static_cast<unsigned char>(line[i]));
            int next = Child(node, c);
            if (next == 0) {
                next = static_cast<int>(nodes_.size());
                nodes_.emplace_back();
                if (node == 0) {
                    rootChild_[c] = next;  // the root answers for both letter cases
                    if (c >= 'a' && c <= 'z') rootChild_[c - 32] = next;
                } else
                    nodes_[static_cast<std::size_t>(node)].children.emplace_back(c, next);
            }
            node = next;
        }
        Node& end = nodes_[static_cast<std::size_t>(node)];
        const std::string oldName = line.substr(0, eq);
        // Old names that are equal after folding share an end node. The first gets rule, later
        // spellings become twins, and an exact repeat is dropped: with "FAQ.html=a", "faq.html=b",
        // "FAQ.html=c" the rule is 0, the twin is 1, and c is never used.
        if (end.rule < 0) {
            end.rule = static_cast<int>(newNames_.size());
        } else {
            bool known = oldNames_[static_cast<std::size_t>(end.rule)] == oldName;
            for (int twin : end.twins) known = known || oldNames_[static_cast<std::size_t>(twin)] == oldName;
            if (known) continue;
            end.twins.push_back(static_cast<int>(newNames_.size()));
        }
        newNames_.push_back(line.substr(eq + 1));
        oldNames_.push_back(oldName);
    }
}

int RenameRules::Child(int node, unsigned char folded) const {
    if (node == 0) return rootChild_[folded];
    for (const auto& [c, next] : nodes_[static_cast<std::size_t>(node)].children)
        if (c == folded) return next;
    return 0;
}

void RenameRules::Apply(std::string& text) const {
    if (text.empty() || Empty()) return;
    std::string out;
    bool changed = false;
    const std::size_t n = text.size();
    std::size_t copiedTo = 0;  // text before this offset is already in out (or unchanged)
    std::size_t i = 0;
    while (i < n) {
        // The first byte is looked up unfolded, since rootChild_ holds both letter cases.
        int node = rootChild_[static_cast<unsigned char>(text[i])];
        if (node != 0 && i > 0 && !EndsName(static_cast<unsigned char>(text[i - 1]))) node = 0;
        if (node == 0) {
            ++i;
            continue;
        }
        int rule = -1;
        std::size_t ruleEnd = 0;
        std::size_t k = i + 1;
        while (true) {
            const Node& cur = nodes_[static_cast<std::size_t>(node)];
            // Every node on the walk that ends a rule before a name-ending byte or the text's end
            // overwrites the candidate, so the longest name wins; a twin spelled exactly as in the
            // text replaces the first rule.
            if (cur.rule >= 0 && (k >= n || EndsName(static_cast<unsigned char>(text[k])))) {
                rule = cur.rule;
                ruleEnd = k;
                for (int twin : cur.twins)
                    if (text.compare(i, k - i, oldNames_[static_cast<std::size_t>(twin)]) == 0) rule = twin;
            }
            if (k >= n || cur.children.empty()) break;
            node = Child(node, FoldAscii(static_cast<unsigned char>(text[k])));
            if (node == 0) break;
            ++k;
        }
        if (rule < 0) {
            ++i;
            continue;
        }
        if (!changed) {
            out.reserve(n + n / 8);
            changed = true;
        }
        // Example: with "a.htm=b.htm" and the text href="a.htm#x", the match at "a" ends before
        // "#", out receives href="b.htm and the scan resumes at "#".
        out.append(text, copiedTo, i - copiedTo);
        out += newNames_[static_cast<std::size_t>(rule)];
        i = ruleEnd;
        copiedTo = i;
    }
    if (!changed) return;
    out.append(text, copiedTo, std::string::npos);
    text.swap(out);
}

void ApplyRenamesToText(std::string& text, const StringList& renameList) {
    if (text.empty() || renameList.Empty()) return;
    RenameRules(renameList).Apply(text);
}

void ApplyRenamesToList(StringList& list, const RenameRules& rules) {
    if (list.Empty() || rules.Empty()) return;
    std::string text = list.Text();
    rules.Apply(text);
    list.SetText(text);
}

void ApplyRenamesToList(StringList& list, const StringList& renameList) {
    if (list.Empty() || renameList.Empty()) return;
    ApplyRenamesToList(list, RenameRules(renameList));
}

}  // namespace quillory
