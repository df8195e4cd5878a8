#pragma once
// Large buffers and the system's huge pages. A buffer of many megabytes is mapped into
// memory page by page as it is first written; with 4 KB pages that is thousands of
// steps through the system for a 16 MB document, which can cost more than the work done
// in the buffer. Where the system offers huge pages to memory that asks for them, a
// large buffer asks, and is then mapped in a handful of steps. Header only: the
// compiler's libraries use it too.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillory {

// Asks for huge pages for the whole huge pages (2 MB) inside [data, data + size). Only
// advice: a system without them, or one that declines, maps the memory as before. Call
// it before the memory is written: memory already written keeps its pages.
inline void AdviseHugePages(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Reserves room for at least capacity bytes in text, as text.reserve does, and asks for
// huge pages for that room when it is large (4 MB or more; a smaller buffer holds at most
// one whole huge page). Nothing in text changes.
inline void ReserveLargeText(std::string& text, std::size_t capacity) {
    if (capacity <= text.capacity()) return;
    text.reserve(capacity);
    if (text.capacity() >= (std::size_t{4} << 20)) AdviseHugePages(text.data(), text.capacity());
}

}  // namespace quillory
