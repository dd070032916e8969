#pragma once

#include "ui/application.hpp"

#include <cstdint>

namespace velorin::gui {

inline constexpr std::uint32_t icon_side = 256;

// The window icon, drawn here so the program ships no image file: a violet
// rounded square holding a white speech bubble. 8-bit RGBA, rows top to bottom.
[[nodiscard]] ui::Icon window_icon();

}  // namespace velorin::gui
