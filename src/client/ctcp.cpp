/*
 * Parses CTCP requests carried between 0x01 bytes and builds the wrapped replies to VERSION, PING
 * and TIME; other requests get no reply.
 */
#include "client/ctcp.hpp"

#include "client/state/history.hpp"
#include "util/text.hpp"
#include "util/text.hpp"

namespace velorin::client {
namespace {

constexpr char delimiter = '\x01';

std::string wrap(std::string_view body) {
    std::string wrapped;
    wrapped.reserve(body.size() + 2);
    wrapped += delimiter;
    wrapped += body;
    wrapped += delimiter;
    return wrapped;
}

}  // namespace

std::optional<CtcpMessage> parse_ctcp(std::string_view text) {
    // At least three bytes are needed, two delimiters and one inside, so a pair of delimiters
    // alone is rejected.
    if (text.size() < 3 || text.front() != delimiter || text.back() != delimiter) return std::nullopt;
    const std::string_view inner = text.substr(1, text.size() - 2);
    // A body that starts with whitespace is refused rather than read with an empty command.
    if (trim_start(inner).size() != inner.size()) return std::nullopt;

    const auto [word, rest] = split_first_word(inner);
    CtcpMessage message{to_ascii_upper(word), std::nullopt};
    // Blank arguments stay absent, so "PING " and "PING" parse the same.
    if (const std::string_view args = trim(rest); !args.empty()) message.args = std::string(args);
    return message;
}

std::optional<std::string> build_ctcp_reply(std::string_view command, const std::optional<std::string>& args,
                                            std::chrono::system_clock::time_point now) {
    if (command.empty()) return std::nullopt;
    // Matching ignores case, so "version" gets the VERSION reply.
    const std::string upper = to_ascii_upper(command);
    if (upper == "VERSION") return wrap("VERSION VelorinIRC Core v2");
    if (upper == "PING") {
        // A PING without arguments is echoed back as "PING " with an empty token.
        const std::string_view token = args ? std::string_view(*args) : std::string_view{};
        // The token is the requester's text: a line break in it would end our
        // NOTICE early and send the remainder to the server as a command.
        if (token.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        return wrap("PING " + std::string(token));
    }
    if (upper == "TIME") return wrap("TIME " + unix_time_string(now));
    return std::nullopt;
}

std::optional<std::string> build_ctcp_reply(std::string_view command, const std::optional<std::string>& args) {
    return build_ctcp_reply(command, args, std::chrono::system_clock::now());
}

}  // namespace velorin::client
