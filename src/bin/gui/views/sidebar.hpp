#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "ui/element.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velorin::gui {

// The left column: networks, the edit-servers button, channels and private chats.
[[nodiscard]] ui::Element<UiMessage> view_sidebar(const AppState& state);

// A section title with an optional one-character mark at the right (empty: none).
[[nodiscard]] ui::Element<UiMessage> view_sidebar_section_header(ThemeMode mode, std::string title,
                                                                std::string mark = {});

// One channel entry with its close button; the member count is read only when joined.
[[nodiscard]] ui::Element<UiMessage> view_channel_row(const AppState& state, std::string name,
                                                     ChannelStanding standing, std::size_t member_count = 0);

// "@n" for mentions, else the unread count, else an empty text.
[[nodiscard]] ui::Element<UiMessage> view_activity_badge(ThemeMode mode, std::uint32_t unread,
                                                        std::uint32_t mentions);

// "x", or "!" while the buffer waits for its confirming second press.
[[nodiscard]] ui::Element<UiMessage> view_close_buffer_button(const AppState& state, const BufferKey& key);

// The counters stored for the buffer; zero when it has none.
[[nodiscard]] Activity buffer_activity(const AppState& state, const BufferKey& key);

}  // namespace velorin::gui
