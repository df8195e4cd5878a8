#pragma once
// Large buffers and the system's huge pages. A buffer of many megabytes is mapped into
// memory page by page as it is first written; with 4 KB pages that is thousands of
// steps through the system for a 16 MB document, which can cost more than the work done
// in the buffer. Where the system offers huge pages to memory that asks for them, a
// large buffer asks, and is then mapped in a handful of steps.
#include <cstddef>
#include <string>

namespace quillory {

// Reserves room for at least capacity bytes in text, as text.reserve does, and asks for
// huge pages for that room when it is large. Call it before the room is written: memory
// already written keeps its pages. Nothing in text changes.
void ReserveLargeText(std::string& text, std::size_t capacity);

}  // namespace quillory
