#include "util/wakeup.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace velorin {

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Wakeup::~Wakeup() {
    if (fd_ >= 0) ::close(fd_);
}

void Wakeup::wake() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    // A full counter is still readable, which is all a wake needs.
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
    pending_.store(true, std::memory_order_release);
}

// A wake whose flag is not set yet is left readable: its own flag follows,
// and the next clear reads it.
void Wakeup::clear() {
    if (fd_ < 0 || !pending_.exchange(false, std::memory_order_acq_rel)) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(fd_, &count, sizeof count);
}

}  // namespace velorin
