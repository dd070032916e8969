#pragma once

#include "ui/geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velorin::ui {

// The six colours a theme is built from.
struct Palette {
    Color background;
    Color text;
    Color primary;
    Color success;
    Color warning;
    Color danger;

    bool operator==(const Palette&) const = default;
};

// The window is cleared with the palette's background; a text without a colour
// of its own (and none from an enclosing button or container) uses its text.
struct Theme {
    std::string name;
    Palette palette;

    bool operator==(const Theme&) const = default;
};

// The interaction state a widget is drawn in. Buttons use Active, Hovered,
// Pressed and Disabled; text inputs Active, Hovered, Focused, FocusedHovered and
// Disabled; pick lists Active, Hovered, Open and OpenHovered.
enum class Status : std::uint8_t { Active, Hovered, Pressed, Focused, FocusedHovered, Disabled, Open, OpenHovered };

struct Border {
    Color color = kTransparent;
    float width = 0;
    float radius = 0;

    bool operator==(const Border&) const = default;
};

struct Shadow {
    Color color = kTransparent;
    Point offset;
    float blur_radius = 0;

    bool operator==(const Shadow&) const = default;
};

struct ButtonAppearance {
    // None draws no background.
    std::optional<Color> background;
    Color text_color = kBlack;
    Border border;
    Shadow shadow;

    bool operator==(const ButtonAppearance&) const = default;
};

struct ContainerAppearance {
    // The colour of texts inside that have none of their own.
    std::optional<Color> text_color;
    std::optional<Color> background;
    Border border;
    Shadow shadow;

    bool operator==(const ContainerAppearance&) const = default;
};

struct TextInputAppearance {
    Color background = kWhite;
    Border border;
    Color icon = kBlack;
    Color placeholder = kBlack;
    Color value = kBlack;
    Color selection = kBlack;

    bool operator==(const TextInputAppearance&) const = default;
};

// The drop-down list of an open pick list.
struct MenuAppearance {
    Color background = kWhite;
    Color text = kBlack;
    Color selected_background = kBlack;
    Color selected_text = kWhite;
    Border border;

    bool operator==(const MenuAppearance&) const = default;
};

struct PickListAppearance {
    Color background = kWhite;
    Border border;
    Color text = kBlack;
    Color placeholder = kBlack;
    Color handle = kBlack;
    // None: the menu takes the theme's default look.
    std::optional<MenuAppearance> menu;

    bool operator==(const PickListAppearance&) const = default;
};

// Two small numbers a view captures in a style (a theme mode and a kind, say).
struct StyleKey {
    int a = 0;
    int b = 0;

    bool operator==(const StyleKey&) const = default;
};

// Style functions are a capture-free function plus its key, so that element
// trees holding them compare with ==.
struct ButtonStyle {
    ButtonAppearance (*fn)(const Theme&, Status, StyleKey) = nullptr;
    StyleKey key;

    [[nodiscard]] ButtonAppearance operator()(const Theme& theme, Status status) const { return fn(theme, status, key); }
    bool operator==(const ButtonStyle&) const = default;
};

struct ContainerStyle {
    ContainerAppearance (*fn)(const Theme&, StyleKey) = nullptr;
    StyleKey key;

    [[nodiscard]] ContainerAppearance operator()(const Theme& theme) const { return fn(theme, key); }
    bool operator==(const ContainerStyle&) const = default;
};

struct TextInputStyle {
    TextInputAppearance (*fn)(const Theme&, Status, StyleKey) = nullptr;
    StyleKey key;

    [[nodiscard]] TextInputAppearance operator()(const Theme& theme, Status status) const {
        return fn(theme, status, key);
    }
    bool operator==(const TextInputStyle&) const = default;
};

struct PickListStyle {
    PickListAppearance (*fn)(const Theme&, Status, StyleKey) = nullptr;
    StyleKey key;

    [[nodiscard]] PickListAppearance operator()(const Theme& theme, Status status) const {
        return fn(theme, status, key);
    }
    bool operator==(const PickListStyle&) const = default;
};

// The looks of widgets that have no style of their own, derived from the palette.
[[nodiscard]] ButtonAppearance default_button_appearance(const Theme& theme, Status status);
[[nodiscard]] TextInputAppearance default_text_input_appearance(const Theme& theme, Status status);
[[nodiscard]] PickListAppearance default_pick_list_appearance(const Theme& theme, Status status);
[[nodiscard]] MenuAppearance default_menu_appearance(const Theme& theme);
// A container without a style draws nothing and passes its parent's text colour on.
[[nodiscard]] ContainerAppearance default_container_appearance(const Theme& theme);

// a + (b - a) x t per channel; alpha stays a's.
[[nodiscard]] Color mix(Color a, Color b, float t);

}  // namespace velorin::ui
