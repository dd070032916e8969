#pragma once

// The idle window most pictures and fit checks start from: the built-in
// network and a second one on WebSocket, the first selected, a nickname typed
// and two lines in the technical log.

#include "bin/gui/app_state.hpp"
#include "bin/gui/server_form.hpp"
#include "config/records.hpp"
#include "config/store.hpp"

namespace velorin::gui::testing {

inline AppState configured_state(Language language, UiDensity density = UiDensity::Compact) {
    AppState state;
    state.ui.language = language;
    state.ui.density = density;
    config::AppConfig app = config::default_app_config();
    config::NetworkConfig other("Libera Test", config::IdentityConfig("velorin_user", "velorin", "Velorin"));
    other.servers.emplace_back("irc.example.org", 443, config::TransportKind::SecureWebSocket);
    app.networks.push_back(other);
    state.selected_network = app.networks.front().name;
    state.nickname_input = "velorin_user";
    state.server_form = server_form_from_network(app.networks.front());
    state.config = config::ConfigStore{"velorinirc.toml", std::move(app)};
    state.tech_log = {"conectando a irc.nimbrel.net:6697", "registro completado"};
    return state;
}

}  // namespace velorin::gui::testing
