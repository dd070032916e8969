#pragma once

// States for the frame views: configured networks, an English interface, a
// session held by a fake worker.

#include "bin/gui/app_state.hpp"
#include "bin/gui/translations.hpp"
#include "config/records.hpp"
#include "config/store.hpp"
#include "gui/app_test_support.hpp"
#include "ui/layout.hpp"
#include "ui/node.hpp"
#include "util/channel.hpp"

#include <string>
#include <utility>
#include <vector>

namespace velorin::gui::testing {

inline config::NetworkConfig network(std::string name, std::vector<config::ServerConfig> servers = {}) {
    config::NetworkConfig n(std::move(name), config::IdentityConfig("nick", "user", "Real"));
    n.servers = std::move(servers);
    return n;
}

inline config::ServerConfig server(std::string host, std::uint16_t port,
                                   config::TransportKind transport = config::TransportKind::TlsTcp) {
    return config::ServerConfig(std::move(host), port, transport);
}

inline AppState english_state() {
    AppState state;
    state.ui.language = Language::English;
    return state;
}

inline AppState state_with_networks(std::vector<config::NetworkConfig> networks) {
    AppState state = english_state();
    state.config = config::ConfigStore{"velorinirc.toml", config::AppConfig{"", std::move(networks)}};
    return state;
}

// The card of a dialog: the backdrop holds a scrollable (a card taller than
// the window scrolls), which holds the card inside the padding that balances
// its scrollbar's gutter.
inline const ui::Node& dialog_card(const ui::Node& backdrop) {
    return backdrop.children.at(0).children.at(0).children.at(0);
}
inline const ui::LayoutNode& dialog_card(const ui::LayoutNode& backdrop) {
    return backdrop.children.at(0).children.at(0).children.at(0);
}

// A running worker, as the views see it.
inline void attach_session(AppState& state) { state.worker_running = true; }

// A channel the snapshot lists but the user is not in (kicked), being joined again.
inline void rejoin_kicked(AppState& state, std::string name) {
    client::ChannelState kicked(name);
    kicked.joined = false;
    velorin::test::add_sorted(state.snapshot.channels, std::move(kicked));
    state.buffers.join_asked(name);
}

inline std::string en(TextKey key) { return std::string(translate(Language::English, key)); }

}  // namespace velorin::gui::testing
