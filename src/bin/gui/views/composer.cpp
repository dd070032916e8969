#include "bin/gui/views/composer.hpp"

#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/chat.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// A translated template with its {name} slots filled with numbers.
std::string with_numbers(std::string_view text, std::initializer_list<std::pair<std::string_view, std::size_t>> slots) {
    std::string out(text);
    for (const auto& [name, value] : slots) {
        const std::string slot = concat({"{", name, "}"});
        if (const std::size_t at = out.find(slot); at != std::string::npos) {
            out.replace(at, slot.size(), std::to_string(value));
        }
    }
    return out;
}

std::string notice_text(const AppState& state, const ComposerNotice& notice) {
    switch (notice.kind) {
        case ComposerNotice::Kind::Full:
            return with_numbers(translate(state.ui.language, TextKey::ComposerFull), {{"count", composer_max_length}});
        case ComposerNotice::Kind::TooManyLines:
            return with_numbers(translate(state.ui.language, TextKey::TooManyLines),
                                {{"lines", notice.lines}, {"max", pasted_lines_max}});
        case ComposerNotice::Kind::NotConnected:
            return std::string(translate(state.ui.language, TextKey::ComposerNotConnected));
    }
    return {};
}

constexpr float log_text_size = 11;
constexpr float log_header_padding = 2;
constexpr float log_line_spacing = 2;
constexpr float log_panel_padding = 3;

}  // namespace

El view_composer(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    std::string placeholder = state.active_buffer ? tr(state, TextKey::MessageTo) + " " + buffer_title(state)
                                                  : tr(state, TextKey::SelectBufferHint);
    const bool can_send = state.active_buffer.has_value() && state.worker_running;

    // A channel the user is not in takes commands (/join) but no text: the
    // composer says so for as long as it shows that channel.
    std::optional<TextKey> outside;
    if (state.active_buffer && state.active_buffer->kind == BufferKind::Channel) {
        const client::ChannelState* channel = client::find_channel(state.snapshot, state.active_buffer->name);
        if (channel && !channel->joined) {
            outside = channel->rejoin ? TextKey::Reconnecting : TextKey::NotJoined;
            if (!channel->rejoin) placeholder = tr(state, TextKey::NotJoinedHint);
        }
    }

    auto input = ui::text_input(std::move(placeholder), state.input)
                     .style(text_input_style(state.theme_mode))
                     .focus_request(state.composer_focus)
                     .max_length(composer_max_length)
                     .on_input(&msg_input_changed)
                     .on_submit(UiMessage(UiMessage::SubmitInput{}));
    auto send = ui::button(ui::text(tr(state, TextKey::Send))
                               .size(static_cast<float>(state.ui.ui_font_size))
                               .color(can_send ? ui::kWhite : c.faint))
                    .style(button_style(state.theme_mode, can_send ? ButtonKind::Primary : ButtonKind::Secondary))
                    .on_press_if(can_send, UiMessage(UiMessage::SubmitInput{}));

    // The input comes first whatever shows beside it: the window keeps a
    // control (and the keyboard focus in it) only while it keeps its place,
    // and the word comes and goes with each reconnection.
    auto row = ui::row<UiMessage>().spacing(6).align_y(ui::Alignment::Center).width(ui::Fill);
    row.push(std::move(input));
    if (outside) row.push(ui::text(tr(state, *outside)).size(static_cast<float>(state.ui.ui_font_size)).color(c.warning));
    row.push(std::move(send));
    // The notice goes under the row, so that the input keeps its place (and
    // its focus) when one shows.
    auto column = ui::column<UiMessage>(std::move(row)).spacing(3).width(ui::Fill);
    if (state.composer_notice) {
        column.push(ui::text(notice_text(state, *state.composer_notice)).size(12).color(c.warning).width(ui::Fill));
    }
    return ui::container(std::move(column))
        .width(ui::Fill)
        .padding(ui::Padding(5, 7))
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

float log_panel_open_height(LogDetail detail) {
    const float line = ui::line_height(log_text_size);
    const float header = line + 2 * log_header_padding;
    const auto lines = static_cast<float>(visible_log_lines(detail));
    return std::ceil(2 * log_panel_padding + header + lines * (log_line_spacing + line));
}

El view_log_panel(const AppState& state) {
    if (!state.ui.show_log) return ui::space().height(0);
    const ThemeColors& c = colors(state.theme_mode);
    const bool open = state.log_panel_open;

    auto header = ui::button(ui::row(ui::text(tr(state, TextKey::TechnicalLog) + (open ? " ^" : " v"))
                                         .size(log_text_size)
                                         .color(c.muted)
                                         .width(ui::Fill),
                                     ui::text(std::to_string(state.tech_log.size())).size(log_text_size).color(c.faint))
                                 .spacing(8)
                                 .width(ui::Fill))
                      .width(ui::Fill)
                      .padding(ui::Padding(log_header_padding, 4))
                      .style(button_style(state.theme_mode, ButtonKind::Ghost))
                      .on_press(UiMessage(UiMessage::ToggleLogPanel{}));

    auto column = ui::column<UiMessage>(std::move(header)).spacing(log_line_spacing).width(ui::Fill);
    if (open) {
        const std::size_t shown = std::min(visible_log_lines(state.ui.log_detail), state.tech_log.size());
        for (std::size_t i = state.tech_log.size() - shown; i < state.tech_log.size(); ++i) {
            // Log lines are raw protocol text: long ones break anywhere.
            column.push(ui::text(state.tech_log[i])
                            .font(ui::Font::Monospace)
                            .size(log_text_size)
                            .color(c.muted)
                            .wrapping(ui::Wrapping::WordOrGlyph));
        }
    }

    // Open, it is as high as the header and the lines the setting asks for,
    // and like a chat it shows the newest line and follows new ones.
    return ui::container(ui::scrollable(std::move(column)).width(ui::Fill).height(ui::Fill).anchor_bottom())
        .width(ui::Fill)
        .height(open ? log_panel_open_height(state.ui.log_detail) : 28)
        .padding(ui::Padding(log_panel_padding, 7))
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace velorin::gui
