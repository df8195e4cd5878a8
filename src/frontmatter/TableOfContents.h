#pragma once
#include <string>

#include "book/PublicationRecord.h"
#include "text/StringList.h"

namespace quillory {

// The table of contents: its entries (targets "doc.htm" and "doc.htm#anchor" in
// TocTargets, with TocIncluded, TocTitles and TocDescriptions keyed by target), the
// check of the titles, the chapter numbering and the page "toc.xhtml".

// Entering the Table of Contents page: when info.SpineDocuments is empty, fills it from
// documentList (every entry but "toc.xhtml") and builds the entries: each document
// followed by the named anchors of its page (.htm, .html and .xhtml, read from
// sourceFolder), with empty descriptions and their default titles: a document's is the
// words of its title element, else of its first heading, else its name without the last
// extension; an anchor's the words of the heading it marks, else its name. All are
// ticked but an entry whose title repeats an earlier one's (ignoring the case of A to Z).
// Answers whether it built them; with a spine already there everything stays as it is.
bool BuildTocEntries(PublicationRecord& info, const StringList& documentList, const std::string& sourceFolder);

// The title an entry starts with when its page offers none: the anchor name after the
// first "#", or the document name without its last extension ("report.final.htm" gives
// "report.final").
std::string DefaultTocTitle(const std::string& target);

// The title the page shows for an entry: its stored title, or when that is empty the
// target's document name without its last extension.
std::string ShownTocTitle(const PublicationRecord& info, const std::string& target);

// The answer of the title check that Next on the page runs.
struct TocTitleCheck {
    bool Duplicates = false;  // titles repeat: the window shows Warning and stays
    std::string Warning;      // the text of a warning box with an OK button
};

// Checks that no two titles of ticked entries are equal ignoring the case of A to Z
// (untrimmed). The warning names each pair of neighbouring equal titles' targets.
TocTitleCheck ValidateTocTitles(const PublicationRecord& info);

// Puts the chapter heading in front of the titles of the ticked entries with a title:
// the heading (its "&", "<" and ">" written as references) with every "#" replaced by the
// running number, one blank, the title. Does nothing when there are no entries or the
// heading is empty.
void NumberTocTitles(PublicationRecord& info, const std::string& chapterHeading);

// The text of "toc.xhtml" (8-bit, every line ended by CR LF): the ticked entries with a
// title or a description. Titles and descriptions are inserted as typed (markup stays
// markup) except that a "&" that begins no reference becomes "&amp;"; in the link
// address a double quote becomes "&quot;" as well.
std::string TocPageText(const PublicationRecord& info);

// Writes TocPageText to workFolder + "toc.xhtml" (UTF-8 with its mark), replacing an
// earlier file.
void WriteTocPage(const PublicationRecord& info, const std::string& workFolder);

}  // namespace quillory
