/*
 * Turns a look (dark or light) and a kind into toolkit style objects whose appearance functions
 * read both back from a StyleKey: the mode travels in key.a and the kind in key.b. Each appearance
 * function starts from the colour record of that mode and sets a base look by kind. The button and
 * input functions then adjust it by the widget's status. The toolkit theme passed in is ignored
 * throughout.
 */
#include "bin/gui/views/styles.hpp"

namespace velorin::gui {

namespace {

// Any value other than Light, including out-of-range ones, reads as Dark.
ThemeMode mode_of(ui::StyleKey key) { return key.a == static_cast<int>(ThemeMode::Light) ? ThemeMode::Light : ThemeMode::Dark; }

ui::ButtonAppearance button_appearance(const ui::Theme&, ui::Status status, ui::StyleKey key) {
    const ThemeColors& c = colors(mode_of(key));
    const auto kind = static_cast<ButtonKind>(key.b);

    ui::ButtonAppearance a;
    // Every kind starts from a 1-wide border in the border colour; only Primary recolours it.
    a.border = ui::Border{c.border, 1, 5};
    switch (kind) {
        case ButtonKind::Primary:
            a.background = c.primary;
            a.text_color = ui::kWhite;
            a.border.color = c.primary;
            break;
        case ButtonKind::Secondary:
            a.background = c.card;
            a.text_color = c.text;
            break;
        case ButtonKind::Ghost:
            a.background = ui::kTransparent;
            a.text_color = c.text;
            break;
        case ButtonKind::Selected:
            a.background = c.selected;
            a.text_color = c.text;
            break;
        case ButtonKind::Danger:
            // A faint tint of the danger colour, 16% opaque, under text in the full danger colour.
            a.background = c.danger.with_alpha(0.16f);
            a.text_color = c.danger;
            break;
    }

    switch (status) {
        // Primary swaps to its own hover colour; every other kind moves 7% toward the text colour,
        // so for a dark Secondary button the card's red channel 26 becomes about 26 + (230 - 26) x
        // 0.07 = 40.
        case ui::Status::Hovered:
            // Mixing keeps the alpha, so a hovered Ghost button stays transparent.
            a.background = kind == ButtonKind::Primary ? c.primary_hover : mix(*a.background, c.text, 0.07f);
            break;
        case ui::Status::Disabled: a.text_color = c.faint; break;
        default: break;
    }
    return a;
}

ui::ContainerAppearance container_appearance(const ui::Theme&, ui::StyleKey key) {
    const ThemeColors& c = colors(mode_of(key));
    ui::ContainerAppearance a;
    a.text_color = c.text;
    // Borderless by default; the kinds that draw an edge set width 1 and a colour.
    a.border = ui::Border{ui::kTransparent, 0, 6};
    switch (static_cast<PanelKind>(key.b)) {
        case PanelKind::Plain: a.background = c.background; break;
        case PanelKind::Bar:
            a.background = c.panel;
            a.border.color = c.border;
            a.border.width = 1;
            break;
        case PanelKind::Surface:
            a.background = c.surface;
            a.border.color = c.border;
            a.border.width = 1;
            break;
        case PanelKind::Card:
            a.background = c.card;
            a.border.color = c.card_border;
            a.border.width = 1;
            a.shadow = ui::Shadow{ui::kBlack.with_alpha(0.24f), ui::Point{0, 10}, 24};
            break;
        // Translucent, so what lies beneath shows through at 24%.
        case PanelKind::Backdrop: a.background = c.background.with_alpha(0.76f); break;
        case PanelKind::Highlight:
            // A warning-tinted surface forced fully opaque, edged by a partly faded warning
            // colour.
            a.background = mix(c.surface, c.warning, 0.14f).with_alpha(1.0f);
            a.border.color = c.warning.with_alpha(0.42f);
            a.border.width = 1;
            break;
    }
    return a;
}

ui::TextInputAppearance text_input_appearance(const ui::Theme&, ui::Status status, ui::StyleKey key) {
    const ThemeColors& c = colors(mode_of(key));
    // Focus with or without hover counts as focused and gets the primary border.
    const bool focused = status == ui::Status::Focused || status == ui::Status::FocusedHovered;
    return ui::TextInputAppearance{
        .background = c.surface,
        .border = ui::Border{focused ? c.primary : c.border, 1, 5},
        .icon = c.muted,
        .placeholder = c.faint,
        .value = c.text,
        .selection = c.selected,
    };
}

ui::PickListAppearance pick_list_appearance(const ui::Theme&, ui::Status status, ui::StyleKey key) {
    const ThemeColors& c = colors(mode_of(key));
    // Only the Active status keeps the ordinary border; any other status takes the primary colour.
    return ui::PickListAppearance{
        .background = c.surface,
        .border = ui::Border{status == ui::Status::Active ? c.border : c.primary, 1, 5},
        .text = c.text,
        .placeholder = c.faint,
        .handle = c.muted,
        .menu = std::nullopt,
    };
}

// The text input and pick list pass no kind, leaving key.b at 0, which their appearance functions
// never read.
ui::StyleKey key_of(ThemeMode mode, int kind = 0) { return ui::StyleKey{static_cast<int>(mode), kind}; }

}  // namespace

ui::ButtonStyle button_style(ThemeMode mode, ButtonKind kind) {
    return ui::ButtonStyle{&button_appearance, key_of(mode, static_cast<int>(kind))};
}

ui::ContainerStyle container_style(ThemeMode mode, PanelKind kind) {
    return ui::ContainerStyle{&container_appearance, key_of(mode, static_cast<int>(kind))};
}

ui::TextInputStyle text_input_style(ThemeMode mode) { return ui::TextInputStyle{&text_input_appearance, key_of(mode)}; }

ui::PickListStyle pick_list_style(ThemeMode mode) { return ui::PickListStyle{&pick_list_appearance, key_of(mode)}; }

}  // namespace velorin::gui
