/*
 * Appends the Documents page's entries to the record's spine in order, skipping toc.xhtml in any
 * letter case.
 */
#include "book/PublicationRecord.h"

#include "text/TextUtils.h"

namespace quillory {

void FillSpineDocuments(PublicationRecord& info, const StringList& documentList) {
    for (const std::string& name : documentList)
        if (LowerCase(name) != "toc.xhtml") info.SpineDocuments.Add(name);
}

}  // namespace quillory
