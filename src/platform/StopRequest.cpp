#include "platform/StopRequest.h"

#include <atomic>

namespace quillory {

namespace {

// Lock-free, so that a signal handler may set it; atomic, so that the window's thread may
// set it while a run works on another.
std::atomic<int> gStopReason{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestStop(int reason) noexcept { gStopReason = reason != 0 ? reason : -1; }

int StopReason() noexcept { return gStopReason.load(); }

void ClearStopRequest() noexcept { gStopReason = 0; }

void StopIfRequested() {
    const int reason = gStopReason.load();
    if (reason != 0) throw RunStopped{reason};
}

}  // namespace quillory
