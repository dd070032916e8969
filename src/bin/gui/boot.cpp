#include "bin/gui/boot.hpp"

#include "bin/gui/buffers.hpp"
#include "bin/gui/notices.hpp"
#include "config/store.hpp"
#include "util/atomic_file.hpp"
#include "util/bidi.hpp"

#include <algorithm>
#include <chrono>

namespace velorin::gui {

AppState boot(const std::filesystem::path& settings_path, const std::filesystem::path& config_path) {
    // A save killed half way leaves its temporary file next to the target for good.
    remove_stale_temporaries(settings_path);
    remove_stale_temporaries(config_path);

    AppState state;
    state.settings_file = settings_path;

    auto settings = load_ui_settings(settings_path);
    if (!settings) {
        push_log_line(state, "ajustes de interfaz no disponibles: " + settings.error());
        // The defaults hold until a change writes the file anew; the window says why.
        raise_notice(state, Notice::Kind::SettingsNotLoaded, settings.error());
    } else if (settings->has_value()) {
        const StoredUiSettings& stored = **settings;
        state.ui = stored.ui;
        state.theme_mode = stored.theme_mode;
        state.log_panel_open = stored.log_open;
        push_log_line(state, "ajustes de interfaz cargados");
    }

    auto store = config::load_or_create_config(config_path);
    if (!store) {
        std::string detail = config::format_config_error(store.error());
        push_log_line(state, "configuración no disponible: " + detail);
        // The window runs without networks: it says why.
        raise_notice(state, Notice::Kind::ConfigNotLoaded, std::move(detail));
        return state;
    }
    if (const config::NetworkConfig* active = store->find_active_network()) {
        state.selected_network = active->name;
        state.nickname_input = active->identity.nickname;
    }
    state.config = std::move(*store);
    load_server_form(state);
    push_log_line(state, "configuración cargada");
    return state;
}

const config::NetworkConfig* find_network(const AppState& state, std::string_view name) {
    if (!state.config) {
        return nullptr;
    }
    const auto& networks = state.config->config.networks;
    const auto found = std::ranges::find_if(networks, [&](const auto& network) { return network.name == name; });
    return found == networks.end() ? nullptr : &*found;
}

void load_server_form(AppState& state) {
    state.form_refusal.reset();
    const config::NetworkConfig* network =
        state.selected_network ? find_network(state, *state.selected_network) : nullptr;
    if (network) {
        state.server_form = server_form_from_network(*network);
        state.editing_network = network->name;
    } else {
        state.server_form = default_server_form();
        state.editing_network.reset();
    }
}

ui::Subscription subscription(const AppState& state) {
    ui::Subscription result;
    result.keyboard = true;
    if (state.worker_running || state.settings_saves.pending() || state.config_saves.pending()) {
        result.tick = std::chrono::milliseconds(200);
    }
    return result;
}

std::string title(const AppState& state) {
    std::string text = "VelorinIRC";
    if (state.selected_network) {
        text += " \u2014 " + *state.selected_network;
        if (state.active_buffer) {
            text += " / " + isolate_bidi(state.active_buffer->name);
        }
    }
    return text;
}

}  // namespace velorin::gui
