#pragma once
// Large pages for the compiler's big buffers, which are written once from end to end: each
// first touch of a small page costs far more than writing it.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace quillory::kestrune::lit {

// Asks the system to back the whole 2 MB pieces inside the buffer with large pages. Only
// advice: where it is not taken, nothing changes.
inline void AdviseLargePages(const void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (at + size) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace quillory::kestrune::lit
