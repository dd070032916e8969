#pragma once

#include <cstdint>
#include <string>

namespace velorin::ui {

// The named keys a chat client binds; any key that types text is Character.
enum class Key : std::uint8_t {
    Character,
    Tab,
    Enter,
    Escape,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Backspace,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool logo = false;

    [[nodiscard]] bool none() const { return !shift && !control && !alt && !logo; }
    bool operator==(const Modifiers&) const = default;
};

// One key press that no widget consumed. `text` is what the key types in the
// current layout (for Character: the letter even while Control is held, so
// Ctrl+K reads "k"); empty for named keys.
struct KeyEvent {
    Key key = Key::Character;
    std::string text;
    Modifiers modifiers;
    // An automatic repeat of a held key.
    bool repeat = false;

    bool operator==(const KeyEvent&) const = default;
};

}  // namespace velorin::ui
