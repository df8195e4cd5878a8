#include "platform/StopRequest.h"

#include <atomic>

namespace quillory {

namespace {

// Lock-free, so that a signal handler may set it; atomic, so that the window's thread may
// set it while a run works on another.
std::atomic<int> gStopReason{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The flag that gives up this thread's work, if it has one.
thread_local const std::atomic<bool>* tGivenUp = nullptr;

}  // namespace

void RequestStop(int reason) noexcept { gStopReason = reason != 0 ? reason : -1; }

int StopReason() noexcept { return gStopReason.load(); }

void ClearStopRequest() noexcept { gStopReason = 0; }

void StopIfRequested() {
    const int reason = gStopReason.load();
    if (reason != 0) throw RunStopped{reason};
    if (tGivenUp && tGivenUp->load()) throw RunStopped{-1};
}

GiveUpOnThisThread::GiveUpOnThisThread(const std::atomic<bool>& givenUp) noexcept : outer_(tGivenUp) {
    tGivenUp = &givenUp;
}

GiveUpOnThisThread::~GiveUpOnThisThread() { tGivenUp = outer_; }

}  // namespace quillory
