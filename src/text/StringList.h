#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The program's one case-insensitive order: ASCII letters folded, then byte order.
// Answers <0, 0 or >0. Two texts that differ only in ASCII case compare equal here.
int CompareText(std::string_view a, std::string_view b);
// Equal ignoring ASCII case.
bool SameText(std::string_view a, std::string_view b);
// Strict order for sorting: CompareText first, raw bytes to break ties, so a sort
// gives the same result on every machine.
bool CollateLess(std::string_view a, std::string_view b);

// An ordered list of 8-bit lines. Its text form ends every line with CR LF; lists of
// name=value lines serve as maps, looked up by name ignoring ASCII case.
class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<std::string> lines) : lines_(lines) {}

    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t i) const { return lines_[i]; }
    std::string& operator[](std::size_t i) { return lines_[i]; }

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Insert(std::size_t index, std::string line);
    void Delete(std::size_t index);
    void Exchange(std::size_t a, std::size_t b);
    void Clear() { lines_.clear(); }

    // Every line followed by CR LF, the last one too.
    std::string Text() const;
    // Splits at CR LF, lone CR and lone LF. A final line break adds no empty line.
    void SetText(std::string_view text);

    // Index of the first line equal to s, or else of the first equal to it ignoring ASCII
    // case, or -1. Two lines that differ only in letter case (two files "FAQ.html" and
    // "faq.html") are each found by their own spelling.
    int IndexOf(std::string_view s) const;
    bool Contains(std::string_view s) const { return IndexOf(s) >= 0; }

    // Index of the first line whose part before its first "=" equals name, or else of
    // the first whose part equals it ignoring ASCII case, or -1.
    int IndexOfName(std::string_view name) const;
    // The rest of that line after its first "=", or empty.
    std::string Value(std::string_view name) const;
    // Replaces that line, appends "name=value" when there is none; an empty value
    // removes the line.
    void SetValue(std::string_view name, std::string_view value);

    // Sorts in the program's case-insensitive order (stable).
    void Sort();

    const std::vector<std::string>& Lines() const { return lines_; }
    std::vector<std::string>& Lines() { return lines_; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }
    auto begin() { return lines_.begin(); }
    auto end() { return lines_.end(); }

    bool operator==(const StringList& other) const = default;

private:
    std::vector<std::string> lines_;
};

}  // namespace quillory
