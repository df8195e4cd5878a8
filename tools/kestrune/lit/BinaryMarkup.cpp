#include "BinaryMarkup.h"

#include <libxml/HTMLparser.h>
#include <libxml/entities.h>
#include <libxml/parser.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <deque>

#include "CodeTables.h"
#include "CssDisplay.h"
#include "LitBytes.h"
#include "markup/XmlTree.h"
#include "text/Percent.h"
#include "text/RelativeNames.h"

namespace quillory::kestrune::lit {

namespace {

constexpr std::uint32_t kCustomName = 0x8000;
constexpr std::uint32_t kNumberMarker = 0xFFFF;
// cp(n + 1) must stay below the surrogates.
constexpr std::size_t kLongestValue = 0xD7FE;

const char* const kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

using xmltree::Lower;
using xmltree::Str;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool AllBlank(std::string_view s) {
    for (char c : s)
        if (!IsBlank(c)) return false;
    return true;
}

// Whether the libxml2 name, its ASCII letters in lower case, is lowerName.
bool NameIs(const xmlChar* name, const char* lowerName) {
    for (; *lowerName; ++name, ++lowerName) {
        char c = static_cast<char>(*name);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != *lowerName) return false;
    }
    return *name == 0;
}

// The text a text-like node stands for (text, CDATA, or an internal entity's
// replacement text taken as it is, never expanded further).
bool AppendNodeText(const xmlNode* n, std::string& out) {
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        out += Str(n->content);
        return true;
    case XML_ENTITY_REF_NODE: {
        // An entity the page uses without declaring it (its document type names an
        // outside definition that is never read): an HTML entity stands for its
        // character, any other stays as written.
        const xmlEntity* e = n->doc ? xmlGetDocEntity(n->doc, n->name) : nullptr;
        if (e && e->etype == XML_INTERNAL_GENERAL_ENTITY) {
            out += Str(e->content);
        } else if (const htmlEntityDesc* html = htmlEntityLookup(n->name)) {
            PutCodePoint(out, html->value);
        } else {
            out += "&" + Str(n->name) + ";";
        }
        return true;
    }
    default:
        return false;
    }
}

std::string AttributeText(const xmlAttr* a) {
    std::string out;
    for (const xmlNode* n = a->children; n; n = n->next) AppendNodeText(n, out);
    return out;
}

// The same text, in place when the attribute holds one text node (nearly always), else
// joined into scratch.
std::string_view AttributeView(const xmlAttr* a, std::string& scratch) {
    const xmlNode* n = a->children;
    if (n && !n->next && n->type == XML_TEXT_NODE)
        return n->content ? std::string_view(reinterpret_cast<const char*>(n->content)) : std::string_view();
    scratch = AttributeText(a);
    return scratch;
}

bool IsHtmlElement(const xmlNode* n) {
    return !n->ns || !n->ns->href || std::strcmp(reinterpret_cast<const char*>(n->ns->href), kXhtmlNamespace) == 0;
}

std::string QualifiedName(const xmlNode* n) {
    std::string name = Str(n->name);
    if (n->ns && n->ns->prefix) name = Str(n->ns->prefix) + ":" + name;
    return name;
}

// The attribute's name as written (prefix:name), its ASCII letters lowered with lower.
void AssignAttributeName(const xmlAttr* a, bool lower, std::string& name) {
    name.clear();
    if (a->ns && a->ns->prefix) name.append(reinterpret_cast<const char*>(a->ns->prefix)).push_back(':');
    if (a->name) name.append(reinterpret_cast<const char*>(a->name));
    if (lower)
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}


void RefuseError(void*, xmlErrorPtr) {}

xmlParserInputPtr RefuseEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The parser's messages go nowhere while a page is read, and no outside entity is loaded.
class QuietParse {
public:
    QuietParse() {
        xmlSetExternalEntityLoader(RefuseEntity);
        xmlSetStructuredErrorFunc(nullptr, RefuseError);
    }
    ~QuietParse() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    QuietParse(const QuietParse&) = delete;
    QuietParse& operator=(const QuietParse&) = delete;
};

// A page read at any depth must not expand entities of its own (the size limits that
// would stop that are lifted with the depth): the parse stops at their declaration.
void StopAtEntityDeclaration(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* declared = static_cast<std::string*>(ctxt->_private);
    if (declared && declared->empty()) *declared = name && *name ? Str(name) : "?";
    xmlStopParser(ctxt);
}

int ParserSize(const std::string& bytes) {
    if (bytes.size() > INT_MAX) throw MarkupError("The page is larger than the 2 GB that can be read.");
    return static_cast<int>(bytes.size());
}

// A run of text between elements: the text node's own characters when it is one text
// node (nearly always), a copy joined from its pieces otherwise.
class TextRun {
public:
    void Add(const xmlNode* n) {
        if (!started_ && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)) {
            started_ = true;
            if (n->content) view_ = reinterpret_cast<const char*>(n->content);
            return;
        }
        if (!joined_) {
            started_ = joined_ = true;
            copy_.assign(view_);
        }
        AppendNodeText(n, copy_);
    }
    std::string_view Text() const { return joined_ ? std::string_view(copy_) : view_; }
    bool Empty() const { return Text().empty(); }

private:
    bool started_ = false, joined_ = false;
    std::string_view view_;
    std::string copy_;
};

bool IsTextLike(const xmlNode* n) {
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_ENTITY_REF_NODE;
}

// One element's content: text runs and child elements, in order.
struct Content {
    TextRun leading;                       // text before the first child element
    std::vector<const xmlNode*> children;  // elements
    std::vector<TextRun> tails;            // text after each child
};

void ReadContent(const xmlNode* element, Content& c) {
    TextRun* run = &c.leading;
    for (const xmlNode* n = element->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            c.children.push_back(n);
            c.tails.emplace_back();
            run = &c.tails.back();
        } else if (IsTextLike(n)) {
            run->Add(n);
        }
    }
}

class PageEncoder {
public:
    PageEncoder(const std::string& ownId, const BookLinks& links, std::size_t sizeLimit, const std::string& pageHref)
        : ownId_(ownId), links_(links), sizeLimit_(sizeLimit), pageHref_(pageHref) {}

    EncodedPage Encode(const xmlDoc* doc) {
        const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
        if (root) {
            GatherStyleSheets(root, 0);
            std::vector<std::uint32_t> ancestors;
            ElementFacts facts = FactsOf(root);
            const ComputedStyle style = StyleOf(root, nullptr, facts);
            Element(root, style, std::move(facts), false, false, ancestors, 0);
        }
        page_.markup = std::move(writer_.Bytes());
        return std::move(page_);
    }

private:
    // The page's style sheets in document order: linked ones of the book and its own
    // style elements.
    void GatherStyleSheets(const xmlNode* n, int depth) {
        if (depth > kDeepestElement) return;
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (NameIs(n->name, "link")) {
                const std::string rel = Lower(Attr(n, "rel"));
                const std::string href = PercentDecoded(Attr(n, "href"));
                const auto it = links_.styleSheetByHref.find(NameFromFile(pageHref_, href.substr(0, href.find('#'))));
                // A sheet linked again counts once, at its last place.
                if (rel.find("stylesheet") != std::string::npos && rel.find("alternate") == std::string::npos &&
                    it != links_.styleSheetByHref.end())
                    rules_.AddStyleSheet(it->second);
            } else if (NameIs(n->name, "style")) {
                std::string css;
                for (const xmlNode* t = n->children; t; t = t->next) AppendNodeText(t, css);
                rules_.AddStyleSheet(css);
            }
            GatherStyleSheets(n->children, depth + 1);
        }
    }

    static std::string_view AttrView(const xmlNode* n, const char* name, std::string& scratch) {
        for (const xmlAttr* a = n->properties; a; a = a->next)
            if (!a->ns && NameIs(a->name, name)) return AttributeView(a, scratch);
        return {};
    }

    static std::string Attr(const xmlNode* n, const char* name) {
        std::string scratch;
        return std::string(AttrView(n, name, scratch));
    }

    static ElementFacts FactsOf(const xmlNode* n) {
        return {IsHtmlElement(n) ? Lower(Str(n->name)) : QualifiedName(n), Attr(n, "class"), Attr(n, "id")};
    }

    // The computed style of n (whose facts are given) below the elements open now.
    ComputedStyle StyleOf(const xmlNode* n, const ComputedStyle* parent, const ElementFacts& facts) const {
        std::string scratch;
        ComputedStyle style = rules_.Compute(facts, openFacts_, AttrView(n, "style", scratch), parent);
        if (MayHaveXmlSpace(n)) {
            const xmlChar* space = xmlGetNsProp(n, BAD_CAST "space", XML_XML_NAMESPACE);
            if (space) {
                if (Str(space) == "preserve") style.whiteSpace = "pre";
                xmlFree(const_cast<xmlChar*>(space));
            }
        }
        return style;
    }

    // Whether n may have xml:space: written on it, or given by default by the page's
    // document type (which libxml2 looks up when the element does not write it).
    static bool MayHaveXmlSpace(const xmlNode* n) {
        for (const xmlAttr* a = n->properties; a; a = a->next)
            if (a->ns && xmlStrEqual(a->name, BAD_CAST "space")) return true;
        const xmlDoc* doc = n->doc;
        return doc && ((doc->intSubset && doc->intSubset->attributes) || (doc->extSubset && doc->extSubset->attributes));
    }

    void CheckSize() const {
        if (writer_.Size() > sizeLimit_)
            throw MarkupError("The page grows beyond " + std::to_string(sizeLimit_ >> 20) +
                              " MB in the book's form; its entities or markup expand without end.");
    }

    // Writes the element n, whose style and facts (FactsOf(n)) are given, and all below it.
    void Element(const xmlNode* n, const ComputedStyle& style, ElementFacts&& facts, bool inHead, bool keepBlanksAbove,
                 std::vector<std::uint32_t>& ancestors, int depth) {
        if (depth >= kDeepestElement)
            throw MarkupError("The page nests its elements more than " + std::to_string(kDeepestElement) +
                              " deep. Readers of the book stop at about that depth and would lose the text below "
                              "it: close elements sooner (old HTML often leaves its <font> tags open).");
        CheckSize();
        const bool html = IsHtmlElement(n);
        // The element stays open above its children while they are written; its facts
        // hold its name as the book writes it.
        openFactsStore_.push_back(std::move(facts));
        openFacts_.push_back(&openFactsStore_.back());
        const std::string_view name = openFactsStore_.back().tag;
        const std::uint16_t code = html ? PageTagCode(name) : 0;
        const bool head = inHead || name == "head";
        const bool keepBlanks = keepBlanksAbove || style.KeepsBlanks();
        // The room for this depth, kept from element to element.
        if (levels_.size() <= static_cast<std::size_t>(depth)) levels_.resize(static_cast<std::size_t>(depth) + 1);
        Level& level = levels_[static_cast<std::size_t>(depth)];
        Content& content = level.content;
        content.leading = TextRun();
        content.children.clear();
        content.tails.clear();
        ReadContent(n, content);
        const std::string_view leading = content.leading.Text();
        const bool empty = leading.empty() && content.children.empty();

        std::uint32_t flags = kFlagOpen;
        if (empty) flags |= kFlagClose;
        if (style.IsBlock()) flags |= kFlagBlock;
        if (head) flags |= kFlagHead;

        const auto offset = static_cast<std::uint32_t>(writer_.Size());
        if (style.BreaksBefore() && (page_.breaks.empty() || page_.breaks.back().offset != offset))
            page_.breaks.push_back({offset, ancestors});

        writer_.Open(flags, code, name);
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            const std::string attr = ns->prefix ? "xmlns:" + Str(ns->prefix) : std::string("xmlns");
            writer_.Attribute(0, attr, Str(ns->href));
        }
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            AssignAttributeName(a, html && !a->ns, attrName_);
            const std::string_view attrName = attrName_;
            std::string_view value = AttributeView(a, attrValue_);
            if (attrName == "id" || attrName == "name") page_.anchors.emplace_back(std::string(value), offset);
            const std::uint16_t attrCode = html && !a->ns ? PageAttributeCode(code, attrName) : 0;
            if (attrName == "href" || attrName == "src") {
                writer_.Attribute(attrCode, attrName, LinkValue(value, ownId_, links_, pageHref_));
                continue;
            }
            if (name == "link" && attrName == "type" && value == "text/x-oeb1-css") value = "text/css";
            unsigned number = 0;
            if (MarkupWriter::IsNumber(value, &number)) writer_.NumberAttribute(attrCode, attrName, number);
            else writer_.Attribute(attrCode, attrName, value);
        }
        writer_.EndAttributes();

        if (!leading.empty()) {
            if (keepBlanks) writer_.Text(leading);
            else if (content.children.empty() || !AllBlank(leading)) writer_.CollapsedText(leading);
            CheckSize();
        }

        // The children's styles, with this element open above them.
        std::vector<ElementFacts>& childFacts = level.childFacts;
        std::vector<ComputedStyle>& styles = level.styles;
        childFacts.clear();
        styles.clear();
        childFacts.reserve(content.children.size());
        styles.reserve(content.children.size());
        for (const xmlNode* child : content.children) {
            childFacts.push_back(FactsOf(child));
            styles.push_back(StyleOf(child, &style, childFacts.back()));
        }
        ancestors.push_back(offset);
        for (std::size_t i = 0; i < content.children.size(); ++i) {
            Element(content.children[i], styles[i], std::move(childFacts[i]), head, keepBlanks, ancestors, depth + 1);
            const std::string_view tail = content.tails[i].Text();
            if (!tail.empty()) {
                if (keepBlanks) {
                    writer_.Text(tail);
                } else {
                    const bool last = i + 1 == content.children.size();
                    const bool drop = AllBlank(tail) && (head || last || styles[i].IsBlock() ||
                                                         (!last && styles[i + 1].IsBlock()));
                    if (!drop) writer_.CollapsedText(tail);
                }
                CheckSize();
            }
            // The child's ancestors: this element and those above it.
            if (styles[i].BreaksAfter()) page_.breaks.push_back({static_cast<std::uint32_t>(writer_.Size()), ancestors});
        }
        ancestors.pop_back();
        openFacts_.pop_back();
        openFactsStore_.pop_back();
        if (!empty) writer_.Close(flags);
    }

    const std::string& ownId_;
    const BookLinks& links_;
    std::size_t sizeLimit_;
    const std::string& pageHref_;
    StyleRules rules_;
    struct Level {
        Content content;
        std::vector<ElementFacts> childFacts;
        std::vector<ComputedStyle> styles;
    };
    std::deque<Level> levels_;                     // by depth; a deque keeps them in place as it grows
    std::deque<ElementFacts> openFactsStore_;      // the elements open above the one encoded
    std::vector<const ElementFacts*> openFacts_;  // the same, as the cascade takes them
    MarkupWriter writer_;
    EncodedPage page_;
    std::string attrName_, attrValue_;  // the attribute written now
};

}  // namespace

void MarkupWriter::Name(std::uint16_t code, std::string_view name) {
    if (code != 0) {
        PutCodePoint(out_, code);
        return;
    }
    const std::size_t length = CodePointCount(name);
    if (length > kLongestValue) throw MarkupError("A tag or attribute name is too long for the book's form.");
    PutCodePoint(out_, kCustomName);
    PutCodePoint(out_, static_cast<std::uint32_t>(length + 1));
    out_ += name;
}

void MarkupWriter::Open(std::uint32_t flags, std::uint16_t code, std::string_view name) {
    out_ += '\0';
    PutCodePoint(out_, flags);
    Name(code, name);
}

void MarkupWriter::Attribute(std::uint16_t code, std::string_view name, std::string_view value) {
    Name(code, name);
    const std::size_t length = CodePointCount(value);
    if (length > kLongestValue)
        throw MarkupError("The value of the attribute \"" + std::string(name) + "\" is longer than the " +
                          std::to_string(kLongestValue) + " characters the book's form can hold.");
    PutCodePoint(out_, static_cast<std::uint32_t>(length + 1));
    out_ += value;
}

void MarkupWriter::NumberAttribute(std::uint16_t code, std::string_view name, unsigned number) {
    Name(code, name);
    PutCodePoint(out_, kNumberMarker);
    PutCodePoint(out_, number + 1);
}

void MarkupWriter::Text(std::string_view utf8) {
    // U+0000 would read as the start of a tag.
    while (!utf8.empty()) {
        const std::size_t nul = utf8.find('\0');
        out_.append(utf8.substr(0, nul));
        if (nul == std::string_view::npos) break;
        utf8.remove_prefix(nul + 1);
    }
}

void MarkupWriter::CollapsedText(std::string_view utf8) {
    // Written in place: room for the whole text, then cut to what it became.
    const std::size_t start = out_.size();
    out_.resize(start + utf8.size());
    char* const begin = out_.data() + start;
    char* to = begin;
    bool inRun = false;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) > ' ') {  // neither a blank nor U+0000
            *to++ = c;
            inRun = false;
        } else if (IsBlank(c)) {
            if (!inRun) *to++ = ' ';
            inRun = true;
        } else {
            // A U+0000 ends a run of blanks like any other character, but is not written.
            if (c != '\0') *to++ = c;
            inRun = false;
        }
    }
    out_.resize(start + static_cast<std::size_t>(to - begin));
}

void MarkupWriter::Close(std::uint32_t flags) {
    out_ += '\0';
    PutCodePoint(out_, (flags & ~kFlagOpen) | kFlagClose);
    out_ += '\0';
}

bool MarkupWriter::IsNumber(std::string_view value, unsigned* number) {
    if (value.empty() || value.size() > 5 || (value.size() > 1 && value[0] == '0')) return false;
    unsigned n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n >= 0xD000) return false;
    *number = n;
    return true;
}

std::string LinkValue(std::string_view value, const std::string& ownId, const BookLinks& links,
                      const std::string& pageHref) {
    const std::string external = "\x03" + std::string(value);
    if (value.empty()) return external;
    if (value[0] == '#') return "\x02" + ownId + std::string(value);
    std::size_t i = 0;
    while (i < value.size() && (std::isalnum(static_cast<unsigned char>(value[i])) || value[i] == '+' ||
                                value[i] == '-' || value[i] == '.'))
        ++i;
    if (i > 0 && i < value.size() && value[i] == ':' && std::isalpha(static_cast<unsigned char>(value[0])))
        return external;  // another scheme: not a file of the book
    const std::size_t hash = value.find('#');
    std::string path = PercentDecoded(value.substr(0, std::min(hash, value.find('?'))));
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    auto it = links.idByHref.find(path);
    // A page in a folder of the package names its neighbours from there.
    if (pageHref.find('/') != std::string::npos || path.find("..") != std::string::npos ||
        path.find("/./") != std::string::npos)
        it = links.idByHref.find(NameFromFile(pageHref, path));
    if (it == links.idByHref.end()) return external;
    std::string out = "\x02" + it->second;
    if (hash != std::string_view::npos && hash + 1 < value.size()) out += std::string(value.substr(hash));
    return out;
}

DocPtr ParsePage(const std::string& bytes, const std::string& url, bool* parsedAsHtml) {
    *parsedAsHtml = false;
    const int size = ParserSize(bytes);
    DocPtr doc;
    std::string declared;
    {
        const QuietParse quiet;
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        if (!ctxt) throw std::bad_alloc();
        ctxt->_private = &declared;
        if (ctxt->sax) ctxt->sax->entityDecl = StopAtEntityDeclaration;
        doc.reset(xmlCtxtReadMemory(ctxt, bytes.data(), size, url.c_str(), nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_HUGE | XML_PARSE_COMPACT));
        xmlFreeParserCtxt(ctxt);
    }
    if (!declared.empty())
        throw MarkupError("The page declares the entity \"" + declared +
                          "\" in its document type; only the predefined entities (&amp; &lt; &gt; &quot; &apos;) "
                          "and character references can be read.");
    if (doc) return doc;
    *parsedAsHtml = true;
    return ParseHtmlPage(bytes, url);
}

DocPtr ParseHtmlPage(const std::string& bytes, const std::string& url) {
    const int size = ParserSize(bytes);
    const QuietParse quiet;
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) throw std::bad_alloc();
    DocPtr doc(htmlCtxtReadMemory(ctxt, bytes.data(), size, url.c_str(), nullptr,
                                  HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                      XML_PARSE_HUGE | HTML_PARSE_COMPACT));
    // The HTML reader takes a NUL between elements for the end of the page and drops
    // everything after it without a word.
    const long consumed = doc ? xmlByteConsumed(ctxt) : -1;
    htmlFreeParserCtxt(ctxt);
    if (doc && consumed >= 0 && consumed < size) {
        const auto at = static_cast<std::size_t>(consumed);
        if (bytes[at] == '\0')
            throw MarkupError("The page holds a NUL character at byte " + std::to_string(at + 1) +
                              ", where reading it as HTML ends; the text after it would be lost. Remove the "
                              "character.");
        throw MarkupError("Reading the page as HTML ends at byte " + std::to_string(at + 1) + " of " +
                          std::to_string(bytes.size()) + "; the text after it would be lost.");
    }
    return doc;
}

EncodedPage EncodePage(const xmlDoc* doc, bool /*parsedAsHtml*/, const std::string& ownId, const BookLinks& links,
                       std::size_t sizeLimit, const std::string& pageHref) {
    PageEncoder encoder(ownId, links, sizeLimit, pageHref);
    return encoder.Encode(doc);
}

}  // namespace quillory::kestrune::lit
