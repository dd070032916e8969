#pragma once

#include "bin/gui/app_state.hpp"

#include <string>

namespace velorin::gui {

// Writes the interface settings file; a failure goes to the technical log.
void save_ui_settings(AppState& state);

// Takes the server editor form into the configuration; with `save` also writes
// the configuration file and closes the editor.
void commit_server_form(AppState& state, bool save);

void toggle_theme(AppState& state);
void select_density(AppState& state, UiDensity density);
void select_log_detail(AppState& state, LogDetail detail);
void select_language(AppState& state, Language language);
void increase_chat_font(AppState& state);
void decrease_chat_font(AppState& state);
void increase_ui_font(AppState& state);
void decrease_ui_font(AppState& state);
void toggle_timestamps(AppState& state);
void toggle_joins_parts(AppState& state);
void toggle_notices(AppState& state);
void toggle_confirm_close(AppState& state);
void toggle_show_log(AppState& state);
void toggle_log_panel(AppState& state);
void toggle_channel_list(AppState& state);
void change_channel_filter(AppState& state, std::string text);

// Top-bar fields; both ignore edits while a connection worker runs.
void change_nickname(AppState& state, std::string text);
void select_network(AppState& state, std::string name);

void open_server_editor(AppState& state);
void new_network(AppState& state);
void validate_form(AppState& state);

}  // namespace velorin::gui
