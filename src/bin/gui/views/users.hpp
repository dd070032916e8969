#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "client/events/events.hpp"
#include "ui/element.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace velorin::gui {

// The active channel's members in three groups: operators, voiced, the rest.
[[nodiscard]] ui::Element<UiMessage> view_users_panel(const AppState& state);

// "TITLE (count)".
[[nodiscard]] ui::Element<UiMessage> view_member_group_header(ThemeMode mode, std::string_view title,
                                                             std::size_t count);

// A member row that opens a private chat with `nick`.
[[nodiscard]] ui::Element<UiMessage> view_member_row(float size, ThemeMode mode, std::string label,
                                                    std::string nick);

[[nodiscard]] bool has_member_prefix(const client::ChannelUser& member, std::string_view symbol);
// Neither an operator nor voiced.
[[nodiscard]] bool is_plain_member(const client::ChannelUser& member);

}  // namespace velorin::gui
