#pragma once

#include "ui/event.hpp"

#include <QKeyEvent>

#include <optional>

namespace velorin::ui::qt {

// None for presses of modifier keys alone and of keys no binding can name.
[[nodiscard]] std::optional<KeyEvent> to_key_event(const QKeyEvent& event);

}  // namespace velorin::ui::qt
