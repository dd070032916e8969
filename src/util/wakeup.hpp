#pragma once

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
    // Called by the waiting thread before it looks for work.
    void clear();
    // Readable while a wake waits; -1 when the system gave none (waits then
    // end only by their own time).
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace velorin
