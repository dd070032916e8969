/*
 * Derives the default widget looks from a theme's palette. Buttons are built on the primary colour
 * with white text. Text inputs and pick lists are built on the background, with a border that is a
 * `strong` step towards the text colour. Each status then overrides a few fields of the active
 * look. `mix` does all the blending, and `is_dark` only chooses how far the `weak` step goes.
 */
#include "ui/style.hpp"

#include "ui/defaults.hpp"

#include <algorithm>
#include <cmath>

namespace velorin::ui {

// NaN is tested first because `std::clamp` hands a NaN back unchanged: both of its comparisons are
// false.
float drawn_text_size(float size) {
    if (std::isnan(size)) return kDefaultTextSize;
    return std::clamp(size, kMinDrawnTextSize, kMaxDrawnTextSize);
}

Color mix(Color a, Color b, float t) {
    // Example: a channel of 0.1 towards 0.9 at t 0.35 gives 0.1 + 0.8 × 0.35 = 0.38.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

namespace {

bool is_dark(const Palette& p) {
    // Weighted brightness of the background. An even grey of 0.2 sums to 0.2, under 0.5, so it is
    // dark and `weak` mixes 0.12 of the text instead of 0.08.
    return 0.299f * p.background.r + 0.587f * p.background.g + 0.114f * p.background.b < 0.5f;
}

// A quiet step away from the background, towards the text.
Color weak(const Palette& p) { return mix(p.background, p.text, is_dark(p) ? 0.12f : 0.08f); }
Color strong(const Palette& p) { return mix(p.background, p.text, 0.35f); }

}  // namespace

ButtonAppearance default_button_appearance(const Theme& theme, Status status) {
    const Palette& p = theme.palette;
    ButtonAppearance a;
    a.background = p.primary;
    a.text_color = kWhite;
    a.border = Border{kTransparent, 0, 2};
    switch (status) {
        // Hover lightens the primary by 0.12 towards white, and press darkens it as far towards
        // black.
        case Status::Hovered: a.background = mix(p.primary, kWhite, 0.12f); break;
        case Status::Pressed: a.background = mix(p.primary, kBlack, 0.12f); break;
        case Status::Disabled:
            a.background = p.primary.with_alpha(0.5f);
            a.text_color = kWhite.with_alpha(0.5f);
            break;
        default: break;
    }
    return a;
}

TextInputAppearance default_text_input_appearance(const Theme& theme, Status status) {
    const Palette& p = theme.palette;
    TextInputAppearance a;
    a.background = p.background;
    a.border = Border{strong(p), 1, 2};
    a.icon = strong(p);
    a.placeholder = strong(p);
    a.value = p.text;
    a.selection = p.primary.with_alpha(0.4f);
    switch (status) {
        case Status::Hovered: a.border.color = p.text; break;
        case Status::Focused:
        case Status::FocusedHovered: a.border.color = p.primary; break;
        case Status::Disabled:
            // A disabled input fills with the `weak` step and shows its value in the placeholder
            // colour, so it reads like an empty hint.
            a.background = weak(p);
            a.value = a.placeholder;
            break;
        default: break;
    }
    return a;
}

MenuAppearance default_menu_appearance(const Theme& theme) {
    const Palette& p = theme.palette;
    return MenuAppearance{
        .background = weak(p),
        .text = p.text,
        .selected_background = p.primary,
        .selected_text = kWhite,
        .border = Border{strong(p), 1, 0},
    };
}

PickListAppearance default_pick_list_appearance(const Theme& theme, Status status) {
    const Palette& p = theme.palette;
    PickListAppearance a;
    a.background = p.background;
    a.border = Border{strong(p), 1, 2};
    a.text = p.text;
    a.placeholder = strong(p);
    a.handle = p.text;
    // Every status but Active, hovered or open alike, gives the border the primary colour.
    if (status != Status::Active) a.border.color = p.primary;
    return a;
}

// Value-initialised: no background and no text colour, so it draws nothing and passes its parent's
// text colour on.
ContainerAppearance default_container_appearance(const Theme&) { return ContainerAppearance{}; }

}  // namespace velorin::ui
