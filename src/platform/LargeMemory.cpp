#include "platform/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace quillory {

namespace {

// The size of a huge page on the machines this runs on, and the least room worth asking
// them for (smaller buffers hold at most one whole huge page).
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kWorthAsking = 2 * kHugePage;

// Asks for huge pages for the whole huge pages inside [data, data + size). Only advice:
// a system without them, or one that declines, maps the memory as before.
void AdviseHugePages(char* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace

void ReserveLargeText(std::string& text, std::size_t capacity) {
    if (capacity <= text.capacity()) return;
    text.reserve(capacity);
    if (text.capacity() >= kWorthAsking) AdviseHugePages(text.data(), text.capacity());
}

}  // namespace quillory
