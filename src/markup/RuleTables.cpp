/*
 * Holds the converter's fixed markup rules as text tables and answers questions about tag names
 * and character references from them. The first look-up makes Index build one static Indexes
 * object: the StringLists that Rules hands out, plus hash sets and NameMaps keyed by names folded
 * to lower case. Tag names are folded on the stack with FoldedName, and entity names are tried
 * exactly before folded. ReferenceLengthAt and KnownTagLengthAt let the escaping functions keep
 * recognised references and tags while writing any other "&", "<" and ">" as references.
 */
#include "markup/RuleTables.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// Each row is "tag=attribute|attribute|..."; AllowedAttributeNames hands back the part after "="
// unsplit, and every tag here counts as a known element.
const char kAllowedAttributes[] =
    "a=class|href|id|lang|name|style\r\n"
    "base=href\r\n"
    "big=class|id|lang|style\r\n"
    "blockquote=class|id|lang|style\r\n"
    "body=class|id|lang|style|text\r\n"
    "br=class|clear|id|style\r\n"
    "caption=class|id|lang|style\r\n"
    "cite=class|id|lang|style\r\n"
    "code=class|id|lang|style\r\n"
    "dd=class|id|lang|style\r\n"
    "del=class|id|lang|style\r\n"
    "dfn=class|id|lang|style\r\n"
    "dir=class|id|lang|style\r\n"
    "div=align|class|id|lang|style\r\n"
    "dl=class|id|lang|style\r\n"
    "dt=class|id|lang|style\r\n"
    "em=class|id|lang|style\r\n"
    "font=class|color|face|id|lang|size|style\r\n"
    "h1=class|id|lang|style|align\r\n"
    "h2=class|id|lang|style|align\r\n"
    "h3=class|id|lang|style|align\r\n"
    "h4=class|id|lang|style|align\r\n"
    "h5=class|id|lang|style|align\r\n"
    "h6=class|id|lang|style|align\r\n"
    "hr=class|id|lang|style|align|noshade|size|width\r\n"
    "img=alt|class|id|lang|style|align|border|height|hspace|src|vspace|width\r\n"
    "ins=class|id|lang|style\r\n"
    "kbd=class|id|lang|style\r\n"
    "li=class|id|lang|style\r\n"
    "link=href|id|rel|type\r\n"
    "listing=class|id|lang|style\r\n"
    "menu=class|id|lang|style\r\n"
    "ol=class|id|lang|style\r\n"
    "p=class|id|lang|style|align\r\n"
    "pre=class|id|lang|style\r\n"
    "q=class|id|lang|style|cite\r\n"
    "samp=class|id|lang|style\r\n"
    "small=class|id|lang|style\r\n"
    "span=class|id|lang|style|name\r\n"
    "strong=class|id|lang|style\r\n"
    "sub=class|id|lang|style\r\n"
    "sup=class|id|lang|style\r\n"
    "table=class|id|lang|style|align|bgcolor|border|cellpadding|cellspacing|width\r\n"
    "td=class|id|lang|style|align|bgcolor|colspan|height|nowrap|rowspan|valign|width\r\n"
    "th=class|id|lang|style|align|bgcolor|colspan|height|nowrap|rowspan|scope|valign|width\r\n"
    "tr=bgcolor|valign\r\n"
    "tt=class|id|lang|style\r\n"
    "ul=class|id|lang|style\r\n"
    "var=class|id|lang|style\r\n"
    "xmp=class|id|lang|style\r\n";

// Rows carry their leading mark, so "!--" and "?xml" match the names KnownTagLengthAt reads after
// "<".
const char kVerbatimTags[] =
    "?xml\r\n"
    "?xml-stylesheet\r\n"
    "!--\r\n"
    "!doctype\r\n"
    "head\r\n"
    "html\r\n"
    "style\r\n"
    "title\r\n";

// Start and end tags have separate rows, the end form written with "/" ("/b=/span");
// TagReplacement hands back the text after the first "=".
const char kTagReplacements[] =
    "b=span style=\"font-weight:bold;\"\r\n"
    "/b=/span\r\n"
    "center=div style=\"text-align:center;\"\r\n"
    "/center=/div\r\n"
    "/font=/span\r\n"
    "i=span style=\"font-style:italic;\"\r\n"
    "/i=/span\r\n"
    "plaintext=span style=\"font-family:monospace;\"\r\n"
    "s=span style=\"text-decoration:line-through;\"\r\n"
    "/s=/span\r\n"
    "strike=span style=\"text-decoration:line-through;\"\r\n"
    "/strike=/span\r\n"
    "strong=span style=\"font-weight:bold;\"\r\n"
    "/strong=/span\r\n"
    "u=span style=\"text-decoration:underline;\"\r\n"
    "/u=/span\r\n";

// Both forms are listed because look-ups use the name as written, slash included.
const char kDroppedTags[] =
    "tbody\r\n"
    "/tbody\r\n"
    "tfoot\r\n"
    "/tfoot\r\n"
    "thead\r\n"
    "/thead\r\n";

const char kEmptyElements[] =
    "base\r\n"
    "br\r\n"
    "hr\r\n"
    "img\r\n"
    "link\r\n";

// Rows separated by "|", in ordinal order of their names.
const char kEntityTable[] =
    "AElig=198|AMP=38|Aacute=193|Acirc=194|Agrave=192|Alpha=913|Aring=197|Atilde=195|Auml=196|"
    "Beta=914|COPY=169|Ccedil=199|Chi=935|Dagger=8225|Delta=916|ETH=208|Eacute=201|Ecirc=202|"
    "Egrave=200|Epsilon=917|Eta=919|Euml=203|GT=62|Gamma=915|Iacute=205|Icirc=206|Igrave=204|"
    "Iota=921|Iuml=207|Kappa=922|LT=60|Lambda=923|Mu=924|Ntilde=209|Nu=925|OElig=338|"
    "Oacute=211|Ocirc=212|Ograve=210|Omega=937|Omicron=927|Oslash=216|Otilde=213|Ouml=214|"
    "Phi=934|Pi=928|Prime=8243|Psi=936|QUOT=34|REG=174|Rho=929|Scaron=352|Sigma=931|THORN=222|"
    "TRADE=8482|Tau=932|Theta=920|Uacute=218|Ucirc=219|Ugrave=217|Upsilon=933|Uuml=220|Xi=926|"
    "Yacute=221|Yuml=376|Zeta=918|aacute=225|aafs=8301|acirc=226|acute=180|aelig=230|"
    "agrave=224|alefsym=8501|alpha=945|and=8743|ang=8736|apos=39|aring=229|ass=8299|asymp=8776|"
    "atilde=227|auml=228|bdquo=8222|beta=946|brvbar=166|bull=8226|cap=8745|ccedil=231|"
    "cedil=184|cent=162|chi=967|circ=710|clubs=9827|cong=8773|copy=169|crarr=8629|cup=8746|"
    "curren=164|dArr=8659|dagger=8224|darr=8595|deg=176|delta=948|diams=9830|divide=247|"
    "eacute=233|ecirc=234|egrave=232|empty=8709|emsp=8195|ensp=8194|epsilon=949|equiv=8801|"
    "eta=951|eth=240|euml=235|euro=8364|exist=8707|fnof=402|forall=8704|frac12=189|frac14=188|"
    "frac34=190|frasl=8260|gamma=947|ge=8805|hArr=8660|harr=8596|hearts=9829|hellip=8230|"
    "iacute=237|iafs=8300|icirc=238|iexcl=161|igrave=236|image=8465|infin=8734|int=8747|"
    "iota=953|iquest=191|isin=8712|iss=8298|iuml=239|kappa=954|lArr=8656|lambda=955|lang=9001|"
    "laquo=171|larr=8592|lceil=8968|ldquo=8220|le=8804|lfloor=8970|lowast=8727|loz=9674|"
    "lre=8234|lrm=8206|lro=8237|lsaquo=8249|lsquo=8216|macr=175|mdash=8212|micro=181|"
    "middot=183|minus=8722|mu=956|nabla=8711|nads=8302|nbsp=160|ndash=8211|ne=8800|ni=8715|"
    "nods=8303|not=172|notin=8713|nsub=8836|ntilde=241|nu=957|oacute=243|ocirc=244|oelig=339|"
    "ograve=242|oline=8254|omega=969|omicron=959|oplus=8853|or=8744|ordf=170|ordm=186|"
    "oslash=248|otilde=245|otimes=8855|ouml=246|para=182|part=8706|pdf=8236|permil=8240|"
    "perp=8869|phi=966|pi=960|piv=982|plusmn=177|pound=163|prime=8242|prod=8719|prop=8733|"
    "psi=968|quot=34|rArr=8658|radic=8730|rang=9002|raquo=187|rarr=8594|rceil=8969|rdquo=8221|"
    "real=8476|reg=174|rfloor=8971|rho=961|rle=8235|rlm=8207|rlo=8238|rsaquo=8250|rsquo=8217|"
    "sbquo=8218|scaron=353|sdot=8901|sect=167|shy=173|sigma=963|sigmaf=962|sim=8764|"
    "spades=9824|sub=8834|sube=8838|sum=8721|sup=8835|sup1=185|sup2=178|sup3=179|supe=8839|"
    "szlig=223|tau=964|there4=8756|theta=952|thetasym=977|thinsp=8201|thorn=254|tilde=732|"
    "times=215|trade=8482|uArr=8657|uacute=250|uarr=8593|ucirc=251|ugrave=249|uml=168|"
    "upsih=978|upsilon=965|uuml=252|weierp=8472|xi=958|yacute=253|yen=165|yuml=255|zeta=950|"
    "zwj=8205|zwnj=8204|zwsp=8203";

// Only ASCII A to Z change and bytes above 127 are kept, so folding never depends on a locale.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Looked up by std::string_view: a look-up allocates nothing.
using NameSet = std::unordered_set<std::string, StringViewHash, std::equal_to<>>;
// A table of names and their values, built once and then only read, looked up for every
// tag and reference of a page: open addressing over a power-of-two table of entry
// numbers, the first row of a name kept (as std::unordered_map::emplace does).
class NameMap {
public:
    // A name already present is ignored, so the first row wins: in entityFolded, "eacute" keeps
    // the "Eacute" row because that row comes first in the table.
    void emplace(std::string name, std::string value) {
        if (Slot(name) != kNone) return;
        entries_.emplace_back(std::move(name), std::move(value));
        // The slots are rebuilt at double size (64 at least) once they would be more than half
        // full, so a probe always meets an empty slot: the 1st entry makes 64 slots and the 33rd
        // makes 128. The size stays a power of two, which the masks in Slot and Place need.
        if (entries_.size() * 2 > slots_.size()) {
            slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
            for (std::size_t e = 0; e < entries_.size(); ++e) Place(e);
        } else {
            Place(entries_.size() - 1);
        }
    }
    // The value of name, or nullptr.
    const std::string* Find(std::string_view name) const {
        // The pointer refers into entries_; the NameMaps here live in the static Indexes, filled
        // in its constructor and only read afterwards, so it stays valid.
        const std::size_t e = Slot(name);
        return e == kNone ? nullptr : &entries_[e].second;
    }
    // Answers 0 or 1 as std::unordered_set::count does, so IsKnownElement can test maps and sets
    // alike.
    std::size_t count(std::string_view name) const { return Slot(name) == kNone ? 0 : 1; }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    // The entry of name, or kNone.
    std::size_t Slot(std::string_view name) const {
        // A map with nothing emplaced has no slots to mask, so it answers kNone at once.
        if (slots_.empty()) return kNone;
        const std::size_t mask = slots_.size() - 1;
        // Linear probing from the hash: slots are tried one after another, wrapping round, until
        // the name or an empty slot is met.
        for (std::size_t slot = StringViewHash()(name) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = slots_[slot];
            if (entry == 0) return kNone;
            // Slots store the entry index plus one so that 0 can mark an empty slot.
            if (entries_[entry - 1].first == name) return entry - 1;
        }
    }
    // Only called while at least half the slots are free, so the search for an empty slot ends.
    void Place(std::size_t e) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = StringViewHash()(entries_[e].first) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<std::uint32_t>(e + 1);
    }

    std::vector<std::pair<std::string, std::string>> entries_;
    std::vector<std::uint32_t> slots_;  // entry number + 1; 0: empty
};

// A name folded to lower case in a buffer of its own: names of tags and entities are
// short and stay on the stack; a longer one (never in a table) goes to the heap.
class FoldedName {
public:
    explicit FoldedName(std::string_view s) {
        // Names of at most 32 bytes go into small_; longer ones go into large_, sized first so its
        // data has room.
        char* out = s.size() <= sizeof small_ ? small_ : (large_.resize(s.size()), large_.data());
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        view_ = std::string_view(out, s.size());
    }
    // Copying is removed because view_ points into this object's own small_; a copy would keep
    // pointing at the source's buffer.
    FoldedName(const FoldedName&) = delete;
    FoldedName& operator=(const FoldedName&) = delete;
    std::string_view View() const { return view_; }

private:
    char small_[32];
    std::string large_;
    std::string_view view_;
};

// Indexes over the lists, keyed by the folded name; the first row of a name wins, as in
// a search in table order.
struct Indexes {
    // rules keeps the tables as StringLists for Rules(); the sets and maps below are derived from
    // those lists.
    ConversionRules rules;
    NameSet verbatim, dropped, empty;
    NameMap replacements, allowed;
    NameMap entityExact, entityFolded;

    Indexes() {
        rules.allowedAttributes.SetText(kAllowedAttributes);
        rules.verbatimTags.SetText(kVerbatimTags);
        rules.tagReplacements.SetText(kTagReplacements);
        rules.droppedTags.SetText(kDroppedTags);
        rules.emptyElements.SetText(kEmptyElements);
        // Entity rows are separated by "|"; turning the separators into line breaks lets SetText
        // split them like the other tables.
        std::string entities(kEntityTable);
        for (char& c : entities)
            if (c == '|') c = '\n';
        rules.entityTable.SetText(entities);

        for (const auto& l : rules.verbatimTags) verbatim.insert(Folded(l));
        for (const auto& l : rules.droppedTags) dropped.insert(Folded(l));
        for (const auto& l : rules.emptyElements) empty.insert(Folded(l));
        AddPairs(rules.tagReplacements, replacements);
        AddPairs(rules.allowedAttributes, allowed);
        for (const auto& l : rules.entityTable) {
            const std::size_t eq = l.find('=');
            // entityExact is keyed by the name as written and entityFolded by its folded form,
            // keeping the first row of each folded name; EntityNumber tries exact first.
            entityExact.emplace(l.substr(0, eq), l.substr(eq + 1));
            entityFolded.emplace(Folded(l.substr(0, eq)), l.substr(eq + 1));
        }
    }

    // Rows split at the first "=", so values may hold "=" themselves, as the style attributes in
    // kTagReplacements do.
    static void AddPairs(const StringList& list, NameMap& map) {
        for (const auto& l : list) {
            const std::size_t eq = l.find('=');
            map.emplace(Folded(l.substr(0, eq)), l.substr(eq + 1));
        }
    }
};

const Indexes& Index() {
    // A function-local static is built once, on the first call, and shared by every look-up after
    // it.
    static const Indexes index;
    return index;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Names and numbers of a reference hold at most ten characters between "&" and ";".
constexpr std::size_t kMaxReferenceText = 10;

}  // namespace

// The lists come back as written, not folded.
const ConversionRules& Rules() { return Index().rules; }

// The name is folded into a stack buffer for the look-up, so "HEAD" and "head" answer alike
// without allocating for short names.
bool IsVerbatimTag(std::string_view name) { return Index().verbatim.count(FoldedName(name).View()) > 0; }
bool IsDroppedTag(std::string_view name) { return Index().dropped.count(FoldedName(name).View()) > 0; }
bool IsEmptyElement(std::string_view name) { return Index().empty.count(FoldedName(name).View()) > 0; }

// Gives nullptr for a name without a row; "B" and "b" both give the bold span text, and "/I" gives
// "/span".
const std::string* TagReplacement(std::string_view name) {
    return Index().replacements.Find(FoldedName(name).View());
}

std::string_view AllowedAttributeNames(std::string_view tagName) {
    const std::string* names = Index().allowed.Find(FoldedName(tagName).View());
    // An unknown tag gives an empty view; a found one refers into the static index.
    return names ? std::string_view(*names) : std::string_view();
}

std::string_view EntityNumber(std::string_view name) {
    const Indexes& index = Index();
    // A name with no exact row, such as "amp" or "EACUTE", is looked up folded, where the first
    // row of that folded name ("AMP", "Eacute") answers.
    if (const std::string* exact = index.entityExact.Find(name)) return *exact;
    if (const std::string* folded = index.entityFolded.Find(FoldedName(name).View())) return *folded;
    return {};
}

ReferenceKind ClassifyReference(std::string_view candidate, std::string_view& name) {
    // One leading "#" is dropped and name receives the rest, so "#160" yields name "160" while
    // candidate still shows the "#".
    if (!candidate.empty() && candidate.front() == '#') candidate.remove_prefix(1);
    name = candidate;
    if (candidate.empty()) return ReferenceKind::None;
    // Hex needs a leading lowercase "x" and at least one more character, every one a hex digit:
    // "x1F" qualifies, but "x" alone and "xi" do not.
    bool digits = true, hex = candidate.size() > 1 && candidate.front() == 'x', alnum = true;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        const char c = candidate[i];
        if (!IsDigit(c)) digits = false;
        if (i > 0 && !IsHexDigit(c)) hex = false;
        if (!IsDigit(c) && !IsLetter(c)) alnum = false;
    }
    // "#160" and "#x1F" are numeric, "eacute" and "x" are named, and "2a", "a-b" and an empty
    // candidate ("&;" or "&#;") are none.
    if (digits || hex) return ReferenceKind::Numeric;
    if (alnum && IsLetter(candidate.front())) return ReferenceKind::Named;
    return ReferenceKind::None;
}

std::size_t ReferenceLengthAt(std::string_view text, std::size_t amp) {
    // Returns the length from "&" through ";" inclusive, or 0 when the text at amp is not a
    // reference a page may keep.
    if (amp >= text.size() || text[amp] != '&') return 0;
    const std::size_t from = amp + 1;
    std::size_t end = from;
    while (end < text.size() && end - from <= kMaxReferenceText && text[end] != ';') ++end;
    // The scan above stops at ";" or one character past the limit, so a candidate of eleven or
    // more characters, or one without ";", gives 0.
    if (end >= text.size() || text[end] != ';' || end - from > kMaxReferenceText) return 0;
    const std::string_view candidate = text.substr(from, end - from);
    std::string_view name;
    switch (ClassifyReference(candidate, name)) {
        // "&#160;" gives 6, while a numeric form without "#", such as "&x1F;", gives 0.
        case ReferenceKind::Numeric:
            // Only "&#..." is a numeric reference in a page.
            if (candidate.front() != '#') return 0;
            break;
        case ReferenceKind::Named:
            // A named reference counts only when EntityNumber knows it ("&eacute;" gives 8,
            // "&foo;" gives 0); "&#name;" is refused because "#" belongs to numbers.
            if (candidate.front() == '#' || EntityNumber(name).empty()) return 0;
            break;
        case ReferenceKind::None:
            return 0;
    }
    return end - amp + 1;
}

std::string EscapeLooseAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        // Text between ampersands is copied in blocks: "R&D &amp; &copy;" becomes "R&amp;D &amp;
        // &copy;".
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t ref = ReferenceLengthAt(text, amp);
        if (ref > 0) {
            out.append(text.substr(amp, ref));
            i = amp + ref;
        } else {
            out.append("&amp;");
            // Only the "&" is consumed, so a reference right after a loose "&" ("&&amp;") is still
            // kept.
            i = amp + 1;
        }
    }
    return out;
}

bool IsKnownElement(std::string_view name) {
    if (name.empty()) return false;
    const Indexes& index = Index();
    // A tag counts as known when any table holds its folded name, including only as an end-form
    // replacement ("/font").
    const std::string folded = Folded(name);
    return index.allowed.count(folded) || index.replacements.count(folded) || index.replacements.count("/" + folded) ||
           index.dropped.count(folded) || index.empty.count(folded) || index.verbatim.count(folded);
}

std::size_t KnownTagLengthAt(std::string_view text, std::size_t lt) {
    if (lt >= text.size() || text[lt] != '<') return 0;
    const std::size_t n = text.size();
    std::size_t i = lt + 1;
    // An end tag is "/" followed by a name; no "?" or "!" mark may follow the slash.
    const bool endTag = i < n && text[i] == '/';
    if (endTag) ++i;
    const std::size_t nameStart = i;
    // "?xml" and "!--" of the verbatim table begin with their mark.
    if (!endTag && i < n && (text[i] == '?' || text[i] == '!')) ++i;
    while (i < n && (IsLetter(text[i]) || IsDigit(text[i]) || (i > nameStart && text[i] == '-'))) ++i;
    // Running out of text right after the name, or an unknown name, means no tag; "-" is allowed
    // after the first character so "!--" and "?xml-stylesheet" read as whole names.
    if (i >= n || !IsKnownElement(text.substr(nameStart, i - nameStart))) return 0;
    // A tag stays on its line; its attributes are name, name=value, name="value" or
    // name='value'.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto nameChar = [](char c) {
        return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
    };
    // Each round skips blanks (space and tab only, so a line break inside the tag rejects it) and
    // then expects ">", "/>", "?>" or one attribute.
    while (true) {
        const std::size_t before = i;
        while (i < n && blank(text[i])) ++i;
        if (i >= n) return 0;
        // For "<span style=\"x\">" this returns 16.
        if (text[i] == '>') return i - lt + 1;
        // "/>" closes start tags only, and "?>" only a tag that began with "<?".
        if ((text[i] == '/' || (text[i] == '?' && text[lt + 1] == '?')) && !endTag && i + 1 < n && text[i + 1] == '>')
            return i - lt + 2;
        // End tags take no attributes, and each attribute must follow at least one blank: "<p
        // a=1b=2>" is refused at "b".
        if (endTag || i == before || !nameChar(text[i])) return 0;
        while (i < n && nameChar(text[i])) ++i;
        if (i < n && text[i] == '=') {
            ++i;
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                // The closing quote is looked for on this line only: a page of unclosed
                // quotes costs one pass, not one per "<".
                std::size_t close = i + 1;
                while (close < n && text[close] != text[i] && text[close] != '\r' && text[close] != '\n') ++close;
                // A quote left unclosed on its line rejects the whole tag.
                if (close >= n || text[close] != text[i]) return 0;
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < n && !blank(text[i]) && text[i] != '>' && text[i] != '<' && text[i] != '"' && text[i] != '\'' &&
                       text[i] != '\r' && text[i] != '\n')
                    ++i;
                // "=" with nothing valid after it, as in "<p a=>", is not an attribute.
                if (i == valueStart) return 0;
            }
        }
    }
}

std::string EscapeTitleText(std::string_view text) {
    std::string out;
    // Loose "&" are escaped first; then every "<" and ">" becomes a reference, even in a known
    // tag: "a<b> & c" gives "a&lt;b&gt; &amp; c".
    for (const char c : EscapeLooseAmpersands(text)) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string EscapeLooseMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A known tag stays markup with only its loose "&" escaped (an href "p?a=1&b=2" gains
        // "&amp;"); any other "<" becomes "&lt;": "<b>x</b> < y" gives "<b>x</b> &lt; y", and
        // "<script>" gives "&lt;script&gt;".
        if (c == '<') {
            const std::size_t tag = KnownTagLengthAt(text, i);
            if (tag > 0) {
                out += EscapeLooseAmpersands(text.substr(i, tag));
                i += tag;
            } else {
                out += "&lt;";
                ++i;
            }
        } else if (c == '>') {
            out += "&gt;";
            ++i;
        } else if (c == '&') {
            const std::size_t ref = ReferenceLengthAt(text, i);
            if (ref > 0) {
                out.append(text.substr(i, ref));
                i += ref;
            } else {
                out += "&amp;";
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace quillory
