#pragma once

#include "bin/gui/app_state.hpp"

#include <string>

namespace velorin::gui {

// Hands a command to the worker; without one, or once it has ended, the
// reason goes to the technical log and the result is false.
bool send_session_command(AppState& state, client::SessionCommand command);

// Selects the channel when it is listed (ignoring ASCII case) or being joined,
// otherwise asks the worker to join it. False for a blank name or a failed send.
bool join_channel(AppState& state, std::string name);

// Opens and selects a private conversation; a blank nickname does nothing.
void open_private(AppState& state, std::string nick);

void connect(AppState& state);
void disconnect(AppState& state);
// Choosing a buffer (here, from the users panel, the join bar or the channel
// list) moves the keyboard focus to the composer.
void select_buffer(AppState& state, const BufferKey& key);
void choose_private(AppState& state, std::string nick);
void join_from_input(AppState& state);
void join_listed_channel(AppState& state, std::string channel);
void close_buffer(AppState& state, const BufferKey& key);
void change_input(AppState& state, std::string text);
void submit_input(AppState& state);
void list_channels(AppState& state);

}  // namespace velorin::gui
