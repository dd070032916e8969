#include "bin/gui/views/bars.hpp"

#include "bin/gui/notices.hpp"
#include "bin/gui/translations.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/chat.hpp"
#include "bin/gui/views/settings_dialog.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

float ui_size(const AppState& state) { return static_cast<float>(state.ui.ui_font_size); }

float density(const AppState& state) { return state.ui.density == UiDensity::Normal ? 1.0f : 0.0f; }

const config::NetworkConfig* selected_network(const AppState& state) {
    if (!state.config || !state.selected_network) return nullptr;
    for (const config::NetworkConfig& network : state.config->config.networks) {
        if (network.name == *state.selected_network) return &network;
    }
    return nullptr;
}

const config::ServerConfig* first_server(const AppState& state) {
    const config::NetworkConfig* network = selected_network(state);
    if (!network || network->servers.empty()) return nullptr;
    return &network->servers.front();
}

// A text cut at its bounds rather than wrapped, for bars of a fixed height.
ui::Text one_line(std::string content) { return ui::text(std::move(content)).wrapping(ui::Wrapping::None); }

// An informational label that takes (nearly all) the room the bar's controls
// leave and shows the words that fit whole, so it gives way before any control
// is squeezed and never shows a cut word.
constexpr std::uint16_t give_way_weight = 1000;

ui::Text giving_way(std::string content) {
    return ui::text(std::move(content)).wrapping(ui::Wrapping::FirstLine).width(ui::FillPortion(give_way_weight));
}

// Spaces that do not break: the words go together or not at all.
std::string unbroken(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ') out += "\u00a0";
        else out += c;
    }
    return out;
}

// The server label as the top bar shows it: it breaks only before the
// transport, so it reads whole, as host and port alone, or not at all.
std::string top_bar_server_label(const AppState& state) {
    const config::ServerConfig* server = first_server(state);
    if (!server) return unbroken(tr(state, TextKey::NoServer));
    return server->host + ":" + std::to_string(server->port) + " " + unbroken("/ " + transport_label(state));
}

// Top-bar button labels step down by up to two pixels before they would be cut.
constexpr float top_bar_step_down = 2;

std::pair<std::string, ui::Color> link_text(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    switch (state.link_state) {
        case LinkState::Disconnected: return {tr(state, TextKey::Disconnected), c.faint};
        case LinkState::Connecting: return {tr(state, TextKey::Connecting), c.warning};
        case LinkState::Reconnecting: return {tr(state, TextKey::Reconnecting), c.warning};
        case LinkState::Connected: return {tr(state, TextKey::Connected), c.success};
        case LinkState::Disconnecting: return {tr(state, TextKey::Disconnecting), c.faint};
    }
    return {tr(state, TextKey::Disconnected), c.faint};
}

El network_pick_list(const AppState& state) {
    std::vector<ui::PickOption<UiMessage>> options;
    std::optional<std::size_t> selected;
    if (state.config) {
        for (std::string& name : collect_network_names(state.config->config.networks)) {
            if (!selected && state.selected_network && name == *state.selected_network) selected = options.size();
            UiMessage message = msg_network_selected(name);
            options.push_back({std::move(name), std::move(message)});
        }
    }
    return ui::pick_list(std::move(options), selected)
        .placeholder(tr(state, TextKey::Network))
        .width(160)
        .style(pick_list_style(state.theme_mode));
}

ui::Text top_bar_label(std::string content, float size) {
    return one_line(std::move(content)).size(size).min_size(size - top_bar_step_down);
}

El nickname_field(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    if (state.worker_running) {
        const std::string& shown = state.snapshot.nick ? *state.snapshot.nick : state.nickname_input;
        // As wide as the input it replaces, so a long nickname cannot push the buttons.
        // At a large interface size the text steps down rather than being cut.
        return one_line(shown).size(ui_size(state)).min_size(10).color(c.text).width(126);
    }
    return ui::text_input(tr(state, TextKey::Nick), state.nickname_input)
        .width(126)
        .style(text_input_style(state.theme_mode))
        .on_input(&msg_nickname_changed)
        .on_submit(UiMessage{UiMessage::Connect{}});
}

El connect_button(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const ThemeMode mode = state.theme_mode;
    if (state.worker_running) {
        return ui::button(top_bar_label(tr(state, TextKey::Disconnect), ui_size(state)).color(c.text))
            .style(button_style(mode, ButtonKind::Danger))
            .on_press(UiMessage{UiMessage::Disconnect{}});
    }
    if (state.selected_network && !is_blank(state.nickname_input)) {
        return ui::button(top_bar_label(tr(state, TextKey::Connect), ui_size(state)).color(ui::kWhite))
            .style(button_style(mode, ButtonKind::Primary))
            .on_press(UiMessage{UiMessage::Connect{}});
    }
    return ui::button(top_bar_label(tr(state, TextKey::Connect), ui_size(state)).color(c.faint))
        .style(button_style(mode, ButtonKind::Secondary));
}

El top_button(const AppState& state, TextKey label, ButtonKind kind, UiMessage message) {
    return ui::button(top_bar_label(tr(state, label), ui::kDefaultTextSize).color(colors(state.theme_mode).text))
        .style(button_style(state.theme_mode, kind))
        .on_press(std::move(message));
}

// "@mentions / unread" when anything mentions the user, else the unread lines.
std::string pending_count(const AppState& state) {
    const auto [unread, mentions] = state.buffers.unread_and_mentions();
    if (mentions != 0) return concat({"@", std::to_string(mentions), " / ", std::to_string(unread)});
    return std::to_string(unread);
}

}  // namespace

std::vector<std::string> collect_network_names(const std::vector<config::NetworkConfig>& networks) {
    std::vector<std::string> names;
    names.reserve(networks.size());
    for (const config::NetworkConfig& network : networks) names.push_back(network.name);
    return names;
}

std::string server_label(const AppState& state) {
    const config::ServerConfig* server = first_server(state);
    if (!server) return tr(state, TextKey::NoServer);
    return server->host + ":" + std::to_string(server->port) + " / " + transport_label(state);
}

std::string transport_label(const AppState& state) {
    const config::ServerConfig* server = first_server(state);
    if (!server) return tr(state, TextKey::NoTransport);
    return std::string(transport_kind_label(server->transport));
}

El view_link_badge(const AppState& state) {
    auto [label, colour] = link_text(state);
    return ui::row(ui::text("*").size(12).color(colour),
                   ui::text(std::move(label)).size(ui_size(state)).color(colors(state.theme_mode).text))
        .spacing(5)
        .align_y(ui::Alignment::Center);
}

El view_bar_button(std::string label, float size, ThemeMode mode, UiMessage message, bool enabled) {
    const ThemeColors& c = colors(mode);
    return ui::button(ui::text(std::move(label)).size(size).color(enabled ? c.text : c.faint))
        .style(button_style(mode, ButtonKind::Secondary))
        .on_press_if(enabled, std::move(message));
}

// The title, the network picker and the server label, then the controls as
// one group. When the window is too narrow for the controls even with their
// labels a step smaller, the group moves to a second line, and breaks in two
// itself if even that line cannot hold it; the bar grows to its lines.
El view_top_bar(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const ThemeMode mode = state.theme_mode;
    auto controls =
        ui::row<UiMessage>()
            .push(view_link_badge(state))
            .push(one_line(transport_label(state)).size(13).color(c.muted))
            .push(nickname_field(state))
            .push(connect_button(state))
            .push(top_button(state, TextKey::Servers, ButtonKind::Secondary, UiMessage::OpenServerEditor{}))
            .push(top_button(state, TextKey::Settings, ButtonKind::Ghost, UiMessage::OpenSettings{}))
            .push(top_button(state, TextKey::About, ButtonKind::Ghost, UiMessage::OpenAbout{}))
            .push(top_button(state, mode == ThemeMode::Dark ? TextKey::SwitchToLight : TextKey::SwitchToDark,
                             ButtonKind::Ghost, UiMessage::ToggleTheme{}))
            .spacing(7)
            .align_y(ui::Alignment::Center)
            .wraps(true);
    auto items = ui::row<UiMessage>()
                     .push(one_line("# VelorinIRC").font(ui::Font::Monospace).size(17).color(c.text))
                     .push(network_pick_list(state))
                     .push(giving_way(top_bar_server_label(state)).size(12).color(c.muted))
                     .push(std::move(controls))
                     .spacing(7)
                     .align_y(ui::Alignment::Center)
                     .wraps(true);
    return ui::container(std::move(items))
        .width(ui::Fill)
        .height(40 + 8 * density(state))
        .padding(ui::Padding(5, 7))
        .grows(true)
        .style(container_style(mode, PanelKind::Bar));
}

El view_join_bar(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const ThemeMode mode = state.theme_mode;
    const bool connected = state.worker_running;
    auto items =
        ui::row<UiMessage>()
            .push(ui::text_input(tr(state, TextKey::ChannelPlaceholder), state.join_input)
                      .width(142)
                      .style(text_input_style(mode))
                      .on_input(&msg_join_input_changed)
                      .on_submit(UiMessage{UiMessage::JoinFromInput{}}))
            // Whole or not at all: the chat's header right below shows it too.
            .push(ui::text(unbroken(buffer_title(state)))
                      .wrapping(ui::Wrapping::FirstLine)
                      .font(ui::Font::Monospace)
                      .size(ui_size(state) + 1)
                      .color(c.text)
                      .width(ui::Fill))
            .push(view_bar_button(tr(state, TextKey::Join), ui_size(state), mode, UiMessage::JoinFromInput{}, connected))
            .push(view_bar_button(tr(state, TextKey::ListChannels), ui_size(state), mode, UiMessage::ListChannels{},
                                  connected))
            .spacing(6)
            .align_y(ui::Alignment::Center)
            // A narrow window at a large size moves the buttons to a second line.
            .wraps(true);
    // Its height is the least it takes: a larger interface size needs taller buttons.
    return ui::container(std::move(items))
        .width(ui::Fill)
        .height(38 + 8 * density(state))
        .grows(true)
        .padding(ui::Padding(5, 7))
        .style(container_style(mode, PanelKind::Bar));
}

El view_status_bar(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    auto muted = [&](std::string content) { return one_line(std::move(content)).size(12).color(c.muted); };
    auto items = ui::row<UiMessage>().push(view_link_badge(state));
    // The newest failure stands next to the state it explains, and keeps most of the room.
    if (const Notice* notice = newest_notice(state)) {
        // Its first line: a TOML error goes on with the lines it points at, which the chat area shows.
        std::string text = notice_text(state.ui.language, *notice);
        text.erase(std::min(text.find('\n'), text.size()));
        items.push(ui::text(std::move(text))
                       .wrapping(ui::Wrapping::FirstLine)
                       .width(ui::FillPortion(4 * give_way_weight))
                       .size(12)
                       .color(c.warning));
    }
    items.push(muted(server_label(state)))
        .push(giving_way(unbroken(concat({tr(state, TextKey::Buffer), ": ", buffer_title(state)})))
                  .size(12)
                  .color(c.muted))
        .push(ui::horizontal_space())
        .spacing(14)
        .align_y(ui::Alignment::Center);
    // While the session holds lines back to keep to the server's pace.
    if (state.worker_running && state.snapshot.unsent_lines > 0) {
        items.push(one_line(concat({tr(state, TextKey::Unsent), ": ", std::to_string(state.snapshot.unsent_lines)}))
                       .size(12)
                       .color(c.warning));
    }
    items.push(muted(concat({tr(state, TextKey::Pending), ": ", pending_count(state)})))
        .push(muted(concat({tr(state, TextKey::TechnicalLog), ": ", std::to_string(state.tech_log.size())})));
    // The badge follows the interface size: the bar is as tall as it needs, at least 28.
    return ui::container(std::move(items))
        .width(ui::Fill)
        .height(28)
        .grows(true)
        .padding(ui::Padding(4, 7))
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace velorin::gui
