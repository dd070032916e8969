/*
 * Handles the window-wide keys that no widget consumed, changing AppState in place: Tab completes
 * nicks or cycles buffers, Up and Down walk the sent-line history, Escape closes one overlay, and
 * Ctrl+K opens the channel list. While the user browses history, `history_position` is set and the
 * unsent text waits in `draft`; stepping past the newest line puts it back. Each path that changes
 * the input or the active buffer calls reset_completion, so the next Tab starts a new completion.
 */
#include "bin/gui/keyboard.hpp"

#include "bin/gui/buffers.hpp"
#include "bin/gui/completion.hpp"

#include <algorithm>
#include <string>

namespace velorin::gui {

namespace {

// Only the three modal dialogs count here, so history still works while the channel list is open
// or a close awaits confirmation.
bool dialog_open(const AppState& state) {
    return state.settings_open || state.server_editor_open || state.about_open;
}

}  // namespace

void handle_key_event(AppState& state, const ui::KeyEvent& key) {
    const auto& mods = key.modifiers;
    switch (key.key) {
    case ui::Key::Tab:
        // A held Tab does nothing after its first press, so key repeat cannot race through buffers
        // or completions.
        if (key.repeat) {
            return;
        }
        if (mods.control) {
            cycle_buffer(state, mods.shift ? -1 : 1);
        } else if (mods.none()) {
            complete_nick(state);
        }
        return;
    case ui::Key::Up:
        if (mods.none()) {
            history_previous(state);
        }
        return;
    case ui::Key::Down:
        if (mods.none()) {
            history_next(state);
        }
        return;
    case ui::Key::Escape:
        if (!key.repeat) {
            close_top_overlay(state);
        }
        return;
    case ui::Key::Character:
        // The letter, not the physical key, so it follows the keyboard layout.
        if (mods.control && (key.text == "k" || key.text == "K")) {
            // Every Ctrl+K empties the filter, even when the panel is already open.
            state.channel_list_open = true;
            state.channel_filter.clear();
        }
        return;
    default:
        return;
    }
}

// One press closes one thing, in this order: dialogs first, then the pending close mark, then the
// channel list.
void close_top_overlay(AppState& state) {
    if (state.settings_open) {
        state.settings_open = false;
    } else if (state.server_editor_open) {
        state.server_editor_open = false;
    } else if (state.about_open) {
        state.about_open = false;
    } else if (state.pending_close) {
        state.pending_close.reset();
    } else if (state.channel_list_open) {
        state.channel_list_open = false;
    }
}

void history_previous(AppState& state) {
    if (dialog_open(state) || state.input_history.empty()) {
        return;
    }
    std::size_t position = 0;
    // First Up: the typed text is kept as the draft and browsing starts at the newest line; with 3
    // entries, position 2.
    if (!state.history_position) {
        state.draft = state.input;
        position = state.input_history.size() - 1;
    } else {
        // At the oldest line (position 0), Up stays there and reloads it.
        position = *state.history_position > 0 ? *state.history_position - 1 : 0;
    }
    state.history_position = position;
    state.input = state.input_history[position];
    reset_completion(state);
}

void history_next(AppState& state) {
    if (dialog_open(state) || !state.history_position) {
        return;
    }
    // With 3 entries at position 2, next is 3, which is not below 3, so the draft comes back and
    // browsing ends.
    const std::size_t next = *state.history_position + 1;
    if (next < state.input_history.size()) {
        state.history_position = next;
        state.input = state.input_history[next];
    } else {
        state.history_position.reset();
        state.input = std::move(state.draft);
        state.draft.clear();
    }
    reset_completion(state);
}

void cycle_buffer(AppState& state, int step) {
    const std::vector<BufferKey> buffers = state.buffers.visible(state.snapshot);
    if (buffers.empty()) {
        return;
    }

    // An active buffer not in the visible list leaves current at 0, so stepping starts from the
    // first buffer.
    const auto length = static_cast<long long>(buffers.size());
    long long current = 0;
    // The active buffer as the sidebar spells it.
    const std::optional<BufferKey> active =
        state.active_buffer ? state.buffers.find(state.snapshot, *state.active_buffer) : std::nullopt;
    if (active) {
        const auto found = std::find(buffers.begin(), buffers.end(), *active);
        if (found != buffers.end()) {
            current = found - buffers.begin();
        }
    }
    // C++ `%` keeps the sign of a negative operand, so `length` is added back. With 4 buffers,
    // current 0 and step -1: (-1 % 4 + 4) % 4 = 3, the last buffer.
    const long long next = ((current + step) % length + length) % length;

    // Moving to another buffer drops any close still waiting for its second click.
    state.pending_close.reset();
    state.active_buffer = buffers[static_cast<std::size_t>(next)];
    reset_completion(state);
    state.buffers.clear_activity(*state.active_buffer);
    request_composer_focus(state);
}

}  // namespace velorin::gui
