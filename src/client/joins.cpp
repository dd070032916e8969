/*
 * Turns comma-separated channel and key lists into join requests, then packs them into as few JOIN
 * lines as fit the 512-byte line limit. parse_join_list pairs keys with channels by position.
 * build_join_lines puts keyed requests first and feeds them through LineBuilder, which measures
 * each request before adding it and starts a new line when the next would overflow.
 */
#include "client/joins.hpp"

#include <algorithm>
#include <utility>

namespace velorin::client {

namespace {

// Always returns at least one item: "" gives one empty item, and "a,,b" gives "a", "", "b".
std::vector<std::string_view> split_commas(std::string_view text) {
    std::vector<std::string_view> items;
    while (true) {
        const std::size_t comma = text.find(',');
        items.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

// The longest line a server reads, CR LF included.
constexpr std::size_t line_limit = 512;

struct LineBuilder {
    std::string channels;
    std::string keys;

    // "JOIN " channels [" " keys] CR LF
    [[nodiscard]] std::size_t size_with(const JoinRequest& request) const {
        // Example: with channels "#a" and no keys, adding "#b" gives 5 + 2 + 1 + 2 + 2 = 12, the
        // length of "JOIN #a,#b" plus CR LF.
        std::size_t size = 5 + channels.size() + (channels.empty() ? 0 : 1) + request.channel.size() + 2;
        // The key list grows only when this request has a key, and its comma counts only when keys
        // already exist.
        const std::size_t key_bytes = keys.size() + (request.key ? request.key->size() + (keys.empty() ? 0 : 1) : 0);
        if (key_bytes > 0) size += 1 + key_bytes;
        return size;
    }

    void add(const JoinRequest& request) {
        if (!channels.empty()) channels += ',';
        channels += request.channel;
        if (request.key) {
            if (!keys.empty()) keys += ',';
            keys += *request.key;
        }
    }

    [[nodiscard]] protocol::OutgoingMessage take() {
        auto line = protocol::new_outgoing_message("JOIN").push_param(std::exchange(channels, {}));
        if (!keys.empty()) line.push_param(std::exchange(keys, {}));
        return line;
    }
};

}  // namespace

// An empty channel name is skipped, but its position still counts, so each key stays with its own
// name. An empty key leaves its request unkeyed.
std::vector<JoinRequest> parse_join_list(std::string_view channels, std::string_view keys) {
    const std::vector<std::string_view> names = split_commas(channels);
    const std::vector<std::string_view> given = keys.empty() ? std::vector<std::string_view>{} : split_commas(keys);
    std::vector<JoinRequest> requests;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        JoinRequest request{std::string(names[i])};
        if (i < given.size() && !given[i].empty()) request.key = std::string(given[i]);
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<protocol::OutgoingMessage> build_join_lines(const std::vector<JoinRequest>& requests) {
    // Keys pair with channels by position: in each line the keyed channels
    // come first, so the keyed ones go first overall.
    std::vector<const JoinRequest*> ordered;
    ordered.reserve(requests.size());
    for (const JoinRequest& request : requests) ordered.push_back(&request);
    // Within each group the caller's order is kept.
    std::stable_partition(ordered.begin(), ordered.end(), [](const JoinRequest* r) { return r->key.has_value(); });

    std::vector<protocol::OutgoingMessage> lines;
    LineBuilder line;
    for (const JoinRequest* request : ordered) {
        // A request too long for any line still gets a line of its own, because a line with no
        // channels always takes the next request.
        if (!line.channels.empty() && line.size_with(*request) > line_limit) lines.push_back(line.take());
        line.add(*request);
    }
    if (!line.channels.empty()) lines.push_back(line.take());
    return lines;
}

}  // namespace velorin::client
