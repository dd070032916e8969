/*
 * Splits one received line into tags, source, command and parameters in a single left-to-right
 * pass. next_token returns views into the input, so text is copied only when a field is stored.
 * parse_line strips line ends, then reads an optional "@" tag block through parse_tag and an
 * optional ":" source through parse_prefix. It then takes the command, upper-cased, and middle
 * parameters until one starting with ":" takes the rest of the line as trailing.
 */
#include "protocol/parser.hpp"

#include "util/text.hpp"

namespace velorin::protocol {
namespace {

// Strips any run of CR and LF from the end, so "PING x\r\n" and "PING x\n\n" read alike.
std::string_view strip_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::optional<TokenSplit> next_token(std::string_view text) {
    text = trim_start(text);
    if (text.empty()) return std::nullopt;
    const auto space = text.find(' ');
    // For the last token the rest is an empty view rather than nothing.
    if (space == std::string_view::npos) return TokenSplit{text, std::string_view{}};
    return TokenSplit{text.substr(0, space), text.substr(space + 1)};
}

Result<MessageTag, ParseError> parse_tag(std::string_view element) {
    if (element.empty()) return fail(ParseError::InvalidTags);
    const auto equals = element.find('=');
    // A bare key keeps no value. This differs from "key=", whose value is an empty string.
    if (equals == std::string_view::npos) return MessageTag{std::string(element), std::nullopt};
    // An element starting with "=" has no key and is refused.
    if (equals == 0) return fail(ParseError::InvalidTags);
    return MessageTag{std::string(element.substr(0, equals)), std::string(element.substr(equals + 1))};
}

Result<IrcMessage, ParseError> parse_line(std::string_view line) {
    std::string_view rest = trim_start(strip_line_end(line));
    if (rest.empty()) return fail(ParseError::EmptyLine);

    IrcMessage message;
    if (rest.front() == '@') {
        // next_token cannot return nothing here, because rest is non-empty and starts with "@".
        const auto [block, after] = *next_token(rest);
        // A lone "@" carries no tags and is refused.
        if (block.size() == 1) return fail(ParseError::InvalidTags);
        // Every piece between ";" counts, so "a;;b" and "a;" hold an empty element.
        std::string_view elements = block.substr(1);
        while (true) {
            const auto semicolon = elements.find(';');
            auto tag = parse_tag(elements.substr(0, semicolon));
            if (!tag) return fail(ParseError::InvalidTags);
            message.tags.push_back(std::move(*tag));
            if (semicolon == std::string_view::npos) break;
            elements.remove_prefix(semicolon + 1);
        }
        rest = trim_start(after);
    }

    if (!rest.empty() && rest.front() == ':') {
        const auto [source, after] = *next_token(rest);
        // substr(1) drops the colon; a lone ":" gives an empty prefix text.
        message.prefix = parse_prefix(source.substr(1));
        rest = trim_start(after);
    }

    const auto command = next_token(rest);
    if (!command) return fail(ParseError::MissingCommand);
    message.command = to_ascii_upper(command->first);
    rest = command->second;

    while (true) {
        rest = trim_start(rest);
        if (rest.empty()) break;
        // A parameter starting with ":" takes everything after it, spaces included, so ":hi there"
        // gives the trailing "hi there".
        if (rest.front() == ':') {
            message.trailing = std::string(rest.substr(1));
            break;
        }
        const auto [param, after] = *next_token(rest);
        message.params.emplace_back(param);
        rest = after;
    }
    return message;
}

}  // namespace velorin::protocol
