/*
 * Builds the About overlay: a card with the app name and a close button, a tagline and author
 * line, a panel of version and transport facts, a hint, and a second close button, set on the
 * dialog backdrop. All texts except the two fact values come from the language table. Colours
 * follow the theme mode, so a change of either rebuilds the overlay whole.
 */
#include "bin/gui/views/about.hpp"

#include "bin/gui/translations.hpp"
#include "bin/gui/views/frames.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"

#include <utility>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

// Copies the looked-up text into a string the text element can take by value.
std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// Both close buttons send CloseAbout; only their style differs, Ghost in the header and Secondary
// in the footer.
El close_button(const AppState& state, ButtonKind kind) {
    return ui::button(ui::text(tr(state, TextKey::Close)).color(colors(state.theme_mode).text))
        .style(button_style(state.theme_mode, kind))
        .on_press(UiMessage{UiMessage::CloseAbout{}});
}

}  // namespace

El view_about_row(float size, ThemeMode mode, std::string label, std::string value) {
    const ThemeColors& c = colors(mode);
    // The label column keeps its width; at a large size a long label steps down.
    return ui::row(ui::text(std::move(label)).size(size).min_size(10).color(c.muted).width(130),
                   ui::text(std::move(value)).font(ui::Font::Monospace).size(size).color(c.text))
        .spacing(10);
}

El view_about(const AppState& state) {
    const ThemeMode mode = state.theme_mode;
    const ThemeColors& c = colors(mode);
    // The tagline sits one step above this size and the author line and fact rows at it, while the
    // title and hint keep fixed sizes.
    const auto ui_size = static_cast<float>(state.ui.ui_font_size);

    auto header = ui::row<UiMessage>()
                      .push(ui::text(tr(state, TextKey::AppName))
                                .font(ui::Font::Monospace)
                                .size(24)
                                .color(c.text)
                                .width(ui::Fill))
                      .push(close_button(state, ButtonKind::Ghost))
                      .align_y(ui::Alignment::Center);

    auto facts = ui::container(ui::column(view_about_row(ui_size, mode, tr(state, TextKey::Version), about_version),
                                          view_about_row(ui_size, mode, tr(state, TextKey::Transports),
                                                         about_transports))
                                   .spacing(8))
                     .width(ui::Fill)
                     .padding(12)
                     .style(container_style(mode, PanelKind::Surface));

    // The horizontal space takes the free width and pushes the close button to the right edge.
    auto footer = ui::row<UiMessage>().push(ui::horizontal_space()).push(close_button(state, ButtonKind::Secondary));

    auto body = ui::column<UiMessage>()
                    .push(std::move(header))
                    .push(ui::text(tr(state, TextKey::AboutTagline)).size(ui_size + 1).color(c.text))
                    .push(ui::text(tr(state, TextKey::AboutAuthor)).size(ui_size).color(c.muted))
                    .push(std::move(facts))
                    .push(ui::text(tr(state, TextKey::TransportsHint)).size(12).color(c.faint))
                    .push(std::move(footer))
                    .spacing(12)
                    .width(ui::Fill);

    // Fixed at 460: less 2×18 card padding and 2×12 facts padding leaves 400, and after the 130
    // label column and 10 spacing a fact value has 260.
    auto card = ui::container(std::move(body)).width(460).padding(18).style(container_style(mode, PanelKind::Card));

    return view_dialog_backdrop(mode, std::move(card));
}

}  // namespace velorin::gui
