#pragma once

#include "bin/gui/settings.hpp"
#include "ui/geometry.hpp"
#include "ui/style.hpp"

namespace velorin::gui {

struct AppState;

// The fifteen colours of one look. Views take their own text colours from it by
// field; the style rules take theirs from it too.
struct ThemeColors {
    ui::Color background;
    ui::Color panel;
    ui::Color card;
    ui::Color border;
    ui::Color card_border;
    ui::Color text;
    ui::Color muted;
    ui::Color faint;
    ui::Color primary;
    ui::Color primary_hover;
    ui::Color success;
    ui::Color warning;
    ui::Color danger;
    ui::Color surface;
    ui::Color selected;

    bool operator==(const ThemeColors&) const = default;
};

inline constexpr ThemeColors DARK_COLORS{
    .background = ui::Color::hex(0x0b1118),
    .panel = ui::Color::hex(0x101720),
    .card = ui::Color::hex(0x1a212c),
    .border = ui::Color::hex(0x263140),
    .card_border = ui::Color::hex(0x3b4657),
    .text = ui::Color::hex(0xe6eaf2),
    .muted = ui::Color::hex(0x9da7b7),
    .faint = ui::Color::hex(0x667386),
    .primary = ui::Color::hex(0x7c5cff),
    .primary_hover = ui::Color::hex(0x9178ff),
    .success = ui::Color::hex(0x41c463),
    .warning = ui::Color::hex(0xd6a937),
    .danger = ui::Color::hex(0xf05d6a),
    .surface = ui::Color::hex(0x0d141d),
    .selected = ui::Color::hex(0x2a234e),
};

inline constexpr ThemeColors LIGHT_COLORS{
    .background = ui::Color::hex(0xe7ecf4),
    .panel = ui::Color::hex(0xf9fbfe),
    .card = ui::Color::hex(0xffffff),
    .border = ui::Color::hex(0xc8d1de),
    .card_border = ui::Color::hex(0xaeb9c8),
    .text = ui::Color::hex(0x17202c),
    .muted = ui::Color::hex(0x4f5f73),
    .faint = ui::Color::hex(0x7d8a9c),
    .primary = ui::Color::hex(0x5d45d8),
    .primary_hover = ui::Color::hex(0x6e55ea),
    .success = ui::Color::hex(0x198a4a),
    .warning = ui::Color::hex(0x9a6a00),
    .danger = ui::Color::hex(0xc94352),
    .surface = ui::Color::hex(0xeef3f9),
    .selected = ui::Color::hex(0xe1dcff),
};

// The toolkit themes' six colours, taken from the records above.
[[nodiscard]] constexpr ui::Palette palette_of(const ThemeColors& c) {
    return ui::Palette{c.background, c.text, c.primary, c.success, c.warning, c.danger};
}

inline constexpr ui::Palette DARK_PALETTE = palette_of(DARK_COLORS);
inline constexpr ui::Palette LIGHT_PALETTE = palette_of(LIGHT_COLORS);

// The colour record of a look.
[[nodiscard]] constexpr const ThemeColors& colors(ThemeMode mode) {
    return mode == ThemeMode::Light ? LIGHT_COLORS : DARK_COLORS;
}

// The application theme handed to the toolkit: "Velorin Dark" or "Velorin Light".
[[nodiscard]] ui::Theme theme(const AppState& state);
[[nodiscard]] ui::Theme theme_for(ThemeMode mode);

}  // namespace velorin::gui
