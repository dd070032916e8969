#pragma once

#include <cstdint>
#include <string_view>

namespace velorin {

// SipHash-2-4 of the bytes under a 128-bit key.
[[nodiscard]] std::uint64_t siphash24(std::uint64_t key0, std::uint64_t key1, std::string_view bytes);

// SipHash-2-4 under a key drawn at random once per process: tables keyed by
// names a server chooses hash with it, so that no server can pick names that
// all fall together.
[[nodiscard]] std::uint64_t keyed_hash(std::string_view bytes);

}  // namespace velorin
