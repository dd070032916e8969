/*
 * Builds the right column of the main window: the users panel, then the channel list from the last
 * LIST while it is open, then an INFO block about the active buffer. The channel list lowers the
 * filter once and matches each entry name against it with contains_folded, building at most
 * CHANNEL_LIST_ROW_LIMIT rows. Each row reads the buffer standing and the active buffer to choose
 * its tag, its style and the message its press sends. The list's Close button and the INFO block's
 * header button both send ToggleChannelList, so state.channel_list_open decides whether the list
 * is built at all.
 */
#include "bin/gui/views/right_panel.hpp"

#include "bin/gui/views/bars.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/chat.hpp"
#include "bin/gui/views/formatting.hpp"
#include "bin/gui/views/frames.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "bin/gui/views/users.hpp"
#include "util/bidi.hpp"
#include "util/text.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// Whether `name` folded to ASCII lower case holds `lowered`, which is folded
// already. The list can hold every channel of a large network and is filtered
// again on every rebuild, so no folded copy of each name is made.
bool contains_folded(std::string_view name, std::string_view lowered) {
    // Early exit when the needle is longer than the name; the loop bound alone would also give
    // false here. An empty lowered matches at the first position, so an empty filter keeps every
    // entry.
    if (lowered.size() > name.size()) return false;
    // Tries every start position in turn. For example, with name "#Rust" and lowered "ru",
    // position 0 fails on '#'. At position 1, 'R' folds to 'r' and 'u' matches, so i reaches 2 and
    // the function returns true.
    for (std::size_t at = 0; at + lowered.size() <= name.size(); ++at) {
        std::size_t i = 0;
        while (i < lowered.size() && ascii_lower(name[at + i]) == lowered[i]) ++i;
        if (i == lowered.size()) return true;
    }
    return false;
}

// Checks only whether a channel of that name is in the client snapshot; the matching rules are
// those of find_channel.
bool in_snapshot(const AppState& state, const std::string& name) {
    return client::find_channel(state.snapshot, name) != nullptr;
}

// Every header button here sends ToggleChannelList, whatever its label.
El header_button(const AppState& state, TextKey label) {
    return view_panel_header_button(state.theme_mode, tr(state, label), UiMessage::ToggleChannelList{});
}

El list_row(const AppState& state, const client::ChannelListEntry& entry) {
    const ThemeColors& c = colors(state.theme_mode);
    const std::string& name = entry.channel;
    // Empty when the buffers hold no standing for this channel.
    const std::optional<ChannelStanding> standing = state.buffers.standing(state.snapshot, name);
    // Listed in the sidebar, joined or not; or on its way there.
    const bool joined = standing && in_snapshot(state, name);
    // joined is tested first in the tag below. So a channel whose standing is Joining and that is
    // already in the snapshot shows Joined, though its name keeps the primary colour.
    const bool joining = standing == ChannelStanding::Joining;
    // Highlights the row of the active channel buffer, comparing names under the server's case
    // mapping rather than byte for byte.
    const bool active = state.active_buffer && state.active_buffer->kind == BufferKind::Channel &&
                        client::same_name(state.snapshot.case_mapping, state.active_buffer->name, name);
    std::string tag = joined ? tr(state, TextKey::Joined) : joining ? tr(state, TextKey::Joining) : std::string();

    // The name fills what the tag and the count leave, so a long one cannot
    // squeeze them out; the spacing keeps the tag and the count apart.
    auto content = ui::column(ui::row(ui::text(name)
                                          .font(ui::Font::Monospace)
                                          .size(static_cast<float>(state.ui.ui_font_size))
                                          .color(joining ? c.primary : c.text)
                                          .width(ui::Fill)
                                          .wrapping(ui::Wrapping::WordOrGlyph),
                                      ui::text(std::move(tag)).size(10).color(c.primary),
                                      ui::text(std::to_string(entry.users)).size(11).color(c.muted))
                                  .spacing(6),
                              ui::text(strip_formatting(entry.topic))
                                  .size(10)
                                  .color(c.faint)
                                  .wrapping(ui::Wrapping::WordOrGlyph))
                       .spacing(1);
    // A listed or joining channel is selected rather than joined again; only other channels send
    // JoinChannel.
    UiMessage press = joined || joining ? UiMessage(UiMessage::SelectBuffer{BufferKey::channel(name)})
                                        : UiMessage(UiMessage::JoinChannel{name});
    return ui::button(std::move(content))
        .width(ui::Fill)
        .padding(ui::Padding(3, 4))
        .style(button_style(state.theme_mode, active ? ButtonKind::Selected : ButtonKind::Ghost))
        .on_press(std::move(press));
}

El info_block(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    // The header button reads Channels while the list is open and List while it is closed; both
    // labels toggle the list.
    auto column =
        ui::column<UiMessage>(ui::row<UiMessage>(ui::text(tr(state, TextKey::Info)).size(11).color(c.muted),
                                                 header_button(state, state.channel_list_open ? TextKey::Channels
                                                                                              : TextKey::List))
                                  .spacing(4)
                                  .align_y(ui::Alignment::Center),
                              ui::text(buffer_title(state))
                                  .size(static_cast<float>(state.ui.ui_font_size))
                                  .color(c.text)
                                  .wrapping(ui::Wrapping::WordOrGlyph),
                              ui::text(server_label(state)).size(11).color(c.muted).wrapping(ui::Wrapping::WordOrGlyph))
            .spacing(5)
            .width(ui::Fill);
    // The topic line is added only when channel_topic_label returns a non-empty string.
    if (std::string topic = channel_topic_label(state); !topic.empty()) {
        column.push(ui::text(std::move(topic)).size(11).color(c.muted).wrapping(ui::Wrapping::WordOrGlyph));
    }
    // Entries are sorted by nick, so the last is the nick that sorts last.
    if (!state.snapshot.whois.empty()) {
        // Only that one entry is shown, with its real name below it when known.
        const client::WhoisInfo& whois = state.snapshot.whois.back();
        column.push(ui::text(concat_isolating({"WHOIS ", from_outside(whois.nick)})).size(11).color(c.primary).wrapping(ui::Wrapping::WordOrGlyph));
        if (whois.realname) {
            column.push(ui::text(*whois.realname).size(11).color(c.muted).wrapping(ui::Wrapping::WordOrGlyph));
        }
    }
    // A long topic or real name scrolls inside the block instead of running out of the window.
    return ui::container(ui::scrollable(std::move(column)).width(ui::Fill).height(ui::Fill))
        .width(ui::Fill)
        .height(ui::Fill)
        .padding(state.ui.density == UiDensity::Normal ? 10 : 7)
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace

El view_channel_list(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const bool normal = state.ui.density == UiDensity::Normal;
    // The filter is lowered once per build; contains_folded folds each name while it compares.
    const std::string filter = to_ascii_lower(state.channel_filter);
    const auto& entries = state.snapshot.channel_list;

    // The header count is the size of the whole LIST result, not the number of rows that pass the
    // filter or the limit.
    auto column = ui::column<UiMessage>(
                      ui::row<UiMessage>(ui::text(tr(state, TextKey::Channels)).size(11).color(c.muted),
                                         ui::text(std::to_string(entries.size())).size(11).color(c.faint),
                                         header_button(state, TextKey::Close))
                          .spacing(4)
                          .align_y(ui::Alignment::Center),
                      ui::text_input(tr(state, TextKey::FilterChannel), state.channel_filter)
                          .style(text_input_style(state.theme_mode))
                          .on_input(&msg_channel_filter_changed))
                      .spacing(normal ? 5 : 3)
                      .width(ui::Fill);

    std::size_t rows = 0;
    for (const client::ChannelListEntry& entry : entries) {
        // This is checked before the filter, so once 36 matching rows are built, the remaining
        // entries are not even tested.
        if (rows == CHANNEL_LIST_ROW_LIMIT) break;
        if (!contains_folded(entry.channel, filter)) continue;
        column.push(list_row(state, entry));
        ++rows;
    }
    // When no row was built, the text is ListHint if no LIST result is held, and NoResults if
    // entries exist but the filter matches none.
    if (rows == 0) {
        column.push(ui::text(tr(state, entries.empty() ? TextKey::ListHint : TextKey::NoResults))
                        .size(11)
                        .color(c.faint));
    }

    // The list scrolls inside a fixed height of 210, so its height stays the same however many
    // rows it holds.
    return ui::container(ui::scrollable(std::move(column)).width(ui::Fill).height(210))
        .width(ui::Fill)
        .padding(normal ? 10 : 7)
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

// Column spacing is 8 in Normal density and 5 otherwise; the whole panel is 284 wide.
El view_right_panel(const AppState& state) {
    auto column = ui::column<UiMessage>(view_users_panel(state))
                      .spacing(state.ui.density == UiDensity::Normal ? 8 : 5)
                      .width(ui::Fill)
                      .height(ui::Fill);
    if (state.channel_list_open) column.push(view_channel_list(state));
    // The INFO block is pushed last whether or not the list is open, so it always sits at the
    // bottom of the column.
    column.push(info_block(state));
    return ui::container(std::move(column)).width(284).height(ui::Fill);
}

}  // namespace velorin::gui
