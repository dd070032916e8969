#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/effect_runner.hpp"
#include "ui/application.hpp"

#include <filesystem>
#include <memory>

namespace velorin::gui {

inline constexpr ui::Size window_size{1280, 820};
inline constexpr ui::Size window_min_size{980, 620};

// The whole client as the toolkit runs it: boot from the two files, update
// with `runner` carrying out its effects, view, title, theme and
// subscription, in a 1280 by 820 window with its icon. The program and the
// end-to-end tests run exactly this; the program keeps the runner to finish
// its saves when the window has closed.
[[nodiscard]] ui::Application<AppState, UiMessage> make_application(
    std::filesystem::path settings_path, std::filesystem::path config_path,
    std::shared_ptr<EffectRunner> runner = std::make_shared<EffectRunner>());

}  // namespace velorin::gui
