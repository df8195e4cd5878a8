#pragma once
// What the LIT reader throws when a book cannot be read: a full sentence naming what is
// wrong (a damaged or hostile file is refused, never half-read).
#include <stdexcept>
#include <string>

namespace quillory::kestrune::lit {

class LitReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quillory::kestrune::lit
