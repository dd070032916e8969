#include "commands/input.hpp"

#include "util/text.hpp"

namespace velorin::commands {

std::pair<std::string_view, std::string_view> split_first_word(std::string_view text) {
    // A byte that starts no whitespace leaves the text unchanged under trim_start,
    // so this finds the first whitespace character without decoding twice.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const std::string_view from_here = text.substr(pos);
        const std::string_view trimmed = trim_start(from_here);
        if (trimmed.size() != from_here.size()) return {text.substr(0, pos), trimmed};
    }
    return {text, std::string_view{}};
}

namespace {

std::vector<std::string> split_commas(std::string_view text) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t comma = text.find(',');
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
    if (const std::string_view reason = trim(rest); !reason.empty()) part.reason = std::string(reason);
    return part;
}

InputCommand parse_input(std::string_view line) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) return Empty{};
    if (trimmed.front() != '/') return Say{std::string(trimmed)};

    const std::string_view body = trimmed.substr(1);
    const auto [word, rest] = split_first_word(body);
    const std::string command = to_ascii_lower(word);
    const std::string_view args = trim(rest);

    if (command == "me") {
        if (args.empty()) return Empty{};
        return Me{std::string(args)};
    }
    if (command == "msg") {
        const auto [target, text] = split_first_word(args);
        const std::string_view message = trim(text);
        if (target.empty() || message.empty()) return Empty{};
        return Msg{std::string(target), std::string(message)};
    }
    if (command == "raw") return Raw{std::string(args)};
    if (command == "help") return Help{};
    if (command == "quit") return Quit{args.empty() ? std::string("VelorinIRC closing") : std::string(args)};
    if (command == "join") {
        if (args.empty()) return Empty{};
        const auto [channels, rest] = split_first_word(args);
        const auto [keys, ignored] = split_first_word(rest);
        return Join{split_commas(channels), keys.empty() ? std::vector<std::string>{} : split_commas(keys)};
    }
    if (command == "part") return parse_part_args(rest);
    if (command == "list") return List{};
    if (command == "whois") {
        const auto [nick, ignored] = split_first_word(args);
        if (nick.empty()) return Empty{};
        return Whois{std::string(nick)};
    }
    return Raw{std::string(body)};
}

}  // namespace velorin::commands
