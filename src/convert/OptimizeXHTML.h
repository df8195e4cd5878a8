#pragma once
#include <string>

#include "text/StringList.h"

namespace quillory {

// The HTML pass: turns an old HTML document into an OEB 1.0.1 XHTML page. Presentational
// tags become spans and divs with inline styles, attributes outside the allowed set are
// dropped, named entities become numeric references.

// Splits a tag text (what stood between "<" and ">") into items: item 1 is the tag name
// (with its "/" for a closing tag), every further item one attribute, name="value".
// Text outside double quotes is folded to lower case. An empty tag text leaves the list
// as it was.
void SplitTag(const std::string& tagText, StringList& items);

// True when the attribute item (name="value") may stay on a tag of that name.
bool IsAttributeAllowed(const std::string& tagName, const std::string& attribute);

// The text to put between "<" and ">" in place of tagText; empty means the tag is removed.
std::string RewriteTag(const std::string& tagText);

// Converts a whole HTML document. The page gets the title given (replacing the
// document's own; with keepOwnTitle only a document without a title element of its own
// gets it) and starts with the OEB DOCTYPE line. An empty text leaves output as it was.
void OptimizeDocument(const std::string& text, const std::string& title, std::string& output,
                      bool keepOwnTitle = false);

}  // namespace quillory
