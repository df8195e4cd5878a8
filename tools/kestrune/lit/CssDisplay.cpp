/*
 * Reads CSS style sheets for four properties (display, the two page breaks and white-space) and
 * computes an element's values by the cascade. StyleSheet removes comments, skips at-rules and
 * splits selector lists. For each rule it keeps only declarations that can still win, and it
 * indexes the rule by the last compound's id, first class, tag, or under "any element". StyleRules
 * holds pointers to sheets in cascade order, so a sheet passed by reference must outlive it.
 * Compute finds candidate rules through those indexes and checks whole selectors against the
 * ancestor list. It ranks declarations, adds inline style last, and then applies tag defaults and
 * inheritance.
 */
#include "CssDisplay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace quillory::kestrune::lit {

namespace {

// The order of these values must match the fields and parentFields arrays in Compute, which are
// filled by index.
enum Property { kDisplay, kBreakBefore, kBreakAfter, kWhiteSpace, kPropertyCount };

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because passing a negative char to tolower is undefined.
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
    // Braces inside quotes are not counted, and a backslash in a quote skips the next character so
    // that an escaped quote does not end it; "{a{b}c}" from 0 returns 7.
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
    // Bytes of 0x80 and above count as name characters, so a UTF-8 class name stays whole.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// No keyword of the properties followed is longer; a longer value is not one of theirs.
constexpr std::size_t kLongestValue = 32;

// Each declaration of a block that sets a property followed: f(property, value, important).
template <class F>
void ForEachDeclaration(std::string_view block, F&& f) {
    static const std::unordered_map<std::string_view, int> properties = {
        {"display", kDisplay},           {"page-break-before", kBreakBefore}, {"page-break-after", kBreakAfter},
        {"break-before", kBreakBefore},  {"break-after", kBreakAfter},        {"white-space", kWhiteSpace},
    };
    std::size_t i = 0;
    while (i < block.size()) {
        std::size_t end = block.find(';', i);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view item = block.substr(i, end - i);
        i = end + 1;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = Trim(item.substr(0, colon));
        // A longer name cannot be one of the names followed (the longest, "page-break-before", has
        // 17 letters), and the limit also keeps the lower-cased copy inside lower.
        if (name.size() > 20) continue;
        char lower[20];
        for (std::size_t k = 0; k < name.size(); ++k)
            lower[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[k])));
        const auto p = properties.find(std::string_view(lower, name.size()));
        if (p == properties.end()) continue;
        std::string_view value = Trim(item.substr(colon + 1));
        bool important = false;
        // The first '!' splits value from priority: "BLOCK ! Important" gives "block" with
        // important set, while any other word after '!' keeps the value as a normal declaration.
        const std::size_t bang = value.find('!');
        if (bang != std::string_view::npos) {
            important = Lower(Trim(value.substr(bang + 1))) == "important";
            value = Trim(value.substr(0, bang));
        }
        if (value.empty() || value.size() > kLongestValue) continue;
        f(p->second, Lower(value), important);
    }
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Names must match whole: "ab b" has class "b" but not "a".
bool HasClass(std::string_view classes, std::string_view name) {
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        const std::size_t start = i;
        while (i < classes.size() && !std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        if (i > start && classes.substr(start, i - start) == name) return true;
    }
    return false;
}

// The distinct names of a class attribute.
std::vector<std::string_view> ClassNames(std::string_view classes) {
    std::vector<std::string_view> names;
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        const std::size_t start = i;
        while (i < classes.size() && !std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        if (i > start) names.push_back(classes.substr(start, i - start));
    }
    // Sorting and removing duplicates means a class written twice is looked up once, so its rules
    // are not offered twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Specificity as one number that orders like the (ids, classes, types) triple; each
// count is capped far above any real selector.
std::uint64_t Specificity(std::uint64_t ids, std::uint64_t classes, std::uint64_t types) {
    // Each count gets 20 bits, so (1, 2, 3) becomes (1<<40)|(2<<20)|3, and one id outranks any
    // number of classes up to the cap.
    constexpr std::uint64_t cap = (1u << 20) - 1;
    return (std::min(ids, cap) << 40) | (std::min(classes, cap) << 20) | std::min(types, cap);
}
// Inline declarations therefore outrank every selector; only importance can beat them.
constexpr std::uint64_t kInlineSpecificity = ~std::uint64_t{0};

bool IsPageBreak(std::string_view v) { return v == "always" || v == "left" || v == "right" || v == "page"; }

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
    // A tag missing from the table is inline.
    return it == table.end() ? std::string_view("inline") : it->second;
}

StyleSheet::StyleSheet(std::string_view sheet) {
    const std::string css = WithoutComments(sheet);
    std::size_t i = 0;
    while (i < css.size()) {
        // Stray semicolons and closing braces between rules are skipped, so an extra '}' does not
        // stop the parse.
        while (i < css.size() && (std::isspace(static_cast<unsigned char>(css[i])) || css[i] == ';' || css[i] == '}'))
            ++i;
        if (i >= css.size()) break;
        if (css[i] == '@') {
            // At-rules (media queries, imports, fonts) are not followed: one ends at its
            // semicolon or with its block, whichever comes first.
            const std::size_t stop = css.find_first_of(";{", i);
            if (stop == std::string::npos) break;
            if (css[stop] == ';') {
                i = stop + 1;
                continue;
            }
            const std::size_t end = BlockEnd(css, stop);
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        const std::size_t open = css.find('{', i);
        if (open == std::string::npos) break;
        const std::size_t end = BlockEnd(css, open);
        const std::string_view selectors = std::string_view(css).substr(i, open - i);
        // An unclosed block takes the rest of the sheet as its body, and the parse stops right
        // after it; a closed body runs from after '{' up to its matching '}' and leaves both
        // braces out.
        const std::string_view body =
            std::string_view(css).substr(open + 1, (end == std::string::npos ? css.size() : end - 1) - open - 1);
        const std::vector<Declaration> declarations = ReadDeclarations(body);
        // A rule without any followed declaration is never stored, whatever its selector.
        if (!declarations.empty()) {
            std::size_t s = 0;
            // The "<=" lets the part after the last comma, or a lone selector, be handled too; an
            // empty piece, as in "a,,b", makes AddRule return without a rule.
            while (s <= selectors.size()) {
                std::size_t comma = selectors.find(',', s);
                if (comma == std::string_view::npos) comma = selectors.size();
                AddRule(selectors.substr(s, comma - s), declarations);
                s = comma + 1;
            }
        }
        if (end == std::string::npos) break;
        i = end;
    }
}

// The block's declarations of the properties followed: per property the last one, and
// the last important one, the only ones that can ever win.
std::vector<StyleSheet::Declaration> StyleSheet::ReadDeclarations(std::string_view block) {
    std::vector<Declaration> out;
    ForEachDeclaration(block, [&](int property, std::string value, bool important) {
        // Each distinct lower-cased value is stored once in values_ and referred to by index;
        // declarations_ numbers every declaration of the sheet in order, across all rules.
        auto [at, added] = valueIndex_.emplace(std::move(value), static_cast<std::uint32_t>(values_.size()));
        if (added) values_.push_back(at->first);
        const Declaration d{static_cast<std::uint8_t>(property), important, at->second, declarations_++};
        // In one block a later declaration replaces an earlier one of the same property and
        // importance: "display:block; display:none" keeps none, while important and normal ones
        // are kept apart.
        for (Declaration& e : out)
            if (e.property == d.property && e.important == d.important) {
                e = d;
                return;
            }
        out.push_back(d);
    });
    return out;
}

void StyleSheet::AddRule(std::string_view selector, const std::vector<Declaration>& declarations) {
    Rule rule;
    std::string key;
    std::size_t ids = 0, classes = 0, types = 0;
    std::size_t i = 0;
    // A selector is a chain of compounds (a tag or '*', then .class and #id parts) joined by
    // descendant blanks or '>'. Anything else drops the whole selector.
    const auto skipBlanks = [&] {
        while (i < selector.size() && IsBlankChar(selector[i])) ++i;
    };
    skipBlanks();
    if (i == selector.size()) return;
    for (;;) {
        Compound part;
        const std::size_t first = i;
        // '*' leaves the tag empty, so it matches any element and adds nothing to specificity.
        if (i < selector.size() && selector[i] == '*') {
            ++i;
        } else {
            while (i < selector.size() && IsNameChar(selector[i])) ++i;
            part.tag = Lower(selector.substr(first, i - first));
            if (!part.tag.empty()) ++types;
        }
        while (i < selector.size() && (selector[i] == '.' || selector[i] == '#')) {
            const char kind = selector[i++];
            const std::size_t start = i;
            while (i < selector.size() && IsNameChar(selector[i])) ++i;
            if (i == start) return;
            if (kind == '.') {
                part.classes.emplace_back(selector.substr(start, i - start));
                ++classes;
            } else if (!part.id.empty()) {
                // A second id in one compound drops the selector.
                return;
            } else {
                part.id = std::string(selector.substr(start, i - start));
                ++ids;
            }
        }
        if (i == first) return;  // nothing this reader follows
        key += selector.substr(first, i - first);
        rule.parts.push_back(std::move(part));
        // The position before the blanks is kept so that a character after a compound with no
        // blank in between, such as ':', '[' or '+', can be told apart from a descendant
        // combinator.
        const std::size_t blanks = i;
        skipBlanks();
        if (i == selector.size()) break;
        char combinator = ' ';
        if (selector[i] == '>') {
            combinator = '>';
            ++i;
            skipBlanks();
        } else if (i == blanks) {
            return;  // a pseudo-class, an attribute or a sibling: not followed
        }
        // A selector that ends in a combinator, such as "div >", is dropped.
        if (i == selector.size()) return;
        rule.combinators += combinator;
        key += combinator;
    }
    // For "div.note > p", parts are div.note and p, combinators ">", key "div.note>p", and
    // specificity comes from (0 ids, 1 class, 2 types).
    rule.specificity = Specificity(ids, classes, types);

    // One rule per selector: later declarations replace earlier ones of the same
    // property and weight, which could never win again.
    const auto [at, added] = bySelector_.emplace(key, static_cast<std::uint32_t>(rules_.size()));
    if (!added) {
        std::vector<Declaration>& kept = rules_[at->second].declarations;
        for (const Declaration& d : declarations) {
            bool replaced = false;
            for (Declaration& e : kept)
                if (e.property == d.property && e.important == d.important) e = d, replaced = true;
            if (!replaced) kept.push_back(d);
        }
        return;
    }
    rule.declarations = declarations;
    const Compound& last = rule.parts.back();
    const auto index = static_cast<std::uint32_t>(rules_.size());
    // A rule is indexed by the most selective feature of its last compound. Compute looks up the
    // element's id, each of its classes and its tag, and always checks anyElement_, so every rule
    // that can match is reached; indexing by the first class is enough because a match needs all
    // of them.
    if (!last.id.empty()) byId_[last.id].push_back(index);
    else if (!last.classes.empty()) byClass_[last.classes.front()].push_back(index);
    else if (!last.tag.empty()) byTag_[last.tag].push_back(index);
    else anyElement_.push_back(index);
    rules_.push_back(std::move(rule));
}

// The sheet is parsed into own_ and registered by its address, like a sheet passed in.
void StyleRules::AddStyleSheet(std::string_view css) { AddStyleSheet(own_.emplace_back(css)); }

void StyleRules::AddStyleSheet(const StyleSheet& sheet) {
    // Adding a sheet again moves it to the end, making it last in cascade order; a sheet is never
    // listed twice.
    sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), &sheet), sheets_.end());
    sheets_.push_back(&sheet);
}

ComputedStyle StyleRules::Compute(std::string_view tag, std::string_view classes, std::string_view id,
                                  std::string_view inlineStyle, const ComputedStyle* parent) const {
    // With no ancestors, only selectors of a single compound can match, because every combinator
    // needs an ancestor.
    return Compute(ElementFacts{std::string(tag), std::string(classes), std::string(id)}, {}, inlineStyle, parent);
}

ComputedStyle StyleRules::Compute(const ElementFacts& element, const std::vector<const ElementFacts*>& ancestors,
                                  std::string_view inlineStyle, const ComputedStyle* parent) const {
    struct Winner {
        const std::string* value = nullptr;
        bool important = false;
        std::uint64_t specificity = 0;
        std::size_t sheet = 0;
        std::uint32_t order = 0;
    };
    std::array<Winner, kPropertyCount> winners;
    auto offer = [&winners](int property, const std::string* value, bool important, std::uint64_t specificity,
                            std::size_t sheet, std::uint32_t order) {
        Winner& w = winners[static_cast<std::size_t>(property)];
        // Rank: important beats normal, then higher specificity, then later sheet, then later
        // declaration; ">=" gives an exact tie to the later offer.
        const bool wins =
            w.value == nullptr || important > w.important ||
            (important == w.important &&
             (specificity > w.specificity ||
              (specificity == w.specificity && (sheet > w.sheet || (sheet == w.sheet && order >= w.order)))));
        if (wins) w = {value, important, specificity, sheet, order};
    };

    const auto CompoundMatches = [](const StyleSheet::Compound& part, const ElementFacts& e) {
        if (!part.tag.empty() && part.tag != e.tag) return false;
        if (!part.id.empty() && part.id != e.id) return false;
        for (const std::string& c : part.classes)
            if (!HasClass(e.classes, c)) return false;
        return true;
    };
    // Whether the parts before the last one find their elements among the ancestors:
    // the places where the part just matched can stand, from the innermost outwards.
    const auto matches = [&](const StyleSheet::Rule& rule) {
        if (!CompoundMatches(rule.parts.back(), element)) return false;
        if (rule.parts.size() == 1) return true;
        // A place is a position in ancestors, ordered outermost first; the element itself sits at
        // ancestors.size(), and ancestors[at - 1] is the parent of place at. Places stay in
        // decreasing order, so front() is the innermost, and scanning above it covers every
        // place's ancestors. For "div p" with ancestors [body, div], p at 2 finds div at 1.
        std::vector<std::size_t> places{ancestors.size()};  // the element's own place
        for (std::size_t p = rule.parts.size() - 1; p-- > 0;) {
            std::vector<std::size_t> next;
            if (rule.combinators[p] == '>') {
                for (std::size_t at : places)
                    if (at > 0 && CompoundMatches(rule.parts[p], *ancestors[at - 1])) next.push_back(at - 1);
            } else {
                // Any ancestor above the innermost place will do.
                for (std::size_t at = places.front(); at-- > 0;)
                    if (CompoundMatches(rule.parts[p], *ancestors[at])) next.push_back(at);
            }
            if (next.empty()) return false;
            places = std::move(next);
        }
        return true;
    };

    const std::vector<std::string_view> classNames = ClassNames(element.classes);
    for (std::size_t s = 0; s < sheets_.size(); ++s) {
        const StyleSheet& sheet = *sheets_[s];
        const auto consider = [&](const std::vector<std::uint32_t>& indexes) {
            for (std::uint32_t index : indexes) {
                const StyleSheet::Rule& rule = sheet.rules_[index];
                if (!matches(rule)) continue;
                for (const StyleSheet::Declaration& d : rule.declarations)
                    offer(d.property, &sheet.values_[d.value], d.important, rule.specificity, s, d.order);
            }
        };
        const auto lookUp = [&](const std::unordered_map<std::string, std::vector<std::uint32_t>>& index,
                                std::string_view key) {
            // An empty id or tag is not looked up, so an element without an id skips byId_.
            if (index.empty() || key.empty()) return;
            const auto it = index.find(std::string(key));
            if (it != index.end()) consider(it->second);
        };
        lookUp(sheet.byId_, element.id);
        for (std::string_view c : classNames) lookUp(sheet.byClass_, c);
        lookUp(sheet.byTag_, element.tag);
        consider(sheet.anyElement_);
    }
    // The element's own declarations of the properties followed stay where the winners
    // point at them; most elements have none, and no room is taken for them then.
    std::optional<std::deque<std::string>> own;
    std::uint32_t order = 0;
    if (!inlineStyle.empty()) {
        ForEachDeclaration(inlineStyle, [&](int property, std::string value, bool important) {
            if (!own) own.emplace();
            own->push_back(std::move(value));
            offer(property, &own->back(), important, kInlineSpecificity, sheets_.size(), order++);
        });
    }

    ComputedStyle style;
    // Only display, the break before body and white-space get defaults. White-space is inherited
    // from the parent, or set to "pre" for pre and plaintext, while display and the breaks are not
    // inherited.
    style.display = std::string(DefaultDisplay(element.tag));
    // Every page of the book begins a new reading page.
    const std::string_view tag = element.tag;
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
        // "inherit" copies the parent's computed value; with no parent the default set above
        // stays.
        if (std::string_view(*winners[p].value) == "inherit") {
            if (parentFields[p]) *fields[p] = *parentFields[p];
        } else {
            *fields[p] = *winners[p].value;
        }
    }
    return style;
}

}  // namespace quillory::kestrune::lit
