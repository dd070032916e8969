/*
 * Turns a line the user typed into one InputCommand alternative. parse_input trims the line and
 * treats text without a leading '/' as Say. Otherwise it lowercases the first word and dispatches
 * on it, with helpers that pull out a target and text, an optional leading channel, or comma
 * lists. Unknown commands pass through as Raw.
 */
#include "commands/input.hpp"

#include "client/names.hpp"
#include "util/text.hpp"

namespace velorin::commands {

namespace {

std::vector<std::string> split_commas(std::string_view text) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t comma = text.find(',');
        // When no comma is left, substr with npos takes the rest: "#a,,#b" gives "#a", "", "#b",
        // and an empty text gives one empty item.
        items.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

Part parse_part_args(std::string_view text) {
    text = trim(text);
    if (text.empty()) return Part{};
    const auto [channel, rest] = split_first_word(text);
    Part part{std::string(channel), std::nullopt};
    // Only the ends of the reason are trimmed, so its inner spaces stay.
    if (const std::string_view reason = trim(rest); !reason.empty()) part.reason = std::string(reason);
    return part;
}

namespace {

std::optional<std::string> unless_empty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

// A first word that names a channel is taken as one; otherwise the command
// is about the active channel and the word belongs to what follows.
std::pair<std::optional<std::string>, std::string_view> take_channel(std::string_view args) {
    const auto [first, rest] = split_first_word(args);
    // Example: "#c new topic" gives #c and "new topic", while "new topic" gives no channel and the
    // whole args.
    if (client::is_channel_name(first)) return {std::string(first), trim(rest)};
    return {std::nullopt, args};
}

// "target text" with both present, as /msg, /notice and /kill take them.
std::optional<std::pair<std::string, std::string>> target_and_text(std::string_view args) {
    const auto [target, text] = split_first_word(args);
    const std::string_view message = trim(text);
    // If either part is missing the result is nullopt, which the callers turn into Empty.
    if (target.empty() || message.empty()) return std::nullopt;
    return std::pair{std::string(target), std::string(message)};
}

}  // namespace

InputCommand parse_input(std::string_view line) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) return Empty{};
    if (trimmed.front() != '/') return Say{std::string(trimmed)};

    const std::string_view body = trimmed.substr(1);
    const auto [word, rest] = split_first_word(body);
    // Command names match case-insensitively in ASCII, so "/MSG" and "/msg" are the same command;
    // the body and args keep their case.
    const std::string command = to_ascii_lower(word);
    const std::string_view args = trim(rest);

    if (command == "me") {
        if (args.empty()) return Empty{};
        return Me{std::string(args)};
    }
    if (command == "msg") {
        auto parts = target_and_text(args);
        if (!parts) return Empty{};
        return Msg{std::move(parts->first), std::move(parts->second)};
    }
    if (command == "notice") {
        auto parts = target_and_text(args);
        if (!parts) return Empty{};
        return Notice{std::move(parts->first), std::move(parts->second)};
    }
    if (command == "topic") {
        auto [channel, text] = take_channel(args);
        return Topic{std::move(channel), unless_empty(text)};
    }
    if (command == "kick") {
        auto [channel, rest] = take_channel(args);
        const auto [nick, reason] = split_first_word(rest);
        // A missing nick stays an empty string rather than making the command Empty.
        return Kick{std::move(channel), std::string(nick), unless_empty(trim(reason))};
    }
    if (command == "away") return Away{unless_empty(args)};
    if (command == "wallops") {
        if (args.empty()) return Empty{};
        return Wallops{std::string(args)};
    }
    if (command == "kill") {
        auto parts = target_and_text(args);
        if (!parts) return Empty{};
        return Kill{std::move(parts->first), std::move(parts->second)};
    }
    if (command == "raw") return Raw{std::string(args)};
    if (command == "help") return Help{};
    if (command == "quit") return Quit{args.empty() ? std::string("VelorinIRC closing") : std::string(args)};
    if (command == "join") {
        if (args.empty()) return Empty{};
        const auto [channels, rest] = split_first_word(args);
        // Anything after the keys word is dropped. A missing keys word gives an empty key list,
        // not a list holding one empty key.
        const auto [keys, ignored] = split_first_word(rest);
        return Join{split_commas(channels), keys.empty() ? std::vector<std::string>{} : split_commas(keys)};
    }
    // Passes the untrimmed rest, which parse_part_args trims itself.
    if (command == "part") return parse_part_args(rest);
    if (command == "list") return List{};
    if (command == "whois") {
        const auto [nick, ignored] = split_first_word(args);
        if (nick.empty()) return Empty{};
        return Whois{std::string(nick)};
    }
    // The whole body, command word included and without the slash, goes out unchanged: "/mode #c
    // +o x" becomes Raw "mode #c +o x".
    return Raw{std::string(body)};
}

}  // namespace velorin::commands
