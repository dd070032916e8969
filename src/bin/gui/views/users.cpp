#include "bin/gui/views/users.hpp"

#include "bin/gui/views/frames.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"

#include <string>
#include <utility>
#include <vector>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// The snapshot channel shown: only while a channel buffer is active.
const client::ChannelState* active_channel(const AppState& state) {
    if (!state.active_buffer || state.active_buffer->kind != BufferKind::Channel) return nullptr;
    for (const client::ChannelState& channel : state.snapshot.channels) {
        if (channel.name == state.active_buffer->name) return &channel;
    }
    return nullptr;
}

}  // namespace

bool has_member_prefix(const client::ChannelUser& member, std::string_view symbol) {
    return !symbol.empty() && member.prefixes.find(symbol) != std::string::npos;
}

bool is_plain_member(const client::ChannelUser& member) {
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

ui::Column<UiMessage> view_member_group(ui::Column<UiMessage> column, const AppState& state, std::string title,
                                        std::string_view symbol) {
    const client::ChannelState* channel = active_channel(state);
    if (!channel) return column;
    std::vector<const client::ChannelUser*> members;
    for (const client::ChannelUser& member : channel->users) {
        if (has_member_prefix(member, symbol)) members.push_back(&member);
    }
    if (members.empty()) return column;
    column.push(view_member_group_header(state.theme_mode, title, members.size()));
    const auto size = static_cast<float>(state.ui.ui_font_size);
    for (const client::ChannelUser* member : members) {
        column.push(view_member_row(size, state.theme_mode, member->prefixes + member->nick, member->nick));
    }
    return column;
}

El view_users_panel(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const bool normal = state.ui.density == UiDensity::Normal;
    const bool channel_buffer = state.active_buffer && state.active_buffer->kind == BufferKind::Channel;
    const client::ChannelState* channel = active_channel(state);

    std::string count = "-";
    if (channel_buffer) count = std::to_string(channel ? channel->users.size() : 0);

    auto column = ui::column<UiMessage>(
                      ui::row<UiMessage>(ui::text(tr(state, TextKey::Users)).size(11).color(c.muted),
                                         ui::text(std::move(count)).size(11).color(c.faint),
                                         view_panel_header_button(state.theme_mode, tr(state, TextKey::List),
                                                                  UiMessage::ToggleChannelList{}))
                          .spacing(4)
                          .align_y(ui::Alignment::Center))
                      .spacing(normal ? 5 : 3)
                      .width(ui::Fill);

    if (channel) {
        column = view_member_group(std::move(column), state, tr(state, TextKey::Operators), "@");
        column = view_member_group(std::move(column), state, tr(state, TextKey::Voiced), "+");
        std::vector<const client::ChannelUser*> plain;
        for (const client::ChannelUser& member : channel->users) {
            if (is_plain_member(member)) plain.push_back(&member);
        }
        if (!plain.empty()) {
            column.push(view_member_group_header(state.theme_mode, tr(state, TextKey::Users), plain.size()));
            const auto size = static_cast<float>(state.ui.ui_font_size);
            for (const client::ChannelUser* member : plain) {
                column.push(view_member_row(size, state.theme_mode, member->nick, member->nick));
            }
        }
        if (channel->users.empty()) {
            column.push(ui::text(tr(state, TextKey::NoNamesReceived)).size(11).color(c.faint));
        }
    } else {
        column.push(ui::text(tr(state, TextKey::SelectChannel)).size(11).color(c.faint));
    }

    return ui::container(ui::scrollable(std::move(column)).width(ui::Fill).height(ui::Fill))
        .width(ui::Fill)
        .height(ui::Fill)
        .padding(normal ? 10 : 7)
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace velorin::gui
