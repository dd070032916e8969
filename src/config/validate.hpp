#pragma once

#include "config/error.hpp"
#include "config/records.hpp"
#include "util/result.hpp"

namespace velorin::config {

// Checks a network before it is used or stored; the first fault found wins.
// Only looks at trimmed texts and never changes the network.
[[nodiscard]] Result<void, ConfigError> validate(const NetworkConfig& network);

}  // namespace velorin::config
