#pragma once
#include <stdexcept>
#include <string>

namespace quillory {

// The one error the platform layer throws: a file that cannot be read or written, a
// picture that cannot be decoded, a name that cannot be held. The message is meant
// for the user and names what failed. The window shows it in an error box and the
// operation under way ends.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quillory
