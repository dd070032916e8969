#pragma once

#include "bin/gui/app_state.hpp"

#include <string>
#include <vector>

namespace velorin::gui {

// Asks the runtime to hand a command to the worker; without one, or for a
// command the session would refuse, the reason goes to the technical log and
// the result is false. A worker that ended meanwhile is answered by
// CommandNotSent.
bool send_session_command(AppState& state, Effects& effects, client::SessionCommand command);

// Reads the text as JOIN does ("#a,#b key1,key2", names normalised) and
// joins every channel of it, selecting the first: a channel listed as joined
// (ignoring ASCII case) or being joined is only selected; the others, a
// listed channel the user is not in included, are asked of the worker in one
// command. False when no name is left or the send failed.
bool join_channel(AppState& state, Effects& effects, std::string text);
bool join_channels(AppState& state, Effects& effects, std::vector<client::JoinRequest> requests);

// Opens and selects a private conversation; a blank nickname does nothing.
void open_private(AppState& state, std::string nick);

// Saves the configuration with the chosen nickname and starts the worker.
void connect(AppState& state, Effects& effects);
void disconnect(AppState& state, Effects& effects);
// The runtime found the worker ended: the reason goes to the technical log.
void note_command_not_sent(AppState& state, const UiMessage::CommandNotSent& failed);
// Choosing a buffer (here, from the users panel, the join bar or the channel
// list) moves the keyboard focus to the composer.
void select_buffer(AppState& state, const BufferKey& key);
void choose_private(AppState& state, std::string nick);
void join_from_input(AppState& state, Effects& effects);
void join_listed_channel(AppState& state, Effects& effects, std::string channel);
void close_buffer(AppState& state, Effects& effects, const BufferKey& key);
void change_input(AppState& state, std::string text);
void submit_input(AppState& state, Effects& effects);
void list_channels(AppState& state, Effects& effects);

}  // namespace velorin::gui
