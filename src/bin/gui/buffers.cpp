/*
 * Small helpers over the shared AppState: a technical log capped at tech_log_cap lines, the
 * current UNIX time as text, and upkeep of the active buffer so it always names one the sidebar
 * lists.
 */
#include "bin/gui/buffers.hpp"

#include <algorithm>

namespace velorin::gui {

void push_log_line(AppState& state, std::string text) {
    state.tech_log.push_back(std::move(text));
    // Once a line pushes the log past the cap, the surplus is erased from the front, oldest first;
    // with a cap of 120, the 121st line drops exactly one.
    if (state.tech_log.size() > tech_log_cap) {
        state.tech_log.erase(state.tech_log.begin(),
                             state.tech_log.begin() + static_cast<std::ptrdiff_t>(state.tech_log.size() - tech_log_cap));
    }
}

std::string unix_timestamp_now() { return client::unix_time_string(); }

bool buffer_exists(const AppState& state, const BufferKey& key) { return state.buffers.exists(state.snapshot, key); }

void choose_fallback_buffer(AppState& state) {
    if (state.active_buffer) {
        if (std::optional<BufferKey> shown = state.buffers.find(state.snapshot, *state.active_buffer)) {
            // The found key is the sidebar's spelling of the same buffer, so only a differing
            // spelling is written back.
            if (shown != state.active_buffer) state.active_buffer = std::move(shown);
            return;
        }
    }
    state.active_buffer = state.buffers.fallback(state.snapshot);
}

}  // namespace velorin::gui
