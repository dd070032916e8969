#pragma once

#include "bin/gui/settings.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/style.hpp"

#include <cstdint>

namespace velorin::gui {

// The look a view asks of a button.
enum class ButtonKind : std::uint8_t { Primary, Secondary, Ghost, Selected, Danger };

// The look a view asks of a container.
enum class PanelKind : std::uint8_t { Plain, Bar, Surface, Card, Backdrop, Highlight };

// a + (b - a) x t per channel, alpha of a.
using ui::mix;

// Style functions capture the mode (and the kind) when the view is built and
// ignore the toolkit's theme, so a tree built dark is drawn dark.
[[nodiscard]] ui::ButtonStyle button_style(ThemeMode mode, ButtonKind kind);
[[nodiscard]] ui::ContainerStyle container_style(ThemeMode mode, PanelKind kind);
[[nodiscard]] ui::TextInputStyle text_input_style(ThemeMode mode);
[[nodiscard]] ui::PickListStyle pick_list_style(ThemeMode mode);

}  // namespace velorin::gui
