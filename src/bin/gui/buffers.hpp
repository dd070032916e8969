#pragma once

#include "bin/gui/app_state.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// Adds a line to the technical log, which keeps its newest 120 lines.
void push_log_line(AppState& state, std::string text);

// Whole UNIX seconds in decimal; "0" for a clock set before 1970.
[[nodiscard]] std::string unix_timestamp_now();

// Whether the sidebar lists the buffer: the snapshot together with the
// channels being joined, left or closed and the conversations opened or closed.
[[nodiscard]] bool buffer_exists(const AppState& state, const BufferKey& key);

// Keeps the active buffer while it exists; otherwise picks the first snapshot
// channel still shown, a channel being joined, a conversation, or none.
void choose_fallback_buffer(AppState& state);

// Conversations of the snapshot that are not closed, in snapshot order.
[[nodiscard]] std::vector<std::string> collect_private_chat_names(const AppState& state);

// Live conversations (snapshot first, then the ones opened by the user), sorted
// ignoring ASCII case.
[[nodiscard]] std::vector<std::string> private_chat_names(const AppState& state);

// Strict order of names with A-Z folded to a-z; every other byte compares as is.
[[nodiscard]] bool compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;

void remove_open_private(AppState& state, std::string_view nick);

// Forgets which channels are being joined, left or closed and which
// conversations are closed, with their line counts.
void clear_name_sets(AppState& state);

}  // namespace velorin::gui
