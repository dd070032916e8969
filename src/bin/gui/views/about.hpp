#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "ui/element.hpp"

#include <string>

namespace velorin::gui {

// Shown in every language alike.
inline constexpr const char* about_version = "0.1.0";
inline constexpr const char* about_transports = "TLS TCP / WSS";

// A muted label 130 wide and its value in monospace.
[[nodiscard]] ui::Element<UiMessage> view_about_row(float size, ThemeMode mode, std::string label, std::string value);

// The whole overlay: the backdrop with the About card centred in it.
[[nodiscard]] ui::Element<UiMessage> view_about(const AppState& state);

}  // namespace velorin::gui
