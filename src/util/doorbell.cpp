/*
 * Rings set a shared flag that answer clears; the listener runs under the mutex, so listen can
 * replace it safely at any time.
 */
#include "util/doorbell.hpp"

#include <utility>

namespace velorin {

void Doorbell::ring() {
    if (rung_.exchange(true)) return;
    std::lock_guard lock(mutex_);
    if (listener_) listener_();
}

bool Doorbell::answer() { return rung_.exchange(false); }

void Doorbell::listen(std::function<void()> on_ring) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(on_ring);
    if (listener_ && rung_.load()) listener_();
}

}  // namespace velorin
