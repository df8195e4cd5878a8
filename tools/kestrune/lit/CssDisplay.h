#pragma once
// The few computed CSS properties the binary markup needs: display (the BLOCK flag),
// page-break-before/-after (the page-break tables) and white-space (where blanks are
// kept). Values come from a table of HTML defaults, then the book's style sheets in
// the order a page links them, then the element's own style attribute. Selectors are
// taken as far as type, .class, #id and * go, compounded (p.note#first) and joined by
// descendant (div p) and child (div > p) combinators; rules with any other selector
// (pseudo-classes, attributes, sibling combinators) are left out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillory::kestrune::lit {

struct ComputedStyle {
    std::string display = "inline";
    std::string pageBreakBefore = "auto";
    std::string pageBreakAfter = "auto";
    std::string whiteSpace = "normal";  // inherited

    bool IsBlock() const {
        const std::string_view d = display;
        return d != "inline" && d != "inline-block";
    }
    bool KeepsBlanks() const {
        const std::string_view w = whiteSpace;
        return w == "pre" || w == "pre-wrap";
    }
    bool BreaksBefore() const;
    bool BreaksAfter() const;
};

// What a selector can test of an element: its (lower-case) tag name, its class
// attribute as written and its id.
struct ElementFacts {
    std::string tag;
    std::string classes;
    std::string id;
};

// The rules of one style sheet, read once and indexed by what the last part of their
// selector names (an id, a class, a tag, or anything), so that an element meets only
// the rules that can apply to it. Anything the reader cannot follow is skipped, never
// an error; reading takes time and memory in proportion to the sheet.
class StyleSheet {
public:
    explicit StyleSheet(std::string_view css);
    std::size_t RuleCount() const { return rules_.size(); }

private:
    friend class StyleRules;
    struct Declaration {
        std::uint8_t property;  // index into the properties tracked
        bool important;
        std::uint32_t value;    // into values_
        std::uint32_t order;    // place in the sheet
    };
    struct Compound {
        std::string tag;  // empty: any
        std::vector<std::string> classes;
        std::string id;
    };
    struct Rule {
        std::vector<Compound> parts;  // outermost first; the last one is the element itself
        std::string combinators;      // between parts[i] and parts[i + 1]: ' ' or '>'
        std::uint64_t specificity;
        std::vector<Declaration> declarations;
    };
    void AddRule(std::string_view selector, const std::vector<Declaration>& declarations);
    std::vector<Declaration> ReadDeclarations(std::string_view block);

    std::vector<Rule> rules_;
    std::vector<std::string> values_;
    std::unordered_map<std::string, std::uint32_t> valueIndex_;
    std::unordered_map<std::string, std::uint32_t> bySelector_;  // one rule per selector, declarations merged
    std::unordered_map<std::string, std::vector<std::uint32_t>> byId_, byClass_, byTag_;
    std::vector<std::uint32_t> anyElement_;
    std::uint32_t declarations_ = 0;
};

// The style sheets one page uses, in cascade order.
class StyleRules {
public:
    // Reads a style sheet of the page itself (a style element) and adds it.
    void AddStyleSheet(std::string_view css);
    // Adds a sheet read once for the whole book; it must outlive these rules. A sheet
    // the page names again moves to the later place, where its rules then stand.
    void AddStyleSheet(const StyleSheet& sheet);

    // The computed style of an element below its ancestors (outermost first) and its
    // parent's computed style (nullptr for the root), with its own style attribute.
    ComputedStyle Compute(const ElementFacts& element, const std::vector<const ElementFacts*>& ancestors,
                          std::string_view inlineStyle, const ComputedStyle* parent) const;
    // The same for an element whose ancestors no selector needs.
    ComputedStyle Compute(std::string_view tag, std::string_view classes, std::string_view id,
                          std::string_view inlineStyle, const ComputedStyle* parent) const;

    std::size_t SheetCount() const { return sheets_.size(); }

private:
    std::vector<const StyleSheet*> sheets_;
    std::deque<StyleSheet> own_;
};

// The display an HTML element has before any style sheet (lower-case tag name).
std::string_view DefaultDisplay(std::string_view tag);

}  // namespace quillory::kestrune::lit
