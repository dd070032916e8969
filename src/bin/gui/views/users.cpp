/*
 * Builds the members panel of the active channel: a header row with the member count and a list
 * button, then operators, voiced and the rest, each under a header with its count. Rows go through
 * a ColumnWindow fed from the saved scroll position, so entries far from the view become spaces of
 * the same height. The heights handed to the window must match the rows as actually laid out, or
 * the spaces drift from the real column. Each member row is a button that asks to open a private
 * chat with that nick.
 */
#include "bin/gui/views/users.hpp"

#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/frames.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "bin/gui/views/windowing.hpp"
#include "ui/defaults.hpp"
#include "util/bidi.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// The snapshot channel shown: only while a channel buffer is active.
const client::ChannelState* active_channel(const AppState& state) {
    // No active buffer, or one of any other kind, gives null before the snapshot is searched by
    // name.
    if (!state.active_buffer || state.active_buffer->kind != BufferKind::Channel) return nullptr;
    return client::find_channel(state.snapshot, state.active_buffer->name);
}

}  // namespace

bool has_member_prefix(const client::ChannelUser& member, std::string_view symbol) {
    // An empty symbol is always false here, since an empty search would otherwise match at
    // position 0; a non-empty symbol may match anywhere in the prefix string.
    return !symbol.empty() && member.prefixes.find(symbol) != std::string::npos;
}

bool is_plain_member(const client::ChannelUser& member) {
    // Only "@" and "+" are checked, so a member carrying any other prefix symbol counts as plain.
    return !has_member_prefix(member, "@") && !has_member_prefix(member, "+");
}

El view_member_group_header(ThemeMode mode, std::string_view title, std::size_t count) {
    return ui::text(std::string(title) + " (" + std::to_string(count) + ")").size(10).color(colors(mode).faint);
}

El view_member_row(float size, ThemeMode mode, std::string label, std::string nick) {
    const ThemeColors& c = colors(mode);
    return ui::button(ui::row(ui::text("*").size(9).color(c.success),
                              // Filling keeps the "+" in view next to a long nick.
                              ui::text(std::move(label))
                                  .font(ui::Font::Monospace)
                                  .size(size)
                                  .color(c.text)
                                  .width(ui::Fill)
                                  .wrapping(ui::Wrapping::WordOrGlyph),
                              ui::text("+").size(11).color(c.primary))
                          .spacing(6)
                          .align_y(ui::Alignment::Start))
        .width(ui::Fill)
        .padding(ui::Padding(2, 4))
        .style(button_style(mode, ButtonKind::Ghost))
        .on_press(UiMessage(UiMessage::OpenPrivate{std::move(nick)}));
}

namespace {

// Heights of the panel's entries as the layout gives them, for the window.
struct EntryHeights {
    float group_header;
    float member;
};

EntryHeights entry_heights(const AppState& state) {
    const auto size = static_cast<float>(state.ui.ui_font_size);
    // A group header is one 10-size line; a member row adds its 2 + 2 vertical padding to the
    // tallest of its three texts: the 9-size mark, the nick at the interface size and the 11-size
    // plus.
    return {ui::line_height(10), 2 + 2 + std::max({ui::line_height(9), ui::line_height(size), ui::line_height(11)})};
}

// The group's header and its members, of whom only those near the view are
// looked up: a channel of 100,000 is never walked whole.
void push_group(ui::Column<UiMessage>& column, ColumnWindow& window, const AppState& state, std::string_view title,
                const client::MemberList& members, client::MemberGroup group) {
    const std::size_t count = members.count(group);
    // An empty group adds nothing, not even its header, and advances no position in the window.
    if (count == 0) return;
    const EntryHeights heights = entry_heights(state);
    if (window.take(heights.group_header, column)) {
        column.push(view_member_group_header(state.theme_mode, title, count));
    }
    const auto size = static_cast<float>(state.ui.ui_font_size);
    // Plain members carry no status symbol, so their label is the bare nick.
    const bool with_prefixes = group != client::MemberGroup::Plain;
    // Only positions first through last - 1 are fetched: with first 40 and last 90, 50 members are
    // visited and the rest become spaces before and after them.
    const auto [first, last] = window.take_run(heights.member, count, column);
    members.for_each_in(group, first, last - first, [&](const client::ChannelUser& member) {
        // Isolated, the nick cannot carry the status symbols to its other side.
        column.push(view_member_row(size, state.theme_mode,
                                    with_prefixes ? concat_isolating({member.prefixes, from_outside(member.nick)})
                                                  : member.nick,
                                    member.nick));
    });
}

}  // namespace

El view_users_panel(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const bool normal = state.ui.density == UiDensity::Normal;
    const float spacing = normal ? 5 : 3;
    const bool channel_buffer = state.active_buffer && state.active_buffer->kind == BufferKind::Channel;
    const client::ChannelState* channel = active_channel(state);

    // "-" when no channel buffer is active; "0" when the active channel is not in the snapshot.
    std::string count = "-";
    if (channel_buffer) count = std::to_string(channel ? channel->users.size() : 0);

    auto column = ui::column<UiMessage>().spacing(spacing).width(ui::Fill);
    // A channel of tens of thousands is built only near what shows.
    ColumnWindow window(state.users_scroll, spacing);
    // The header row is counted like any entry, so when scrolled far down it too is replaced by a
    // space.
    if (window.take(std::max(ui::line_height(11), 1 + 1 + ui::line_height(10)), column)) {
        column.push(ui::row<UiMessage>(ui::text(tr(state, TextKey::Users)).size(11).color(c.muted),
                                       ui::text(std::move(count)).size(11).color(c.faint),
                                       view_panel_header_button(state.theme_mode, tr(state, TextKey::List),
                                                                UiMessage::ToggleChannelList{}))
                        .spacing(4)
                        .align_y(ui::Alignment::Center));
    }

    // A channel buffer whose channel is not in the snapshot falls to the select-channel prompt
    // here.
    if (channel) {
        push_group(column, window, state, tr(state, TextKey::Operators), channel->users, client::MemberGroup::Operators);
        push_group(column, window, state, tr(state, TextKey::Voiced), channel->users, client::MemberGroup::Voiced);
        push_group(column, window, state, tr(state, TextKey::Users), channel->users, client::MemberGroup::Plain);
        if (channel->users.empty()) {
            column.push(ui::text(tr(state, TextKey::NoNamesReceived)).size(11).color(c.faint));
        }
    } else {
        column.push(ui::text(tr(state, TextKey::SelectChannel)).size(11).color(c.faint));
    }
    // Pushes the space for members after the last built row; without it the column would end short
    // and the scroll bar would move.
    window.finish(column);

    return ui::container(ui::scrollable(std::move(column))
                             .width(ui::Fill)
                             .height(ui::Fill)
                             .on_scroll(&msg_users_scrolled))
        .width(ui::Fill)
        .height(ui::Fill)
        .padding(normal ? 10 : 7)
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace velorin::gui
