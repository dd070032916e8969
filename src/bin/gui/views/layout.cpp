/*
 * Builds the whole window as a stack: the main layout of bars, sidebar, chat centre and right
 * panel, with at most one dialog layered above it. This file also builds the server editor dialog.
 * overlay picks that dialog from the open flags of AppState: settings first, then the server
 * editor, then about. The server editor is assembled from small helpers. FormField bundles a
 * label, a placeholder, the bound value and the message to send on input, and form_field turns it
 * into a labelled, themed text input. Each piece is rebuilt from the state passed in on every
 * call.
 */
#include "bin/gui/views/layout.hpp"

#include "bin/gui/translations.hpp"
#include "bin/gui/views/about.hpp"
#include "bin/gui/views/bars.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/chat.hpp"
#include "bin/gui/views/composer.hpp"
#include "bin/gui/views/right_panel.hpp"
#include "bin/gui/views/settings_dialog.hpp"
#include "bin/gui/views/sidebar.hpp"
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

// Looks up the label for key in the interface language and copies it into an owned string, so it
// can be moved into elements and helpers that take std::string.
std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

// Shared spacing and outer padding for the main layout: 8 in Normal density, 5 in any other
// density.
float gap(const AppState& state) { return state.ui.density == UiDensity::Normal ? 8.0f : 5.0f; }

El main_layout(const AppState& state) {
    const float g = gap(state);
    // The centre column stacks the join bar, chat, composer and log panel. It takes a FillPortion
    // of 5 in the middle row, while the sidebar and right panel set their own fixed widths of 236
    // and 284 in their views.
    auto centre = ui::column(view_join_bar(state), view_chat_area(state), view_composer(state), view_log_panel(state))
                      .spacing(g)
                      .width(ui::FillPortion(5))
                      .height(ui::Fill);
    auto middle = ui::row(view_sidebar(state), std::move(centre), view_right_panel(state)).spacing(g).height(ui::Fill);
    auto main = ui::column(view_top_bar(state), std::move(middle), view_status_bar(state)).spacing(g);
    // The outer container fills the window and is padded by the same gap, so the margin at the
    // window edge equals the spacing between panels; for example, 5 on every side in compact
    // density.
    return ui::container(std::move(main))
        .width(ui::Fill)
        .height(ui::Fill)
        .padding(g)
        .style(container_style(state.theme_mode, PanelKind::Plain));
}

// The first open dialog, in order of precedence; the ones after it are not built.
std::optional<El> overlay(const AppState& state) {
    // Each check returns at once, so with settings and about both open, only settings is built and
    // about is not built until settings closes.
    if (state.settings_open) return view_settings(state);
    if (state.server_editor_open) return view_server_editor(state);
    if (state.about_open) return view_about(state);
    return std::nullopt;
}

// value is a reference into the state, so a FormField must not outlive that state; here each one
// is a temporary used within a single form_field call. on_input is a plain function pointer that
// turns the typed text into the message for that field.
struct FormField {
    TextKey label;
    const char* placeholder;
    const std::string& value;
    UiMessage (*on_input)(std::string);
};

// Builds the input with the theme's text input style and hands it to view_form_field, so every
// field made this way shares the label-above layout.
El form_field(const AppState& state, const FormField& field) {
    return view_form_field(tr(state, field.label), ui::text_input(field.placeholder, field.value)
                                                       .style(text_input_style(state.theme_mode))
                                                       .on_input(field.on_input));
}

El transport_field(const AppState& state) {
    // The order of this array fixes the order of the options and the indexes compared against
    // selected.
    static constexpr std::array kinds{config::TransportKind::TlsTcp, config::TransportKind::SecureWebSocket};
    std::vector<ui::PickOption<UiMessage>> options;
    std::optional<std::size_t> selected;
    // selected ends as the index of the form's current transport; for example, SecureWebSocket
    // gives 1. If the transport matches neither kind, selected stays empty and the pick list shows
    // no choice.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == state.server_form.transport) selected = i;
        // Each option carries its label and, built ahead of time, the message sent when that kind
        // is chosen.
        options.push_back({std::string(transport_kind_label(kinds[i])), msg_form_transport_selected(kinds[i])});
    }
    return ui::column<UiMessage>()
        .push(ui::text(tr(state, TextKey::SecureTransport)).size(11))
        .push(ui::pick_list(std::move(options), selected).style(pick_list_style(state.theme_mode)))
        .spacing(4)
        .width(ui::Fill);
}

El form_button(const AppState& state, TextKey label, ButtonKind kind, UiMessage message) {
    // Primary buttons draw their label in white; every other kind uses the theme's text colour.
    const ui::Color colour = kind == ButtonKind::Primary ? ui::kWhite : colors(state.theme_mode).text;
    // One line: a label too long for the card makes the card wider instead.
    return ui::button(ui::text(tr(state, label)).color(colour).wrapping(ui::Wrapping::None))
        .style(button_style(state.theme_mode, kind))
        .on_press(std::move(message));
}

}  // namespace

// selected only switches the style between Selected and Ghost. Width Fill makes every tab span the
// strip, and its label stays on one line.
El view_editor_section_tab(ThemeMode mode, std::string label, bool selected) {
    return ui::button(ui::text(std::move(label)).size(12).wrapping(ui::Wrapping::None))
        .width(ui::Fill)
        .padding(ui::Padding(5, 7))
        .style(button_style(mode, selected ? ButtonKind::Selected : ButtonKind::Ghost));
}

// The 4 of spacing under the size-11 label matches the spacing transport_field uses, so the
// transport picker lines up with the other fields.
El view_form_field(std::string label, El input) {
    return ui::column<UiMessage>().push(ui::text(std::move(label)).size(11)).push(std::move(input)).spacing(4);
}

El view_server_editor(const AppState& state) {
    const ThemeMode mode = state.theme_mode;
    const ThemeColors& c = colors(mode);
    const ServerForm& form = state.server_form;

    // Only the General tab is ever drawn as selected; the other four always use the Ghost style.
    auto tabs = ui::column<UiMessage>()
                    .push(view_editor_section_tab(mode, tr(state, TextKey::General), true))
                    .push(view_editor_section_tab(mode, tr(state, TextKey::Identity), false))
                    .push(view_editor_section_tab(mode, tr(state, TextKey::Connection), false))
                    .push(view_editor_section_tab(mode, tr(state, TextKey::Channels), false))
                    .push(view_editor_section_tab(mode, tr(state, TextKey::Advanced), false))
                    .spacing(5);
    // The strip and the card keep their sizes where the labels fit them, and
    // grow (up to the window) to hold a longer tab or button row.
    auto strip = ui::container(std::move(tabs))
                     .width(128)
                     .height(ui::Fill)
                     .padding(9)
                     .grows(true)
                     .style(container_style(mode, PanelKind::Surface));

    // Places two fields side by side, 9 apart. It is used for the network and nick row, the server
    // and port row, and the transport and user row.
    auto pair = [](El left, El right) { return ui::row(std::move(left), std::move(right)).spacing(9); };

    // The port input is built here rather than through form_field because it needs a fixed width
    // of 110. Its text goes to msg_form_port_changed exactly as typed, with no parsing here.
    El port = view_form_field(tr(state, TextKey::Port), ui::text_input("6697", form.port)
                                                            .width(110)
                                                            .style(text_input_style(mode))
                                                            .on_input(&msg_form_port_changed));

    // The horizontal space between Validate and Cancel pushes Cancel, Apply and Save to the right
    // end of the row, leaving New and Validate at the left.
    auto buttons = ui::row<UiMessage>()
                       .push(form_button(state, TextKey::New, ButtonKind::Secondary, UiMessage::NewNetwork{}))
                       .push(form_button(state, TextKey::ValidateConfig, ButtonKind::Ghost, UiMessage::ValidateForm{}))
                       .push(ui::horizontal_space())
                       .push(form_button(state, TextKey::Cancel, ButtonKind::Ghost, UiMessage::CloseServerEditor{}))
                       .push(form_button(state, TextKey::Apply, ButtonKind::Secondary, UiMessage::ApplyForm{}))
                       .push(form_button(state, TextKey::Save, ButtonKind::Primary, UiMessage::SaveForm{}))
                       .spacing(7);

    auto fields =
        ui::column<UiMessage>()
            .push(ui::text(tr(state, TextKey::ConfigureServer)).font(ui::Font::Monospace).size(17).color(c.text))
            .push(ui::text(tr(state, TextKey::ProfileDescription)).size(11).color(c.muted))
            .push(pair(form_field(state, {TextKey::Network, "Nimbrel", form.name, &msg_form_name_changed}),
                       form_field(state, {TextKey::Nick, "VelorinUser", form.nickname, &msg_form_nickname_changed})))
            .push(pair(form_field(state, {TextKey::ServerField, "irc.example.net", form.host, &msg_form_host_changed}),
                       std::move(port)))
            .push(pair(transport_field(state),
                       form_field(state, {TextKey::User, "username", form.username, &msg_form_username_changed})))
            .push(form_field(state, {TextKey::RealName, "VelorinIRC", form.realname, &msg_form_realname_changed}))
            .push(form_field(state,
                             {TextKey::AutojoinChannels, "#canal, #otro", form.auto_join, &msg_form_auto_join_changed}))
            .spacing(10)
            .width(ui::Fill);
    // Beside the fields it concerns, where the user is looking, not only in the log behind the dialog.
    if (state.form_refusal) fields.push(ui::text(*state.form_refusal).size(12).color(c.danger));
    // Pushed after the optional refusal text, so the buttons stay the last row whether or not a
    // refusal is shown.
    fields.push(std::move(buttons));

    // The section strip sits at the left at its width of 128, and the fields take the rest of the
    // row, padded by 14.
    auto body = ui::row(std::move(strip), ui::container(std::move(fields)).width(ui::Fill).padding(14));
    auto card = ui::container(std::move(body))
                    .width(660)
                    .height(440)
                    .grows(true)
                    .style(container_style(mode, PanelKind::Card));
    // view_dialog_backdrop wraps the card in the overlay backdrop, as is also done for the
    // settings card.
    return view_dialog_backdrop(mode, std::move(card));
}

// The main layout is always the first layer, so that a dialog opening or
// closing adds or takes away only the layer above it.
El view(const AppState& state) {
    auto layers = ui::stack(main_layout(state)).width(ui::Fill).height(ui::Fill);
    // Pushed after the main layout, the dialog, if there is one, becomes the upper layer.
    if (std::optional<El> dialog = overlay(state)) layers.push(std::move(*dialog));
    return layers;
}

}  // namespace velorin::gui
