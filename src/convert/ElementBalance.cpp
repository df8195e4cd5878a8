#include "convert/ElementBalance.h"

#include <string_view>
#include <vector>

#include "convert/PageText.h"
#include "convert/TextMemo.h"
#include "markup/TagScan.h"
#include "platform/LargeMemory.h"
#include "text/TextUtils.h"

namespace quillory {

namespace {

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsNameChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const std::string_view n : names)
        if (name == n) return true;
    return false;
}

bool IsEmptyElementName(std::string_view name) {
    return IsOneOf(name, {"area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex", "link",
                          "meta", "param", "wbr"});
}

// Does a start tag of `opening` end a paragraph? (Asked for every tag inside one: told
// by the name's length first.)
bool EndsParagraph(std::string_view t) {
    switch (t.size()) {
        case 1:
            return t == "p";
        case 2:
            return t == "dd" || t == "dl" || t == "dt" || (t[0] == 'h' && t[1] >= '1' && t[1] <= '6') || t == "hr" ||
                   t == "li" || t == "ol" || t == "td" || t == "th" || t == "tr" || t == "ul";
        case 3:
            return t == "dir" || t == "div" || t == "pre" || t == "xmp";
        case 4:
            return t == "form" || t == "menu";
        case 5:
            return t == "table";
        case 6:
            return t == "center";
        case 7:
            return t == "address" || t == "listing";
        case 8:
            return t == "fieldset";
        case 10:
            return t == "blockquote";
        default:
            return false;
    }
}

// Does a start tag of `opening` end the element `open` that HTML leaves open?
bool EndsOpenElement(std::string_view opening, std::string_view open) {
    if (open == "p") return EndsParagraph(opening);
    if (open == "li") return opening == "li";
    if (open == "dt" || open == "dd") return opening == "dt" || opening == "dd";
    if (open == "td" || open == "th") return opening == "td" || opening == "th" || opening == "tr";
    if (open == "tr") return opening == "tr";
    if (open == "option") return opening == "option";
    if (open == "head") return opening == "body";
    return false;
}

// One attribute of a start tag, as views into the tag.
struct Attribute {
    std::string_view name, value;
};

// Reads the attribute that starts at text[i] (not a blank); i moves past it.
Attribute ReadAttribute(std::string_view text, std::size_t& i, bool& changed) {
    const std::size_t n = text.size();
    const std::size_t b = i;
    while (i < n && !IsBlank(text[i]) && text[i] != '=') ++i;
    Attribute a{text.substr(b, i - b), {}};
    std::size_t j = i;
    while (j < n && IsBlank(text[j])) ++j;
    if (j >= n || text[j] != '=') {
        a.value = a.name;  // a name without value is its own value
        changed = true;
        return a;
    }
    ++j;
    while (j < n && IsBlank(text[j])) ++j;
    if (j < n && (text[j] == '"' || text[j] == '\'')) {
        const char quote = text[j];
        const std::size_t close = text.find(quote, j + 1);
        const std::size_t end = close == std::string_view::npos ? n : close;
        a.value = text.substr(j + 1, end - j - 1);
        if (quote != '"' || close == std::string_view::npos) changed = true;
        i = close == std::string_view::npos ? n : close + 1;
    } else {
        std::size_t e = j;
        while (e < n && !IsBlank(text[e])) ++e;
        a.value = text.substr(j, e - j);
        changed = true;
        i = e;
    }
    return a;
}

bool IsValidName(std::string_view name) {
    if (name.empty() || !IsLetter(name[0])) return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

// The attributes of a start tag (the text between its name and its ">" or "/>") written
// as XML wants them: names in lower case, every value in double quotes, a name without value given its own
// name as value, a repeated name left out. Answers false when they are fine as written.
bool RewriteAttributes(std::string_view text, std::string& out, std::vector<Attribute>& attributes) {
    attributes.clear();
    bool changed = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const Attribute a = ReadAttribute(text, i, changed);
        bool keep = IsValidName(a.name);
        for (const Attribute& other : attributes) keep = keep && other.name != a.name;
        if (!keep) {
            changed = true;
            continue;
        }
        attributes.push_back(a);
    }
    if (!changed) return false;
    out.clear();
    for (const Attribute& a : attributes) {
        out += ' ';
        for (char c : a.name) out += Lower(c);
        out += "=\"";
        for (char c : a.value) {
            if (c == '"') out += "&#34;";
            else if (c == '<') out += "&#60;";
            else out += c;
        }
        out += '"';
    }
    return true;
}

// The balanced page goes into a string as it is.
class PlainPage {
public:
    PlainPage(std::string& out, std::size_t from) : out_(out), from_(from) {}
    void Append(std::string_view text) { out_.append(text); }
    void Put(char c) { out_ += c; }
    void Reading(const char*) {}
    void PutBeforeLastBreaks(std::string_view text) {
        std::size_t tail = out_.size();
        while (tail > from_ && (out_[tail - 1] == '\r' || out_[tail - 1] == '\n')) --tail;
        out_.insert(tail, text);
    }
    void Finish() {}

private:
    std::string& out_;
    std::size_t from_;
};

// Walks the page's markup once, writing the balanced page into Page (PlainPage or
// LineFinisher) and keeping the elements open at each point. What stays as it is (text,
// and tags already written as the page wants them) is handed over in runs as long as
// possible: a run ends only where something is left out or written differently.
template <typename Page>
class ElementBalancer {
public:
    ElementBalancer(std::string_view page, Page& out) : page_(page), out_(out) {}

    void Run() {
        const std::size_t n = page_.size();
        while (i_ < n) {
            out_.Reading(page_.data() + kept_);
            const std::size_t lt = page_.find('<', i_);
            if (lt == std::string_view::npos) {
                i_ = n;
                break;
            }
            i_ = lt;
            const char next = lt + 1 < n ? page_[lt + 1] : '\0';
            if (next == '!')
                Declaration(lt);
            else if (next == '?')
                ProcessingInstruction(lt);
            else
                Tag(lt, next == '/');
        }
        HandOver(n);
        CloseStillOpen();
        out_.Finish();
    }

private:
    // Hands over the page as it is from the end of the last run up to `to`.
    void HandOver(std::size_t to) {
        if (to > kept_) out_.Append(page_.substr(kept_, to - kept_));
        kept_ = to;
    }

    // page[from, i_) is left out or written differently: the run before it is handed
    // over, and the next run starts at i_.
    void Replace(std::size_t from) {
        HandOver(from);
        kept_ = i_;
        out_.Reading(page_.data() + kept_);
    }

    // The first ">" at or after a position. The positions asked for only grow, so the last
    // answer serves while it lies ahead: a page of "<" without ">" costs one search, not
    // one per "<".
    std::size_t NextGt(std::size_t at) {
        if (!gtKnown_ || (knownGt_ != std::string_view::npos && knownGt_ < at)) {
            knownGt_ = page_.find('>', at);
            gtKnown_ = true;
        }
        return knownGt_;
    }

    bool StartsWith(std::size_t at, std::string_view s) const { return page_.substr(at, s.size()) == s; }

    // A "<" that starts no tag is a character of the text.
    void LooseLt() {
        const std::size_t lt = i_++;
        Replace(lt);
        out_.Append("&lt;");
    }

    // "<!": a comment goes, a CDATA section stays, a declaration goes.
    void Declaration(std::size_t lt) {
        if (StartsWith(lt, "<!--")) {
            // A comment goes whole; one that never ends goes to the next ">".
            const std::size_t close = page_.find("-->", lt + 4);
            if (close != std::string_view::npos) {
                i_ = close + 3;
            } else {
                const std::size_t gt = NextGt(lt);
                i_ = gt == std::string_view::npos ? page_.size() : gt + 1;
            }
            Replace(lt);
            return;
        }
        if (StartsWith(lt, "<![CDATA[")) {
            const std::size_t end = page_.find("]]>", lt + 9);
            if (end != std::string_view::npos) {
                i_ = end + 3;  // stays as it is
                return;
            }
        }
        // A declaration (a second DOCTYPE) has no place inside the page.
        const std::size_t gt = NextGt(lt);
        if (gt == std::string_view::npos) {
            LooseLt();
            return;
        }
        i_ = gt + 1;
        Replace(lt);
    }

    // "<?": a processing instruction stays, an XML declaration inside the page goes.
    void ProcessingInstruction(std::size_t lt) {
        const std::size_t gt = NextGt(lt);
        if (gt == std::string_view::npos) {
            LooseLt();
            return;
        }
        i_ = gt + 1;
        if (StartsWith(lt, "<?xml") && lt + 5 < page_.size() && IsBlank(page_[lt + 5])) Replace(lt);
    }

    void Tag(std::size_t lt, bool endTag) {
        const std::size_t nameAt = lt + (endTag ? 2 : 1);
        const std::size_t gt = NextGt(lt);
        if (nameAt >= page_.size() || !IsLetter(page_[nameAt]) || gt == std::string_view::npos) {
            LooseLt();
            return;
        }
        std::size_t nameEnd = nameAt;
        while (nameEnd < gt && IsNameChar(page_[nameEnd])) ++nameEnd;
        name_.assign(page_.data() + nameAt, nameEnd - nameAt);
        bool lowerCase = true;
        for (char& c : name_) {
            const char l = Lower(c);
            lowerCase = lowerCase && l == c;
            c = l;
        }
        i_ = gt + 1;
        if (endTag)
            EndTag(lt, lowerCase && nameEnd == gt);
        else
            StartTag(lt, nameEnd, gt, lowerCase);
    }

    // An end tag closes what is open inside its element, then the element; with nothing
    // of its name open it goes. (asWritten: the tag is "</name>" already.)
    void EndTag(std::size_t lt, bool asWritten) {
        std::size_t k = open_.size();
        while (k > 0 && open_[k - 1] != name_) --k;
        if (k == open_.size() && k > 0 && asWritten) {
            open_.pop_back();  // closes the innermost element as it stands
            return;
        }
        Replace(lt);
        if (k == 0) return;
        while (open_.size() >= k) CloseTop();
    }

    void StartTag(std::size_t lt, std::size_t nameEnd, std::size_t gt, bool lowerCase) {
        const bool selfClosed = page_[gt - 1] == '/' && gt - 1 >= nameEnd;
        const std::size_t attributesEnd = selfClosed ? gt - 1 : gt;
        if (!open_.empty() && EndsOpenElement(name_, open_.back())) {
            HandOver(lt);
            while (!open_.empty() && EndsOpenElement(name_, open_.back())) CloseTop();
        }
        const std::string_view attributeText = page_.substr(nameEnd, attributesEnd - nameEnd);
        const MemoAnswer attributes = attributeMemo_.Of(attributeText, [this](std::string_view text) {
            std::pair<bool, std::string> r;
            r.first = RewriteAttributes(text, r.second, attributeList_);
            return r;
        });
        const bool rewritten = attributes.flag;
        const bool empty = selfClosed || IsEmptyElementName(name_);
        if (rewritten || !lowerCase || (empty && !selfClosed)) {
            // The tag is put together first and handed over whole: the page may overwrite
            // the markup it was read from once it is handed over.
            tag_.assign(1, '<');
            tag_ += name_;
            if (rewritten) {
                tag_ += attributes.text;
                tag_ += empty ? " />" : ">";
            } else {
                tag_ += attributeText;
                tag_ += selfClosed ? "/>" : (empty ? " />" : ">");
            }
            Replace(lt);
            out_.Append(tag_);
        }
        if (empty) return;
        if (name_ == "style") {
            StyleRules();
            return;
        }
        open_.push_back(name_);
    }

    // Style rules pass as they are, up to the end of the element.
    void StyleRules() {
        std::size_t end = FindLowerCaseNeedle(page_, "</style", i_);
        if (end == std::string_view::npos) end = page_.size();
        HandOver(end);
        const std::size_t endGt = end < page_.size() ? page_.find('>', end) : std::string_view::npos;
        i_ = endGt == std::string_view::npos ? page_.size() : endGt + 1;
        Replace(end);
        out_.Append("</style>");
    }

    void CloseTop() {
        tag_.assign("</", 2);
        tag_ += open_.back();
        tag_ += '>';
        out_.Append(tag_);
        open_.pop_back();
    }

    // Elements still open close before the page's last line break.
    void CloseStillOpen() {
        if (open_.empty()) return;
        std::string closing;
        while (!open_.empty()) {
            closing += "</";
            closing += open_.back();
            closing += '>';
            open_.pop_back();
        }
        out_.PutBeforeLastBreaks(closing);
    }

    std::string_view page_;
    Page& out_;
    std::size_t i_ = 0;
    std::size_t kept_ = 0;                 // where the run not yet handed over starts
    std::size_t knownGt_ = 0;
    bool gtKnown_ = false;
    std::vector<std::string> open_;
    std::string name_;                     // the name of the tag at hand, in lower case
    TextMemo attributeMemo_;  // start tags' attribute lists, rewritten
    std::string tag_;                      // the tag as written
    std::vector<Attribute> attributeList_; // reused from tag to tag
};

}  // namespace

void BalanceElements(std::string& page, std::size_t from) {
    if (from >= page.size()) return;
    std::string out;
    ReserveLargeText(out, page.size() + page.size() / 16 + 64);
    out.append(page, 0, from);
    PlainPage sink(out, from);
    ElementBalancer<PlainPage>(std::string_view(page).substr(from), sink).Run();
    page.swap(out);
}

void BalanceElementsAndFinishLines(std::string& memory, std::size_t from, std::string_view prefix,
                                   std::string& page) {
    PageBuffer buffer(memory, 0, from);
    buffer.Append(prefix.data(), prefix.size());
    const std::string_view text(memory.data() + from, memory.size() - from);
    if (!text.empty()) {
        LineFinisher sink(buffer);
        ElementBalancer<LineFinisher>(text, sink).Run();
    }
    buffer.Take(page);
}

}  // namespace quillory
