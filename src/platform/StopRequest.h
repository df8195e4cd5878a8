#pragma once
// A request to stop a long run (Ctrl-C, a closed terminal, kill, Cancel in the window): the
// front end notes it (from a signal handler or from another thread too) and every long
// loop of the core asks for it, so that a run ends within moments and its front end can
// remove what it left in the work folder.
#include <atomic>
#include <string>

namespace quillory {

// Notes the request; reason is the signal number (anything non-zero). Safe to call from
// a signal handler and from any thread.
void RequestStop(int reason) noexcept;
// The reason of the request noted, 0 when none was.
int StopReason() noexcept;
// Forgets a request (a new run starts).
void ClearStopRequest() noexcept;

// What a run that was asked to stop throws. Not a PlatformError: nothing failed, and no
// handler of a failed file may take it for one.
struct RunStopped {
    int Reason;
};

// Throws RunStopped when a stop was requested, or when the work of this thread was given
// up (see GiveUpOnThisThread).
void StopIfRequested();

// Work begun on a thread of its own that the run beginning it may give up (a copy made
// beside the compiler is not needed when the compilation fails): while an object of this
// class lives on the thread, StopIfRequested there also stops once givenUp is set.
class GiveUpOnThisThread {
public:
    explicit GiveUpOnThisThread(const std::atomic<bool>& givenUp) noexcept;
    ~GiveUpOnThisThread();
    GiveUpOnThisThread(const GiveUpOnThisThread&) = delete;
    GiveUpOnThisThread& operator=(const GiveUpOnThisThread&) = delete;

private:
    const std::atomic<bool>* outer_;
};

}  // namespace quillory
