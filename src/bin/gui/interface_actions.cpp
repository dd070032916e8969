/*
 * Handlers for settings and server-editor actions, each changing AppState and, where a file must
 * change, appending an effect for the runtime to carry out. Each UI preference change edits
 * state.ui or the theme, then calls save_ui_settings, which formats the stored settings into a
 * numbered settings save. The server form is loaded, edited, checked, and finally committed into
 * the in-memory configuration, which save_config turns into a checked configuration save. While
 * the worker runs, the nickname and network selection do not change.
 */
#include "bin/gui/interface_actions.hpp"

#include "bin/gui/boot.hpp"
#include "bin/gui/buffers.hpp"
#include "bin/gui/notices.hpp"
#include "config/store.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace velorin::gui {

namespace {

// One step, kept within the steppers' range; a size outside it (the file
// cannot give one) moves to the range's nearer end.
std::uint32_t decreased(std::uint32_t size, FontSizeRange range) {
    // For a range of 8 to 20: 8 stays 8, 15 becomes 14, and 40 drops to 20. In increased, 20 stays
    // 20 and 3 rises to 8.
    return size <= range.min ? range.min : std::min(size - 1, range.max);
}

std::uint32_t increased(std::uint32_t size, FontSizeRange range) {
    return size >= range.max ? range.max : std::max(size + 1, range.min);
}

}  // namespace

void save_ui_settings(AppState& state, Effects& effects) {
    // Only the theme, the log panel's state and the UI preferences go into the file.
    StoredUiSettings stored;
    stored.theme_mode = state.theme_mode;
    stored.log_open = state.log_panel_open;
    stored.ui = state.ui;
    // Each save takes the next serial, so the outcome's serial shows which request's bytes reached
    // the disk.
    effects.push_back(Effect::SaveFile{SavedFile::Settings, state.settings_file, format_ui_settings(stored),
                                       ++state.settings_saves.asked});
}

bool save_config(AppState& state, Effects& effects) {
    // The store is given the serial this save would take, but the counter moves only when the save
    // is queued, so a refusal leaves it unchanged.
    auto text = state.config->take_save(state.config_saves.asked + 1);
    if (!text) {
        note_config_not_saved(state, text.error());
        // Another network of the file may be the one refused: the editor says so too.
        if (state.server_editor_open) state.form_refusal = validation_message(state.ui.language, text.error());
        return false;
    }
    // The pair's second part is the check the saver uses to look at the file before it writes.
    effects.push_back(Effect::SaveFile{SavedFile::Config, state.config->path, std::move(text->first),
                                       ++state.config_saves.asked, std::move(text->second)});
    return true;
}

void toggle_theme(AppState& state, Effects& effects) {
    state.theme_mode = state.theme_mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark;
    save_ui_settings(state, effects);
}

void select_density(AppState& state, Effects& effects, UiDensity density) {
    state.ui.density = density;
    save_ui_settings(state, effects);
}

void select_log_detail(AppState& state, Effects& effects, LogDetail detail) {
    state.ui.log_detail = detail;
    save_ui_settings(state, effects);
}

void select_language(AppState& state, Effects& effects, Language language) {
    state.ui.language = language;
    save_ui_settings(state, effects);
}

void increase_chat_font(AppState& state, Effects& effects) {
    state.ui.chat_font_size = increased(state.ui.chat_font_size, chat_font_sizes);
    save_ui_settings(state, effects);
}

void decrease_chat_font(AppState& state, Effects& effects) {
    state.ui.chat_font_size = decreased(state.ui.chat_font_size, chat_font_sizes);
    save_ui_settings(state, effects);
}

void increase_ui_font(AppState& state, Effects& effects) {
    state.ui.ui_font_size = increased(state.ui.ui_font_size, ui_font_sizes);
    save_ui_settings(state, effects);
}

void decrease_ui_font(AppState& state, Effects& effects) {
    state.ui.ui_font_size = decreased(state.ui.ui_font_size, ui_font_sizes);
    save_ui_settings(state, effects);
}

void toggle_timestamps(AppState& state, Effects& effects) {
    state.ui.show_timestamps = !state.ui.show_timestamps;
    save_ui_settings(state, effects);
}

void toggle_joins_parts(AppState& state, Effects& effects) {
    state.ui.show_joins_parts = !state.ui.show_joins_parts;
    save_ui_settings(state, effects);
}

void toggle_notices(AppState& state, Effects& effects) {
    state.ui.show_notices = !state.ui.show_notices;
    save_ui_settings(state, effects);
}

void toggle_confirm_close(AppState& state, Effects& effects) {
    state.ui.confirm_close = !state.ui.confirm_close;
    save_ui_settings(state, effects);
}

void toggle_show_log(AppState& state, Effects& effects) {
    // A log that is no longer offered cannot stay expanded.
    if (state.ui.show_log) {
        state.log_panel_open = false;
    }
    state.ui.show_log = !state.ui.show_log;
    save_ui_settings(state, effects);
}

void toggle_log_panel(AppState& state, Effects& effects) {
    state.log_panel_open = !state.log_panel_open;
    // Toggling the panel implies the log is shown.
    state.ui.show_log = true;
    save_ui_settings(state, effects);
}

void toggle_channel_list(AppState& state) {
    state.channel_list_open = !state.channel_list_open;
}

void change_channel_filter(AppState& state, std::string text) {
    state.channel_filter = std::move(text);
}

void change_nickname(AppState& state, std::string text) {
    // Edits to the nickname are dropped while a connection runs.
    if (!state.worker_running) {
        state.nickname_input = std::move(text);
    }
}

void select_network(AppState& state, std::string name) {
    if (state.worker_running) {
        return;
    }
    // An unknown name is still selected, keeping the current nickname input, before the form is
    // reloaded.
    if (const config::NetworkConfig* network = find_network(state, name)) {
        state.nickname_input = network->identity.nickname;
    }
    state.selected_network = std::move(name);
    load_server_form(state);
}

void open_server_editor(AppState& state) {
    load_server_form(state);
    state.server_editor_open = true;
}

void new_network(AppState& state) {
    ServerForm form = default_server_form();
    form.name = std::string(translate(state.ui.language, TextKey::NewNetwork));
    // A blank nickname field leaves the form's default nickname and username.
    if (!is_blank(state.nickname_input)) {
        form.nickname = state.nickname_input;
        form.username = state.nickname_input;
    }
    state.server_form = std::move(form);
    // With no network being edited, a commit adds the form as a new network.
    state.editing_network.reset();
    state.form_refusal.reset();
}

// `field` picks the form string to change, such as &ServerForm::nickname; any edit clears an
// earlier refusal.
void edit_form(AppState& state, std::string ServerForm::*field, std::string text) {
    state.server_form.*field = std::move(text);
    state.form_refusal.reset();
}

void select_form_transport(AppState& state, config::TransportKind transport) {
    state.server_form.transport = transport;
    state.form_refusal.reset();
}

namespace {

const config::NetworkConfig* edited_network(const AppState& state) {
    return state.editing_network ? find_network(state, *state.editing_network) : nullptr;
}

}  // namespace

void validate_form(AppState& state) {
    // The network being edited, if any, is passed along with the form; only the result is logged,
    // and the config is not changed.
    const auto network = network_from_server_form(state.server_form, state.ui.language, edited_network(state));
    if (!network) {
        push_log_line(state, "perfil inválido: " + network.error());
        state.form_refusal = network.error();
        return;
    }
    state.form_refusal.reset();
    const config::ServerConfig& server = network->servers.front();
    push_log_line(state, "perfil válido: " + network->name + " (" + server.host + ":" +
                             std::to_string(server.port) + ")");
}

void commit_server_form(AppState& state, Effects& effects, bool save) {
    if (!state.config) {
        push_log_line(state, "configuración no disponible");
        return;
    }
    // The conversion reads its own copy of the edited network rather than a pointer into the
    // configuration.
    std::optional<config::NetworkConfig> edited;
    if (const config::NetworkConfig* found = edited_network(state)) {
        edited = *found;
    }
    auto network = network_from_server_form(state.server_form, state.ui.language, edited ? &*edited : nullptr);
    if (!network) {
        push_log_line(state, network.error());
        state.form_refusal = network.error();
        return;
    }
    state.form_refusal.reset();
    const std::string name = network->name;
    // A rename removes the old entry before the upsert, so editing "a" into "b" leaves only "b".
    if (state.editing_network && *state.editing_network != name) {
        state.config->remove_network(*state.editing_network);
    }
    state.config->upsert_network(*network);
    state.config->set_active_network(name);
    // If saving is refused, the configuration has already taken the edit, but the selection, the
    // form and the open editor stay as they were.
    if (save && !save_config(state, effects)) {
        return;
    }
    state.selected_network = name;
    state.nickname_input = network->identity.nickname;
    // The form is rebuilt from the converted network and now edits it under its new name.
    state.server_form = server_form_from_network(*network);
    state.editing_network = name;
    // Saving closes the editor; applying keeps it open.
    if (save) {
        state.server_editor_open = false;
        push_log_line(state, "red guardada: " + name);
    } else {
        push_log_line(state, "red aplicada: " + name);
    }
}

}  // namespace velorin::gui
