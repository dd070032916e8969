#pragma once

#include "bin/gui/app_state.hpp"

#include <string>

namespace velorin::gui {

// Asks the runtime to write the interface settings file as they are now.
void save_ui_settings(AppState& state, Effects& effects);

// Asks the runtime to write the configuration file. A configuration that
// cannot be written (a network that fails validation, a text too large) is
// logged and shown at once, and the result is false. Needs a configuration.
[[nodiscard]] bool save_config(AppState& state, Effects& effects);

// Takes the server editor form into the configuration; with `save` also writes
// the configuration file and closes the editor.
void commit_server_form(AppState& state, Effects& effects, bool save);

void toggle_theme(AppState& state, Effects& effects);
void select_density(AppState& state, Effects& effects, UiDensity density);
void select_log_detail(AppState& state, Effects& effects, LogDetail detail);
void select_language(AppState& state, Effects& effects, Language language);
void increase_chat_font(AppState& state, Effects& effects);
void decrease_chat_font(AppState& state, Effects& effects);
void increase_ui_font(AppState& state, Effects& effects);
void decrease_ui_font(AppState& state, Effects& effects);
void toggle_timestamps(AppState& state, Effects& effects);
void toggle_joins_parts(AppState& state, Effects& effects);
void toggle_notices(AppState& state, Effects& effects);
void toggle_confirm_close(AppState& state, Effects& effects);
void toggle_show_log(AppState& state, Effects& effects);
void toggle_log_panel(AppState& state, Effects& effects);
void toggle_channel_list(AppState& state);
void change_channel_filter(AppState& state, std::string text);

// Top-bar fields; both ignore edits while a connection worker runs.
void change_nickname(AppState& state, std::string text);
void select_network(AppState& state, std::string name);

void open_server_editor(AppState& state);
void new_network(AppState& state);
void validate_form(AppState& state);
// A field of the server editor becomes the text; any refusal shown goes.
void edit_form(AppState& state, std::string ServerForm::*field, std::string text);
void select_form_transport(AppState& state, config::TransportKind transport);

}  // namespace velorin::gui
