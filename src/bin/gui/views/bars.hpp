#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "config/records.hpp"
#include "ui/element.hpp"

#include <string>
#include <vector>

namespace velorin::gui {

// Network names in configuration order, duplicates kept.
[[nodiscard]] std::vector<std::string> collect_network_names(const std::vector<config::NetworkConfig>& networks);

// "host:port / transport" of the selected network's first server, else the no-server text.
[[nodiscard]] std::string server_label(const AppState& state);

// "TLS TCP" or "WSS" for the selected network's first server, else the no-transport text.
[[nodiscard]] std::string transport_label(const AppState& state);

// A coloured "*" and the connection state's name.
[[nodiscard]] ui::Element<UiMessage> view_link_badge(const AppState& state);

// A Secondary button that keeps its look when disabled; only its label turns faint.
[[nodiscard]] ui::Element<UiMessage> view_bar_button(std::string label, float size, ThemeMode mode,
                                                    UiMessage message, bool enabled);

[[nodiscard]] ui::Element<UiMessage> view_top_bar(const AppState& state);
[[nodiscard]] ui::Element<UiMessage> view_join_bar(const AppState& state);
[[nodiscard]] ui::Element<UiMessage> view_status_bar(const AppState& state);

}  // namespace velorin::gui
