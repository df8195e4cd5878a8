#pragma once
// The few computed CSS properties the binary markup needs: display (the BLOCK flag),
// page-break-before/-after (the page-break tables) and white-space (where blanks are
// kept). Values come from a table of HTML defaults, then the book's style sheets in
// the order a page links them, then the element's own style attribute. Selectors are
// taken as far as simple ones go: type, .class, #id, type.class, type#id and *; rules
// with any other selector (descendants, pseudo-classes, attributes) are left out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::kestrune::lit {

struct ComputedStyle {
    std::string display = "inline";
    std::string pageBreakBefore = "auto";
    std::string pageBreakAfter = "auto";
    std::string whiteSpace = "normal";  // inherited

    bool IsBlock() const { return display != "inline" && display != "inline-block"; }
    bool KeepsBlanks() const { return whiteSpace == "pre" || whiteSpace == "pre-wrap"; }
    bool BreaksBefore() const;
    bool BreaksAfter() const;
};

// The rules of one or more style sheets that a page uses.
class StyleRules {
public:
    // Adds the rules of a style sheet; later sheets win over earlier ones at equal
    // specificity. Anything it cannot read is skipped, never an error.
    void AddStyleSheet(std::string_view css);

    // The computed style of an element with the (lower-case) tag name, its class
    // attribute, id and style attribute, below a parent with the computed style parent
    // (nullptr for the root).
    ComputedStyle Compute(std::string_view tag, std::string_view classes, std::string_view id,
                          std::string_view inlineStyle, const ComputedStyle* parent) const;

    std::size_t RuleCount() const { return rules_.size(); }

private:
    struct Declaration {
        int property;  // index into the properties this class tracks
        std::string value;
        bool important;
    };
    struct Rule {
        std::string tag;               // empty: any
        std::vector<std::string> classes;
        std::string id;
        int specificity;
        std::size_t order;
        std::vector<Declaration> declarations;
    };
    static std::vector<Declaration> ParseDeclarations(std::string_view block);
    std::vector<Rule> rules_;
};

// The display an HTML element has before any style sheet (lower-case tag name).
std::string_view DefaultDisplay(std::string_view tag);

}  // namespace quillory::kestrune::lit
