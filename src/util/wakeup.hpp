#pragma once

#include <atomic>

namespace velorin {

// Ends another thread's wait on a file descriptor: that thread polls fd()
// beside its own, and any thread may wake it. The wake stays until cleared,
// so one that comes between a look and the next wait is not lost.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void wake();
    // Called by the waiting thread before it looks for work; costs no system
    // call unless a wake came since the last.
    void clear();
    // Readable while a wake waits; -1 when the system gave none (waits then
    // end only by their own time).
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_ = -1;
    // Set after each write, so the descriptor is read only when written.
    std::atomic<bool> pending_{false};
};

}  // namespace velorin
