#pragma once
#include "frontmatter/CoverImages.h"

namespace quillory {

// Sets the title and the author on a cover made for a book without one, in the window's
// font (the Images page's previews and the assembly run use it).
CoverLettering WindowCoverLettering();

// Decodes the pictures the core does not read itself (GIF, BMP, WebP and the other kinds
// of Qt's image readers) for the Images page's Browse (SetPictureDecoder).
PictureDecoder WindowPictureDecoder();

}  // namespace quillory
