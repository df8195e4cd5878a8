/*
 * Implements the program's case-insensitive order and the StringList line container. CompareText
 * is the base: SameText and CollateLess are built on it, IndexOf and IndexOfName use SameText as
 * their fallback after an exact match, and Sort orders lines with CollateLess. Value and SetValue
 * find their line through IndexOfName, so both follow its exact-spelling-first rule.
 */
#include "text/StringList.h"

#include <algorithm>

#include "text/TextUtils.h"

namespace quillory {

// Folded bytes are compared as unsigned values, and a text that is a prefix of the other comes
// first: "abc" against "ABD" gives -1 at the third byte, "ab" against "ABC" gives -1 on length.
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
    // The size test answers texts of unequal length without scanning them.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool CollateLess(std::string_view a, std::string_view b) {
    const int c = CompareText(a, b);
    if (c != 0) return c < 0;
    // Texts equal when folded are ordered by raw bytes, so "ABC" comes before "abc" (65 below 97)
    // and only identical strings tie.
    return a < b;
}

void StringList::Insert(std::size_t index, std::string line) {
    // An index past the end appends instead of failing.
    if (index > lines_.size()) index = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void StringList::Delete(std::size_t index) {
    // An index out of range is ignored, as in Exchange.
    if (index < lines_.size()) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

void StringList::Exchange(std::size_t a, std::size_t b) {
    if (a < lines_.size() && b < lines_.size()) std::swap(lines_[a], lines_[b]);
}

std::string StringList::Text() const {
    std::size_t total = 0;
    // Two extra bytes per line for the CR LF; an empty list gives an empty string.
    for (const auto& l : lines_) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

void StringList::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines_.emplace_back(text.substr(start, i - start));
            // A CR directly followed by LF is one break, so "a\r\n\r\nb" gives "a", "" and "b".
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Only text after the last break makes a further line: "a\n" gives one line, empty text an
    // empty list.
    if (start < n) lines_.emplace_back(text.substr(start));
}

int StringList::IndexOf(std::string_view s) const {
    int first = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // An exact match returns at once, even after a case-insensitive one: in "faq", "FAQ" a
        // search for "FAQ" answers 1.
        if (lines_[i] == s) return static_cast<int>(i);
        if (first < 0 && SameText(lines_[i], s)) first = static_cast<int>(i);
    }
    return first;
}

int StringList::IndexOfName(std::string_view name) const {
    int first = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& l = lines_[i];
        const std::size_t eq = l.find('=');
        // Lines without "=" are never found by name.
        if (eq == std::string::npos) continue;
        const std::string_view lineName = std::string_view(l).substr(0, eq);
        if (lineName == name) return static_cast<int>(i);
        if (first < 0 && SameText(lineName, name)) first = static_cast<int>(i);
    }
    return first;
}

std::string StringList::Value(std::string_view name) const {
    const int i = IndexOfName(name);
    if (i < 0) return {};
    const std::string& l = lines_[static_cast<std::size_t>(i)];
    // IndexOfName only answers lines holding "=", so find cannot miss here; "a=b=c" yields "b=c".
    return l.substr(l.find('=') + 1);
}

void StringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(static_cast<std::size_t>(i));
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    // The whole line is rebuilt, so the name takes the spelling passed in: "Title=x" set through
    // "TITLE" to "y" becomes "TITLE=y".
    line.append(name).append("=").append(value);
    if (i >= 0)
        lines_[static_cast<std::size_t>(i)] = std::move(line);
    else
        lines_.push_back(std::move(line));
}

void StringList::Sort() {
    // Since CollateLess ties only identical strings, stability only keeps exact duplicates in
    // their order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const std::string& a, const std::string& b) { return CollateLess(a, b); });
}

}  // namespace quillory
