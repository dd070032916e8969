#pragma once

#include <cstdint>

namespace velorin::test {

// A loopback port nobody listens on: the kernel picks a free one, and it is
// released at once. A server may bind it right after; a client dialling it
// is refused. 0 when no port could be had.
[[nodiscard]] std::uint16_t unused_loopback_port();

}  // namespace velorin::test
