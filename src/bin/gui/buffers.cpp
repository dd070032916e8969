#include "bin/gui/buffers.hpp"

#include <algorithm>

namespace velorin::gui {

namespace {

template <class T>
void drop_oldest_beyond(std::vector<T>& lines, std::size_t cap) {
    if (lines.size() > cap) {
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - cap));
    }
}

bool is_shown_channel(const AppState& state, const std::string& name) {
    return !state.leaving_channels.contains(name) && !state.closed_channels.contains(name);
}

}  // namespace

void push_log_line(AppState& state, std::string text) {
    state.tech_log.push_back(std::move(text));
    drop_oldest_beyond(state.tech_log, tech_log_cap);
}

std::string unix_timestamp_now() { return client::unix_time_string(); }

bool buffer_exists(const AppState& state, const BufferKey& key) {
    const auto& snapshot = state.snapshot;
    if (key.kind == BufferKind::Private) {
        if (state.closed_privates.contains(key.name)) {
            return false;
        }
        const bool in_snapshot = client::find_private(snapshot, key.name) != nullptr;
        return in_snapshot || std::ranges::find(state.open_privates, key.name) != state.open_privates.end();
    }
    if (state.joining_channels.contains(key.name)) {
        return true;
    }
    const bool in_snapshot = client::find_channel(snapshot, key.name) != nullptr;
    return in_snapshot && is_shown_channel(state, key.name);
}

void choose_fallback_buffer(AppState& state) {
    if (state.active_buffer && buffer_exists(state, *state.active_buffer)) {
        return;
    }
    state.active_buffer.reset();
    for (const auto& channel : state.snapshot.channels) {
        if (is_shown_channel(state, channel.name)) {
            state.active_buffer = BufferKey::channel(channel.name);
            return;
        }
    }
    if (!state.joining_channels.empty()) {
        state.active_buffer = BufferKey::channel(*state.joining_channels.begin());
        return;
    }
    for (const auto& chat : state.snapshot.private_chats) {
        if (!state.closed_privates.contains(chat.nick)) {
            state.active_buffer = BufferKey::private_chat(chat.nick);
            return;
        }
    }
    if (!state.open_privates.empty()) {
        state.active_buffer = BufferKey::private_chat(state.open_privates.front());
    }
}

std::vector<std::string> collect_private_chat_names(const AppState& state) {
    std::vector<std::string> names;
    for (const auto& chat : state.snapshot.private_chats) {
        if (!state.closed_privates.contains(chat.nick)) {
            names.push_back(chat.nick);
        }
    }
    return names;
}

std::vector<std::string> private_chat_names(const AppState& state) {
    std::vector<std::string> names = collect_private_chat_names(state);
    for (const auto& nick : state.open_privates) {
        if (!state.closed_privates.contains(nick) && std::ranges::find(names, nick) == names.end()) {
            names.push_back(nick);
        }
    }
    std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) {
        return compare_ignore_ascii_case(a, b);
    });
    return names;
}

bool compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
    const auto fold = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

void remove_open_private(AppState& state, std::string_view nick) {
    std::erase_if(state.open_privates, [&](const std::string& entry) { return entry == nick; });
}

void clear_name_sets(AppState& state) {
    state.joining_channels.clear();
    state.leaving_channels.clear();
    state.closed_channels.clear();
    state.closed_privates.clear();
    state.closed_private_counts.clear();
}

}  // namespace velorin::gui
