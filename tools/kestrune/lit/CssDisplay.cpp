#include "CssDisplay.h"

#include <array>
#include <cctype>
#include <unordered_map>

namespace quillory::kestrune::lit {

namespace {

enum Property { kDisplay, kBreakBefore, kBreakAfter, kWhiteSpace, kPropertyCount };

constexpr int kInlineSpecificity = 1 << 20;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The style sheet without its comments.
std::string WithoutComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            out += ' ';
        } else {
            out += css[i];
        }
    }
    return out;
}

// The position after the block that opens at open ('{'), quotes and nesting respected;
// npos when it never closes.
std::size_t BlockEnd(std::string_view css, std::size_t open) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < css.size(); ++i) {
        const char c = css[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Reads a compound selector of the simple kind; false for anything else.
bool ParseSimpleSelector(std::string_view s, std::string& tag, std::vector<std::string>& classes, std::string& id) {
    s = Trim(s);
    if (s.empty()) return false;
    std::size_t i = 0;
    if (s[0] == '*') {
        i = 1;
    } else {
        while (i < s.size() && IsNameChar(s[i])) ++i;
        tag = Lower(s.substr(0, i));
    }
    while (i < s.size()) {
        const char kind = s[i++];
        if (kind != '.' && kind != '#') return false;
        const std::size_t start = i;
        while (i < s.size() && IsNameChar(s[i])) ++i;
        if (i == start) return false;
        if (kind == '.') classes.emplace_back(s.substr(start, i - start));
        else if (!id.empty()) return false;
        else id = std::string(s.substr(start, i - start));
    }
    return true;
}

bool HasClass(std::string_view classes, const std::string& name) {
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        const std::size_t start = i;
        while (i < classes.size() && !std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        if (i > start && classes.substr(start, i - start) == name) return true;
    }
    return false;
}

bool IsPageBreak(const std::string& v) { return v == "always" || v == "left" || v == "right" || v == "page"; }

}  // namespace

bool ComputedStyle::BreaksBefore() const { return IsPageBreak(pageBreakBefore); }
bool ComputedStyle::BreaksAfter() const { return IsPageBreak(pageBreakAfter); }

std::string_view DefaultDisplay(std::string_view tag) {
    // The root keeps the inline display the books calibre makes give it.
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"body", "block"},      {"address", "block"},   {"blockquote", "block"},
        {"center", "block"},     {"div", "block"},       {"dl", "block"},        {"dd", "block"},
        {"dt", "block"},         {"dir", "block"},       {"fieldset", "block"},  {"form", "block"},
        {"frameset", "block"},   {"frame", "block"},     {"h1", "block"},        {"h2", "block"},
        {"h3", "block"},         {"h4", "block"},        {"h5", "block"},        {"h6", "block"},
        {"hr", "block"},         {"menu", "block"},      {"noframes", "block"},  {"ol", "block"},
        {"p", "block"},          {"pre", "block"},       {"ul", "block"},        {"plaintext", "block"},
        {"legend", "block"},     {"li", "list-item"},    {"table", "table"},     {"caption", "table-caption"},
        {"thead", "table-header-group"},                 {"tbody", "table-row-group"},
        {"tfoot", "table-footer-group"},                 {"tr", "table-row"},
        {"col", "table-column"}, {"colgroup", "table-column-group"},
        {"td", "table-cell"},    {"th", "table-cell"},   {"head", "none"},       {"title", "none"},
        {"meta", "none"},        {"link", "none"},       {"style", "none"},      {"script", "none"},
        {"base", "none"},        {"noscript", "block"},  {"img", "inline"},      {"section", "block"},
        {"article", "block"},    {"aside", "block"},     {"nav", "block"},       {"header", "block"},
        {"footer", "block"},     {"figure", "block"},    {"figcaption", "block"},
    };
    const auto it = table.find(tag);
    return it == table.end() ? std::string_view("inline") : it->second;
}

std::vector<StyleRules::Declaration> StyleRules::ParseDeclarations(std::string_view block) {
    static const std::unordered_map<std::string_view, int> properties = {
        {"display", kDisplay},           {"page-break-before", kBreakBefore}, {"page-break-after", kBreakAfter},
        {"break-before", kBreakBefore},  {"break-after", kBreakAfter},        {"white-space", kWhiteSpace},
    };
    std::vector<Declaration> out;
    std::size_t i = 0;
    while (i < block.size()) {
        std::size_t end = block.find(';', i);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view item = block.substr(i, end - i);
        i = end + 1;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = Lower(Trim(item.substr(0, colon)));
        const auto p = properties.find(name);
        if (p == properties.end()) continue;
        std::string value = Lower(Trim(item.substr(colon + 1)));
        bool important = false;
        const std::size_t bang = value.find('!');
        if (bang != std::string::npos) {
            important = Trim(std::string_view(value).substr(bang + 1)) == "important";
            value = std::string(Trim(std::string_view(value).substr(0, bang)));
        }
        if (value.empty()) continue;
        out.push_back({p->second, value, important});
    }
    return out;
}

void StyleRules::AddStyleSheet(std::string_view sheet) {
    const std::string css = WithoutComments(sheet);
    std::size_t i = 0;
    while (i < css.size()) {
        while (i < css.size() && (std::isspace(static_cast<unsigned char>(css[i])) || css[i] == ';' || css[i] == '}'))
            ++i;
        if (i >= css.size()) break;
        const std::size_t open = css.find('{', i);
        if (css[i] == '@') {
            // At-rules (media queries, imports, fonts) are not followed.
            const std::size_t semicolon = css.find(';', i);
            if (open == std::string::npos || (semicolon != std::string::npos && semicolon < open)) {
                if (semicolon == std::string::npos) break;
                i = semicolon + 1;
                continue;
            }
            const std::size_t end = BlockEnd(css, open);
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        if (open == std::string::npos) break;
        const std::size_t end = BlockEnd(css, open);
        const std::string_view selectors = std::string_view(css).substr(i, open - i);
        const std::string_view body =
            std::string_view(css).substr(open + 1, (end == std::string::npos ? css.size() : end - 1) - open - 1);
        std::vector<Declaration> declarations = ParseDeclarations(body);
        if (!declarations.empty()) {
            std::size_t s = 0;
            while (s <= selectors.size()) {
                std::size_t comma = selectors.find(',', s);
                if (comma == std::string_view::npos) comma = selectors.size();
                Rule rule;
                if (ParseSimpleSelector(selectors.substr(s, comma - s), rule.tag, rule.classes, rule.id)) {
                    rule.specificity = (rule.id.empty() ? 0 : 10000) + 100 * static_cast<int>(rule.classes.size()) +
                                       (rule.tag.empty() ? 0 : 1);
                    rule.order = rules_.size();
                    rule.declarations = declarations;
                    rules_.push_back(std::move(rule));
                }
                s = comma + 1;
            }
        }
        if (end == std::string::npos) break;
        i = end;
    }
}

ComputedStyle StyleRules::Compute(std::string_view tag, std::string_view classes, std::string_view id,
                                  std::string_view inlineStyle, const ComputedStyle* parent) const {
    struct Winner {
        const std::string* value = nullptr;
        bool important = false;
        int specificity = -1;
        std::size_t order = 0;
    };
    std::array<Winner, kPropertyCount> winners;
    auto offer = [&winners](const Declaration& d, int specificity, std::size_t order) {
        Winner& w = winners[static_cast<std::size_t>(d.property)];
        const bool wins = w.value == nullptr || d.important > w.important ||
                          (d.important == w.important &&
                           (specificity > w.specificity || (specificity == w.specificity && order >= w.order)));
        if (wins) w = {&d.value, d.important, specificity, order};
    };
    for (const Rule& rule : rules_) {
        if (!rule.tag.empty() && rule.tag != tag) continue;
        if (!rule.id.empty() && rule.id != id) continue;
        bool all = true;
        for (const std::string& c : rule.classes) all = all && HasClass(classes, c);
        if (!all) continue;
        for (const Declaration& d : rule.declarations) offer(d, rule.specificity, rule.order);
    }
    const std::vector<Declaration> own = ParseDeclarations(inlineStyle);
    for (const Declaration& d : own) offer(d, kInlineSpecificity, 0);

    ComputedStyle style;
    style.display = std::string(DefaultDisplay(tag));
    // Every page of the book begins a new reading page.
    if (tag == "body") style.pageBreakBefore = "always";
    if (tag == "pre" || tag == "plaintext") style.whiteSpace = "pre";
    else if (parent) style.whiteSpace = parent->whiteSpace;
    std::string* fields[kPropertyCount] = {&style.display, &style.pageBreakBefore, &style.pageBreakAfter,
                                           &style.whiteSpace};
    const std::string* parentFields[kPropertyCount] = {};
    if (parent)
        parentFields[0] = &parent->display, parentFields[1] = &parent->pageBreakBefore,
        parentFields[2] = &parent->pageBreakAfter, parentFields[3] = &parent->whiteSpace;
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
        if (!winners[p].value) continue;
        if (*winners[p].value == "inherit") {
            if (parentFields[p]) *fields[p] = *parentFields[p];
        } else {
            *fields[p] = *winners[p].value;
        }
    }
    return style;
}

}  // namespace quillory::kestrune::lit
