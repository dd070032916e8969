#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "ui/element.hpp"

#include <string>

namespace velorin::gui {

// The whole window: a stack of the main layout and at most one dialog over it.
[[nodiscard]] ui::Element<UiMessage> view(const AppState& state);

// One tab of the server editor's section strip; the tabs send nothing.
[[nodiscard]] ui::Element<UiMessage> view_editor_section_tab(ThemeMode mode, std::string label, bool selected);

// An input with its label above it.
[[nodiscard]] ui::Element<UiMessage> view_form_field(std::string label, ui::Element<UiMessage> input);

// The server editor overlay: the backdrop with the editor card centred in it.
[[nodiscard]] ui::Element<UiMessage> view_server_editor(const AppState& state);

}  // namespace velorin::gui
