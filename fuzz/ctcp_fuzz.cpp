// The trailing text of a PRIVMSG read as a CTCP request, and the answer the
// session would send back for it.

#include "client/ctcp.hpp"
#include "util/text.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto message = client::parse_ctcp(text);

    const bool framed = text.size() >= 3 && text.front() == '\x01' && text.back() == '\x01';
    if (!framed) {
        FUZZ_CHECK(!message);
        return 0;
    }
    const std::string_view inner = text.substr(1, text.size() - 2);
    FUZZ_CHECK(message.has_value() == (trim_start(inner).size() == inner.size()));
    if (!message) return 0;

    FUZZ_CHECK(!message->command.empty());
    FUZZ_CHECK(!fuzz::has_ascii_lower(message->command));
    FUZZ_CHECK(trim(message->command).size() == message->command.size());
    FUZZ_CHECK(inner.size() >= message->command.size());
    FUZZ_CHECK(to_ascii_upper(inner.substr(0, message->command.size())) == message->command);
    if (message->args) {
        FUZZ_CHECK(!message->args->empty());
        FUZZ_CHECK(trim(*message->args) == *message->args);
        FUZZ_CHECK(inner.find(*message->args) != std::string_view::npos);
    }

    // The answer goes out as the trailing text of one NOTICE line: a line
    // break in it would let the requester send commands in our name.
    if (const auto reply = client::build_ctcp_reply(message->command, message->args)) {
        FUZZ_CHECK(reply->size() >= 2 && reply->front() == '\x01' && reply->back() == '\x01');
        FUZZ_CHECK(reply->find_first_of("\r\n") == std::string::npos);
        if (message->command == "VERSION") FUZZ_CHECK(*reply == "\x01VERSION VelorinIRC Core v2\x01");
    }
    return 0;
}
