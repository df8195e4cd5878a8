#pragma once
// Shared markup helpers (src/markup): scanning a page's tags for quoted attributes,
// ignoring ASCII case, and the named anchors of a page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/TextUtils.h"

namespace quillory {

// Zero-based offset of the first occurrence of needle (written in lower case) in text at or
// after from, ignoring ASCII case; npos when there is none.
std::size_t FindLowerCaseNeedle(std::string_view text, std::string_view needle, std::size_t from);

// Every place of several needles in text, ignoring ASCII case, found in one pass over it:
// places[k] holds the zero-based offsets where needles[k] stands, in order. The needles
// are written in lower case, hold three characters or more, and all begin with the same
// character that is no letter (as tags do with "<"); at most eight of them.
std::vector<std::vector<std::size_t>> FindLowerCaseNeedlePlaces(std::string_view text,
                                                                 const std::vector<std::string_view>& needles);

// The next occurrence of a fixed needle at or after a position, ignoring ASCII case.
// The scans below ask for ever later positions, so the last answer is reused while it
// still lies ahead: each needle costs about one pass over the page however many tags
// the page has.
class NextFinder {
public:
    NextFinder(const std::string& text, std::string needle) : text_(text), needle_(std::move(needle)) {}
    // One-based position of the first occurrence at or after from (one-based), 0 if none.
    int At(int from) {
        if (known_ && askedFrom_ <= from && (hit_ == 0 || hit_ >= from)) return hit_;
        known_ = true;
        askedFrom_ = from;
        const long long lastStart = static_cast<long long>(text_.size()) - static_cast<long long>(needle_.size()) + 1;
        hit_ = from > lastStart ? 0 : FindText(needle_, text_, from, Match::IgnoringCase);
        return hit_;
    }

private:
    const std::string& text_;
    std::string needle_;
    bool known_ = false;
    int askedFrom_ = 0;
    int hit_ = 0;
};

// One attribute of the form name="value" (or name='value': the quote that ends
// nameAndQuote) searched inside tag bodies.
class QuotedAttribute {
public:
    QuotedAttribute(const std::string& text, const std::string& nameAndQuote)
        : text_(text), attr_(text, nameAndQuote), quote_(text, nameAndQuote.substr(nameAndQuote.size() - 1)),
          length_(static_cast<int>(nameAndQuote.size())) {}
    // The value inside the body [bodyFirst, bodyEnd) (one-based): false when the
    // attribute or its closing quote is not inside the body.
    bool Find(int bodyFirst, int bodyEnd, std::string& value) {
        const int a = attr_.At(bodyFirst);
        if (a == 0 || a + length_ > bodyEnd) return false;
        const int first = a + length_;
        const int q = quote_.At(first);
        if (q == 0 || q >= bodyEnd) return false;
        value = text_.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(q - first));
        return true;
    }

private:
    const std::string& text_;
    NextFinder attr_, quote_;
    int length_;
};

// One scan over a page: for every occurrence of opening ("<a", "<img", "<link"), the
// quoted value of the attribute (given as name=" and found in double or single quotes)
// inside the tag body goes to take(value). The body runs to the next ">"; the next
// search starts one character after the previous opening.
template <typename Take>
void ScanTags(const std::string& page, const char* opening, const char* attribute, Take take) {
    NextFinder open(page, opening), close(page, ">");
    std::string singleQuoted(attribute);
    singleQuoted.back() = '\'';
    QuotedAttribute attr(page, attribute), singleAttr(page, singleQuoted);
    const int openLength = static_cast<int>(std::char_traits<char>::length(opening));
    std::string value;
    for (int at = open.At(1); at > 0; at = open.At(at + 1)) {
        const int bodyFirst = at + openLength;
        const int gt = close.At(bodyFirst);
        if (gt > 0 && (attr.Find(bodyFirst, gt, value) || singleAttr.Find(bodyFirst, gt, value))) take(std::move(value));
    }
}

// The named anchors of the page at path as "page#anchor" lines, in order of first
// appearance, each name once (ignoring case). Only name="..." attributes of tags that
// begin with "<a" count. Anchor names holding "=" are left out: they could not be told
// apart from their values in the table of contents' name=value lists. Names holding a
// line break are left out too: the list travels as lines. Empty for a missing file.
std::string ListNamedAnchors(const std::string& path);

}  // namespace quillory
