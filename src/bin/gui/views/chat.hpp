#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "client/state/history.hpp"
#include "ui/element.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// The centre panel: header, then the active buffer's lines, the welcome card
// or the empty-buffer card.
[[nodiscard]] ui::Element<UiMessage> view_chat_area(const AppState& state);

// A welcome-card button; a disabled one carries no message.
[[nodiscard]] ui::Element<UiMessage> view_quick_action(float ui_font_size, ThemeMode mode, std::string label,
                                                      UiMessage message, bool enabled);

// One chat row: timestamp, nick and body columns.
[[nodiscard]] ui::Element<UiMessage> view_chat_line(const AppState& state, client::MessageEntry entry);

// A join, part, quit, nickname change or someone else's kick: the lines the
// "show joins and parts" setting hides.
[[nodiscard]] bool is_presence_line(const client::MessageEntry& entry);

// An event line put into words in the language, as it reads in that buffer;
// any other line's own text.
[[nodiscard]] std::string event_line_text(Language language, const BufferKey& buffer, const client::MessageEntry& line);

// Copies of the active buffer's lines, as the snapshot holds them.
[[nodiscard]] std::vector<client::MessageEntry> active_buffer_lines(const AppState& state);

// The channel name, "Private: nick", or the no-conversation text; the name is
// isolated, so that it reads as it should inside other sentences too.
[[nodiscard]] std::string buffer_title(const AppState& state);

// The active channel's topic line, without formatting codes; empty unless a channel is active.
[[nodiscard]] std::string channel_topic_label(const AppState& state);

// What the timestamp column shows for a stored timestamp: the clock part of an
// IRCv3 time, the UTC time of day of UNIX seconds, else its first 8 characters.
[[nodiscard]] std::string chat_timestamp_text(std::string_view timestamp);

}  // namespace velorin::gui
