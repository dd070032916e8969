#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace velorin {

// Wakes another thread's event loop when there is something for it, so that
// it need not look for work on a timer. Any thread rings; the listener is
// called (on the ringing thread) at the first ring after each answer, so a
// burst of rings costs the listener one call.
class Doorbell {
public:
    void ring();
    // Clears the bell before the work is taken; true when it had rung.
    bool answer();
    // `on_ring` must be quick and safe to call from any thread; an empty
    // function stops listening, and once listen returns the old listener is
    // never called again. A bell that rang unanswered calls the new listener
    // at once.
    void listen(std::function<void()> on_ring);

private:
    std::atomic<bool> rung_{false};
    std::mutex mutex_;
    std::function<void()> listener_;
};

}  // namespace velorin
