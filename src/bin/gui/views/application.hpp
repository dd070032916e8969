#pragma once

#include "bin/gui/app_state.hpp"
#include "ui/application.hpp"

#include <filesystem>

namespace velorin::gui {

inline constexpr ui::Size window_size{1280, 820};
inline constexpr ui::Size window_min_size{980, 620};
inline constexpr std::uint32_t icon_side = 256;

// The window icon, drawn here so the program ships no image file: a violet
// rounded square holding a white speech bubble. 8-bit RGBA, rows top to bottom.
[[nodiscard]] ui::Icon window_icon();

// The whole client as the toolkit runs it: boot from the two files, update,
// view, title, theme and subscription, in a 1280 by 820 window with its icon.
// The program and the end-to-end tests run exactly this.
[[nodiscard]] ui::Application<AppState, UiMessage> make_application(std::filesystem::path settings_path,
                                                                   std::filesystem::path config_path);

}  // namespace velorin::gui
