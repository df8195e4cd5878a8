#include "platform/StopRequest.h"

#include <csignal>

namespace quillory {

namespace {

volatile std::sig_atomic_t gStopReason = 0;

}  // namespace

void RequestStop(int reason) noexcept { gStopReason = reason != 0 ? reason : -1; }

int StopReason() noexcept { return gStopReason; }

void ClearStopRequest() noexcept { gStopReason = 0; }

void StopIfRequested() {
    const int reason = gStopReason;
    if (reason != 0) throw RunStopped{reason};
}

}  // namespace quillory
