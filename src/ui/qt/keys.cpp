/*
 * Turns a Qt key press into the application's KeyEvent. Modifiers and auto-repeat are copied
 * first. Named keys map straight to a Key. Letters pressed with Control or Alt, or with no
 * printable text, become a lowercase or uppercase letter taken from the key code. Any other press
 * keeps its printable text, and one with none gives nullopt.
 */
#include "ui/qt/keys.hpp"

namespace velorin::ui::qt {

namespace {

std::optional<Key> named(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return Key::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return Key::Enter;
        case Qt::Key_Escape: return Key::Escape;
        case Qt::Key_Up: return Key::Up;
        case Qt::Key_Down: return Key::Down;
        case Qt::Key_Left: return Key::Left;
        case Qt::Key_Right: return Key::Right;
        case Qt::Key_PageUp: return Key::PageUp;
        case Qt::Key_PageDown: return Key::PageDown;
        case Qt::Key_Home: return Key::Home;
        case Qt::Key_End: return Key::End;
        case Qt::Key_Backspace: return Key::Backspace;
        case Qt::Key_Delete: return Key::Delete;
        default: break;
    }
    // The Key values F1 to F12 must stay consecutive: Qt::Key_F5 gives Key::F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (key - Qt::Key_F1));
    return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> to_key_event(const QKeyEvent& event) {
    KeyEvent out;
    const Qt::KeyboardModifiers m = event.modifiers();
    out.modifiers.shift = (m & Qt::ShiftModifier) != 0;
    out.modifiers.control = (m & Qt::ControlModifier) != 0;
    out.modifiers.alt = (m & Qt::AltModifier) != 0;
    out.modifiers.logo = (m & Qt::MetaModifier) != 0;
    out.repeat = event.isAutoRepeat();
    // Backtab is how Qt reports Shift+Tab.
    if (event.key() == Qt::Key_Backtab) out.modifiers.shift = true;
    if (auto key = named(event.key())) {
        out.key = *key;
        return out;
    }
    out.key = Key::Character;
    const int key = event.key();
    // With Control held Qt reports a control character as the text; the key
    // code still names the letter of the current layout.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && (out.modifiers.control || out.modifiers.alt || event.text().isEmpty() ||
                                                 event.text().front().isPrint() == false)) {
        // Shift picks the case: Control+Shift+A gives "A", and Control+A gives "a".
        char letter = static_cast<char>('a' + (key - Qt::Key_A));
        if (out.modifiers.shift) letter = static_cast<char>(letter - 'a' + 'A');
        out.text = std::string(1, letter);
        return out;
    }
    const QString text = event.text();
    // A press of Shift or Control alone has no text and no named key, so it ends here as nullopt.
    if (text.isEmpty() || !text.front().isPrint()) return std::nullopt;
    out.text = text.toStdString();
    return out;
}

}  // namespace velorin::ui::qt
