/*
 * Builds the settings overlay and the parts it is made of: labelled rows, framed sections, toggle
 * rows, font steppers and pick lists over fixed enum arrays. view_settings reads the current
 * UiSettings and theme from AppState, shows each value, and attaches to every control the message
 * that changes it. Nothing here changes state; it only describes the card. The picker template
 * turns an array of enum values into pick-list options, using a label function and a message
 * factory, and marks the entry equal to the current value as selected. Like the server editor, the
 * card is wrapped by view_dialog_backdrop.
 */
#include "bin/gui/views/settings_dialog.hpp"

#include "bin/gui/translations.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/frames.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace velorin::gui {

namespace {

using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// A 150-wide picker over `values`, showing each by `label`.
template <class T, std::size_t N>
El picker(const AppState& state, const std::array<T, N>& values, T current, std::string_view (*label)(T) noexcept,
          UiMessage (*message)(T)) {
    // Options and their indexes follow the array order. The index whose value equals current
    // becomes selected, and nothing is selected if current is absent. For example, densities
    // {Compact, Normal} with density Normal gives index 1.
    std::vector<ui::PickOption<UiMessage>> options;
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == current) selected = i;
        options.push_back({std::string(label(values[i])), message(values[i])});
    }
    return ui::pick_list(std::move(options), selected).width(150).style(pick_list_style(state.theme_mode));
}

// Wraps language_name in a function of the exact noexcept pointer type that picker takes for its
// label argument.
std::string_view language_label(Language language) noexcept { return language_name(language); }

}  // namespace

std::string_view density_label(UiDensity density) noexcept {
    // Every value other than Normal, Compact included, gets the "Compacta" label.
    return density == UiDensity::Normal ? "Normal" : "Compacta";
}

std::string_view log_detail_label(LogDetail detail) noexcept {
    // The trailing return covers a LogDetail value outside the three named ones, which the switch
    // does not match; such a value gets the Normal label.
    switch (detail) {
        case LogDetail::Minimal: return "3 líneas";
        case LogDetail::Normal: return "5 líneas";
        case LogDetail::Verbose: return "8 líneas";
    }
    return "5 líneas";
}

std::string_view transport_kind_label(config::TransportKind kind) noexcept {
    // Any kind other than SecureWebSocket is labelled "TLS TCP".
    return kind == config::TransportKind::SecureWebSocket ? "WSS" : "TLS TCP";
}

El view_setting_label(float size, ThemeMode mode, std::string text) {
    // Width Fill pushes whatever follows in the row to its right end.
    return ui::text(std::move(text)).size(size).color(colors(mode).text).width(ui::Fill);
}

El view_settings_section(float ui_font_size, ThemeMode mode, std::string title, ui::Column<UiMessage> rows) {
    // The title uses the interface font size, monospace and muted, 7 above the rows. The container
    // adds padding of 10 with the Surface panel style.
    auto content = ui::column<UiMessage>()
                       .push(ui::text(std::move(title))
                                 .font(ui::Font::Monospace)
                                 .size(ui_font_size)
                                 .color(colors(mode).muted))
                       .push(std::move(rows))
                       .spacing(7);
    return ui::container(std::move(content)).padding(10).style(container_style(mode, PanelKind::Surface));
}

El view_toggle_row(const AppState& state, std::string label, bool value, UiMessage message) {
    const ThemeMode mode = state.theme_mode;
    const ThemeColors& c = colors(mode);
    // An enabled setting shows the primary colour and the Selected style; a disabled one uses the
    // faint colour and Ghost. The same message is sent on every press whatever the value, so the
    // update function does the flipping.
    auto row = ui::row(view_setting_label(static_cast<float>(state.ui.ui_font_size), mode, std::move(label)),
                       ui::text(tr(state, value ? TextKey::On : TextKey::Off))
                           .size(11)
                           .color(value ? c.primary : c.faint))
                   .spacing(8);
    return ui::button(std::move(row))
        .width(ui::Fill)
        .style(button_style(mode, value ? ButtonKind::Selected : ButtonKind::Ghost))
        .on_press(std::move(message));
}

El view_font_stepper(float ui_font_size, ThemeMode mode, std::string label, std::uint32_t value, UiMessage decrease,
                     UiMessage increase) {
    const ThemeColors& c = colors(mode);
    // sign captures c and mode by reference and is called only inside this function while they are
    // alive. Each sign button uses the Ghost style with its label in the text colour.
    auto sign = [&](std::string text, UiMessage message) {
        return ui::button(ui::text(std::move(text)).color(c.text))
            .style(button_style(mode, ButtonKind::Ghost))
            .on_press(std::move(message));
    };
    // The value is shown as the plain number, with no clamping or formatting here.
    return ui::row<UiMessage>()
        .push(view_setting_label(ui_font_size, mode, std::move(label)))
        .push(sign("-", std::move(decrease)))
        .push(ui::text(std::to_string(value)).size(12).color(c.text))
        .push(sign("+", std::move(increase)))
        .spacing(8)
        .align_y(ui::Alignment::Center);
}

El view_settings(const AppState& state) {
    const ThemeMode mode = state.theme_mode;
    const ThemeColors& c = colors(mode);
    const UiSettings& ui_settings = state.ui;
    const auto ui_size = static_cast<float>(ui_settings.ui_font_size);

    // The title fills the row so Close sits at its right end; Close sends CloseSettings.
    auto title = ui::row<UiMessage>()
                     .push(ui::text(tr(state, TextKey::Settings))
                               .font(ui::Font::Monospace)
                               .size(18)
                               .color(c.text)
                               .width(ui::Fill))
                     .push(ui::button(ui::text(tr(state, TextKey::Close)).color(c.text))
                               .style(button_style(mode, ButtonKind::Ghost))
                               .on_press(UiMessage{UiMessage::CloseSettings{}}));

    const bool dark = mode == ThemeMode::Dark;
    // Shows the current theme name in a 90-wide slot, then a button naming the other theme.
    // Whichever it reads, the button sends ToggleTheme.
    auto theme_row =
        ui::row<UiMessage>()
            .push(view_setting_label(ui_size, mode, tr(state, TextKey::CurrentTheme)))
            .push(ui::text(tr(state, dark ? TextKey::Dark : TextKey::Light))
                      .size(ui_size)
                      .min_size(10)
                      .color(c.muted)
                      .width(90))
            .push(ui::button(ui::text(tr(state, dark ? TextKey::SwitchToLight : TextKey::SwitchToDark)).color(c.text))
                      .style(button_style(mode, ButtonKind::Secondary))
                      .on_press(UiMessage{UiMessage::ToggleTheme{}}))
            .spacing(8);

    // The order of these arrays is the order of the picker options: Compact before Normal, and
    // Minimal, Normal, Verbose.
    static constexpr std::array densities{UiDensity::Compact, UiDensity::Normal};
    static constexpr std::array details{LogDetail::Minimal, LogDetail::Normal, LogDetail::Verbose};

    // Puts a row-filling setting label before a control, 8 apart; every picker row is made with
    // it.
    auto labelled = [&](TextKey label, El control) {
        return ui::row(view_setting_label(ui_size, mode, tr(state, label)), std::move(control)).spacing(8);
    };

    auto appearance =
        ui::column<UiMessage>()
            .push(std::move(theme_row))
            .push(labelled(TextKey::Density,
                           picker(state, densities, ui_settings.density, &density_label, &msg_density_selected)))
            .push(labelled(TextKey::Language, picker(state, all_languages, ui_settings.language, &language_label,
                                                     &msg_language_selected)))
            .push(view_font_stepper(ui_size, mode, tr(state, TextKey::ChatFont), ui_settings.chat_font_size,
                                    UiMessage::ChatFontDecreased{}, UiMessage::ChatFontIncreased{}))
            .push(view_font_stepper(ui_size, mode, tr(state, TextKey::UiFont), ui_settings.ui_font_size,
                                    UiMessage::UiFontDecreased{}, UiMessage::UiFontIncreased{}));

    // Each toggle row shows its current flag and sends its own toggle message.
    auto chat = ui::column<UiMessage>()
                    .push(view_toggle_row(state, tr(state, TextKey::ShowTimestamps), ui_settings.show_timestamps,
                                          UiMessage::ToggleTimestamps{}))
                    .push(view_toggle_row(state, tr(state, TextKey::ShowJoinsParts), ui_settings.show_joins_parts,
                                          UiMessage::ToggleJoinsParts{}))
                    .push(view_toggle_row(state, tr(state, TextKey::ShowNotices), ui_settings.show_notices,
                                          UiMessage::ToggleNotices{}))
                    .push(view_toggle_row(state, tr(state, TextKey::ConfirmBufferClose), ui_settings.confirm_close,
                                          UiMessage::ToggleConfirmClose{}));

    // The log lines picker is built whether or not show_log is on.
    auto advanced =
        ui::column<UiMessage>()
            .push(view_toggle_row(state, tr(state, TextKey::ShowTechnicalLog), ui_settings.show_log,
                                  UiMessage::ToggleShowLog{}))
            .push(labelled(TextKey::VisibleLogLines, picker(state, details, ui_settings.log_detail, &log_detail_label,
                                                            &msg_log_detail_selected)));

    // The title sits above the three sections, all 10 apart.
    auto body = ui::column<UiMessage>()
                    .push(std::move(title))
                    .push(view_settings_section(ui_size, mode, tr(state, TextKey::Appearance), std::move(appearance)))
                    .push(view_settings_section(ui_size, mode, tr(state, TextKey::Chat), std::move(chat)))
                    .push(view_settings_section(ui_size, mode, tr(state, TextKey::Advanced), std::move(advanced)))
                    .spacing(10)
                    .width(ui::Fill);

    // Only the width is fixed, at 540. Unlike the server editor card, this card sets no height and
    // no grows.
    auto card = ui::container(std::move(body)).width(540).padding(16).style(container_style(mode, PanelKind::Card));

    return view_dialog_backdrop(mode, std::move(card));
}

}  // namespace velorin::gui
