/*
 * Builds the left sidebar in three parts. A Networks section has one entry per configured network
 * and an edit-servers button. A Buffers section has a row per visible channel, and a Private chats
 * section follows it. view_sidebar feeds every row through a ColumnWindow made from the sidebar
 * scroll offset. Each row's height is worked out in advance from its padding and font line heights
 * and offered to window.take, and the row is built only when take returns true; window.finish
 * completes the column afterwards. Because these heights copy the padding and text sizes the row
 * builders use, a change to a row must be mirrored in its height.
 */
#include "bin/gui/views/sidebar.hpp"

#include "bin/gui/buffers.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "bin/gui/views/windowing.hpp"
#include "ui/defaults.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// The interface font size as a float. The rows size their text from it, and the height estimates
// in view_sidebar use the same value.
float ui_size(const AppState& state) { return static_cast<float>(state.ui.ui_font_size); }

// A linear search that returns the first network with exactly that name, or nullptr when none
// matches.
const config::NetworkConfig* first_network_named(const config::AppConfig& config, const std::string& name) {
    for (const config::NetworkConfig& network : config.networks) {
        if (network.name == name) return &network;
    }
    return nullptr;
}

El network_entry(const AppState& state, const config::AppConfig& config, const std::string& name) {
    const ThemeColors& c = colors(state.theme_mode);
    // An entry is selected when the selected network's name equals its own, so entries that share
    // a name are selected together.
    const bool selected = state.selected_network && *state.selected_network == name;
    // Entries of one name all describe the first profile of that name.
    const config::NetworkConfig* network = first_network_named(config, name);
    // Shows the NoServer text when the network is missing or has no servers. Otherwise only the
    // first server is shown, as host and port, for example "irc.example.net:6697".
    std::string server = tr(state, TextKey::NoServer);
    if (network && !network->servers.empty()) {
        const config::ServerConfig& first = network->servers.front();
        server = first.host + ":" + std::to_string(first.port);
    }
    // The mark is "*" in the success colour for the selected network and "-" in the faint colour
    // otherwise. The press sends the network's name, not an index.
    return ui::button(ui::column(ui::row(ui::text(name)
                                             .size(ui_size(state) + 1)
                                             .color(c.text)
                                             .width(ui::Fill)
                                             .wrapping(ui::Wrapping::WordOrGlyph),
                                         ui::text(selected ? "*" : "-").size(12).color(selected ? c.success : c.faint))
                                     .width(ui::Fill),
                                 ui::text(std::move(server))
                                     .size(10)
                                     .color(c.muted)
                                     .wrapping(ui::Wrapping::WordOrGlyph))
                          .spacing(1)
                          .width(ui::Fill))
        .width(ui::Fill)
        .padding(ui::Padding(4, 6))
        .style(button_style(state.theme_mode, selected ? ButtonKind::Selected : ButtonKind::Ghost))
        .on_press(UiMessage(UiMessage::NetworkSelected{name}));
}

// A buffer's entry: its line in a button that selects the buffer, then its close button.
El buffer_entry(const AppState& state, const BufferKey& key, ui::Row<UiMessage> line) {
    // The entry is selected when the active buffer's key equals this key.
    const bool selected = state.active_buffer && *state.active_buffer == key;
    auto entry = ui::button(std::move(line))
                     .width(ui::Fill)
                     .padding(ui::Padding(3, 6))
                     .style(button_style(state.theme_mode, selected ? ButtonKind::Selected : ButtonKind::Ghost))
                     .on_press(UiMessage(UiMessage::SelectBuffer{key}));
    // The close button, 24 wide, is a sibling of the select button rather than part of it.
    return ui::row<UiMessage>(std::move(entry), view_close_buffer_button(state, key))
        .spacing(3)
        .align_y(ui::Alignment::Center)
        .width(ui::Fill);
}

El private_entry(const AppState& state, const std::string& name) {
    const ThemeColors& c = colors(state.theme_mode);
    BufferKey key = BufferKey::private_chat(name);
    const Activity activity = buffer_activity(state, key);
    // Unread messages colour both the star and the name in the warning colour; otherwise the star
    // is success-coloured and the name uses the text colour.
    const bool unread = activity.unread > 0;
    auto line = ui::row<UiMessage>(ui::text("*").size(10).color(unread ? c.warning : c.success),
                                   ui::text(name)
                                       .font(ui::Font::Monospace)
                                       .size(ui_size(state))
                                       .color(unread ? c.warning : c.text)
                                       .width(ui::Fill)
                                       .wrapping(ui::Wrapping::WordOrGlyph),
                                   view_activity_badge(state.theme_mode, activity.unread, activity.mentions))
                    .spacing(7)
                    .width(ui::Fill);
    return buffer_entry(state, key, std::move(line));
}

}  // namespace

// Delegates to the buffers store for this key.
Activity buffer_activity(const AppState& state, const BufferKey& key) { return state.buffers.activity_of(key); }

El view_sidebar_section_header(ThemeMode mode, std::string title, std::string mark) {
    const ThemeColors& c = colors(mode);
    // The title fills the row, so the mark sits at its right end.
    return ui::row(ui::text(std::move(title)).size(11).color(c.muted).width(ui::Fill),
                   ui::text(std::move(mark)).size(13).color(c.muted))
        .spacing(6)
        .width(ui::Fill);
}

El view_activity_badge(ThemeMode mode, std::uint32_t unread, std::uint32_t mentions) {
    const ThemeColors& c = colors(mode);
    // Mentions take precedence over unread. For example, 5 unread with 2 mentions shows "@2" in
    // the warning colour, and 5 unread with no mention shows "5" in the primary colour.
    if (mentions > 0) {
        return ui::text(concat({"@", std::to_string(mentions)})).font(ui::Font::Monospace).size(11).color(c.warning);
    }
    if (unread > 0) return ui::text(std::to_string(unread)).font(ui::Font::Monospace).size(11).color(c.primary);
    // With neither, an empty text of size 11 is still returned, so the row keeps the same
    // children.
    return ui::text("").size(11);
}

El view_close_buffer_button(const AppState& state, const BufferKey& key) {
    const ThemeColors& c = colors(state.theme_mode);
    // The key awaiting close confirmation draws "!" in danger colours. The same CloseBuffer
    // message is sent in both states.
    const bool pending = state.pending_close && *state.pending_close == key;
    return ui::button(ui::text(pending ? "!" : "x")
                          .font(ui::Font::Monospace)
                          .size(11)
                          .color(pending ? c.danger : c.muted))
        .width(24)
        .padding(ui::Padding(3, 0))
        .style(button_style(state.theme_mode, pending ? ButtonKind::Danger : ButtonKind::Ghost))
        .on_press(UiMessage(UiMessage::CloseBuffer{key}));
}

El view_channel_row(const AppState& state, std::string name, ChannelStanding standing, std::size_t member_count) {
    // Only a Joined channel shows its member count; every other standing shows "...".
    const bool joined = standing == ChannelStanding::Joined;
    const ThemeColors& c = colors(state.theme_mode);
    // The name is moved into the key, so the lines below read it as key.name.
    BufferKey key = BufferKey::channel(std::move(name));
    const Activity activity = buffer_activity(state, key);
    const bool mentioned = activity.mentions > 0;

    auto line = ui::row<UiMessage>(ui::text("#").size(13).color(mentioned ? c.warning : c.faint),
                                   ui::text(key.name)
                                       .font(ui::Font::Monospace)
                                       .size(ui_size(state) + 1)
                                       .color(mentioned ? c.warning : c.text)
                                       .width(ui::Fill)
                                       .wrapping(ui::Wrapping::WordOrGlyph),
                                   view_activity_badge(state.theme_mode, activity.unread, activity.mentions),
                                   ui::text(joined ? std::to_string(member_count) : std::string("..."))
                                       .size(11)
                                       .color(c.muted))
                    .spacing(7)
                    .width(ui::Fill);
    // Adds a tag for each standing except Joined: Joining and Rejoining in the primary colour,
    // NotJoined in the warning colour, and Rejoining using the Reconnecting text.
    switch (standing) {
        case ChannelStanding::Joined: break;
        case ChannelStanding::Joining: line.push(ui::text(tr(state, TextKey::Joining)).size(10).color(c.primary)); break;
        case ChannelStanding::NotJoined:
            line.push(ui::text(tr(state, TextKey::NotJoined)).size(10).color(c.warning));
            break;
        case ChannelStanding::Rejoining:
            line.push(ui::text(tr(state, TextKey::Reconnecting)).size(10).color(c.primary));
            break;
    }

    return buffer_entry(state, key, std::move(line));
}

El view_sidebar(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const bool normal = state.ui.density == UiDensity::Normal;
    // Spacing is 5 in Normal density and 3 otherwise. The window is given the same spacing as the
    // column.
    const float spacing = normal ? 5 : 3;
    const float size = ui_size(state);
    auto column = ui::column<UiMessage>().spacing(spacing).width(ui::Fill);
    // Thousands of channels or conversations (a server can force them on us)
    // are built only near what shows.
    ColumnWindow window(state.sidebar_scroll, spacing);

    // A header row holds a size-11 title and a size-13 mark, so its height is the taller of the
    // two lines.
    const float header_height = std::max(ui::line_height(11), ui::line_height(13));
    // A network entry has padding 4 above and below. Its height adds the taller of the name line
    // (size + 1) and the size-12 mark, then the 1 of spacing inside the entry, then the size-10
    // server line.
    const float network_height =
        4 + 4 + std::max(ui::line_height(size + 1), ui::line_height(12)) + 1 + ui::line_height(10);
    // The close button has padding 3 above and below around a size-11 line. A buffer row is never
    // counted shorter than this.
    const float close_height = 3 + 3 + ui::line_height(11);
    // Channel and private rows take the greater of their own line plus padding 3 + 3 and the close
    // button's height.
    const float channel_height =
        std::max(3 + 3 + std::max(ui::line_height(13), ui::line_height(size + 1)), close_height);
    const float private_height = std::max(3 + 3 + std::max(ui::line_height(size), ui::line_height(11)), close_height);

    if (window.take(header_height, column)) {
        column.push(view_sidebar_section_header(state.theme_mode, tr(state, TextKey::Networks), "+"));
    }
    // With no config loaded, no network entries are offered to the window.
    if (state.config) {
        for (const config::NetworkConfig& network : state.config->config.networks) {
            if (window.take(network_height, column)) column.push(network_entry(state, state.config->config, network.name));
        }
    }
    // This height matches the button below: padding 4 + 4 and one line at the interface size.
    // FirstLine wrapping keeps the button to that one line.
    if (window.take(4 + 4 + ui::line_height(size), column)) {
        // One line, as the room taken for it above: at a large size the label keeps its first words.
        column.push(ui::button(ui::text(tr(state, TextKey::EditServers))
                                   .size(size)
                                   .color(c.text)
                                   .wrapping(ui::Wrapping::FirstLine))
                        .width(ui::Fill)
                        .padding(ui::Padding(4, 6))
                        .style(button_style(state.theme_mode, ButtonKind::Secondary))
                        .on_press(UiMessage(UiMessage::OpenServerEditor{})));
    }

    if (window.take(header_height, column)) {
        column.push(view_sidebar_section_header(state.theme_mode, tr(state, TextKey::Buffers)));
    }
    // Makes the Private chats header appear once, just before the first private buffer.
    bool privates_begun = false;
    state.buffers.for_each_visible(state.snapshot, [&](const VisibleBuffer& buffer) {
        // The header is offered to the window at the point where the first private entry appears,
        // so the order in which heights are taken matches the order of the rows.
        if (buffer.kind == BufferKind::Private && !privates_begun) {
            privates_begun = true;
            if (window.take(header_height, column)) {
                column.push(view_sidebar_section_header(state.theme_mode, tr(state, TextKey::PrivateChats), "+"));
            }
        }
        if (buffer.kind == BufferKind::Private) {
            if (window.take(private_height, column)) column.push(private_entry(state, std::string(buffer.name)));
            // Returns early so that a private buffer is never also given a channel row.
            return;
        }
        if (window.take(channel_height, column)) {
            // A channel with no snapshot data counts 0 members, but its row shows "..." unless it
            // is Joined.
            const std::size_t members = buffer.channel ? buffer.channel->users.size() : 0;
            column.push(view_channel_row(state, std::string(buffer.name), buffer.standing, members));
        }
    });
    // With no private buffer, the Private chats header is still shown, at the end of the list.
    if (!privates_begun && window.take(header_height, column)) {
        column.push(view_sidebar_section_header(state.theme_mode, tr(state, TextKey::PrivateChats), "+"));
    }
    // Called once, after every row has been offered to the window.
    window.finish(column);

    // The scrollable reports its offset through msg_sidebar_scrolled, and the window above is
    // built from state.sidebar_scroll. The panel is 236 wide.
    return ui::container(ui::scrollable(std::move(column))
                             .width(ui::Fill)
                             .height(ui::Fill)
                             .on_scroll(&msg_sidebar_scrolled))
        .width(236)
        .height(ui::Fill)
        .padding(normal ? 10 : 7)
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace velorin::gui
