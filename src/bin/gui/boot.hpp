#pragma once

#include "bin/gui/app_state.hpp"
#include "ui/subscription.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace velorin::gui {

inline constexpr const char* config_file_path = "velorinirc.toml";

// The start-up state: defaults, then the settings file, then the configuration
// (created with the defaults when missing). Temporary files that interrupted
// saves of the two files left beside them are removed first. The program
// passes the two file names in the working directory.
[[nodiscard]] AppState boot(const std::filesystem::path& settings_path, const std::filesystem::path& config_path);

// The first network of exactly that name, or null.
[[nodiscard]] const config::NetworkConfig* find_network(const AppState& state, std::string_view name);

// Fills the server editor from the selected network, or with the default form.
void load_server_form(AppState& state);

// Key presses always; the 200 ms tick only while a connection worker runs or
// a save is under way. The runtime gives the tick its bell.
[[nodiscard]] ui::Subscription subscription(const AppState& state);

// "VelorinIRC", then " — network" and " / buffer" when selected.
[[nodiscard]] std::string title(const AppState& state);

}  // namespace velorin::gui
