#pragma once

#include "ui/geometry.hpp"

#include <cstddef>

namespace velorin::ui {

// The toolkit's own defaults, in one place.
inline constexpr float kDefaultTextSize = 16;
// Lines of text stand this many times their size apart.
inline constexpr float kLineHeightFactor = 1.3f;
// The size actually drawn stays in this range, whatever a settings file holds.
inline constexpr float kMinDrawnTextSize = 6;
inline constexpr float kMaxDrawnTextSize = 96;
// A longer text is shown cut, with an ellipsis: laying out a line of a
// megabyte would stall the window, and no line of a chat needs more.
inline constexpr std::size_t kMaxShownTextLength = 4000;

inline constexpr Padding kButtonPadding{5, 10};
inline constexpr Padding kTextInputPadding{5};
inline constexpr Padding kPickListPadding{5, 10};
// Room for the pick list's arrow, as a fraction of its text size.
inline constexpr float kPickListHandleFactor = 1.0f;
inline constexpr float kScrollbarWidth = 10;

// Window defaults of the shell.
inline constexpr Size kDefaultWindowSize{1024, 768};

// The size text is laid out and drawn at: clamped, and the default for NaN.
[[nodiscard]] float drawn_text_size(float size);
[[nodiscard]] inline float line_height(float size) { return drawn_text_size(size) * kLineHeightFactor; }

}  // namespace velorin::ui
