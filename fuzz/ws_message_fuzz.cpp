// One received WebSocket message split into the lines the session reads: as
// a text message, and as a binary one (decoded with replacement first).

#include "transport/transport.hpp"
#include "util/text.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace {

using namespace velorin;

std::string without_line_ends(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

// Lines already waiting stay first and unchanged; every new line is one
// non-empty line ending in CR LF, and no byte but CR and LF is lost or added.
std::deque<std::string> check_split(std::string_view message) {
    const std::string waiting = "PING :earlier\r\n";
    std::deque<std::string> queue{waiting};
    transport::queue_text_lines(queue, message);

    FUZZ_CHECK(!queue.empty() && queue.front() == waiting);
    std::string kept;
    for (std::size_t i = 1; i < queue.size(); ++i) {
        const std::string_view line = queue[i];
        FUZZ_CHECK(line.size() > 2 && line.ends_with("\r\n"));
        const std::string_view body = line.substr(0, line.size() - 2);
        FUZZ_CHECK(body.find('\n') == std::string_view::npos);
        FUZZ_CHECK(body.back() != '\r');
        kept += body;
    }
    FUZZ_CHECK(without_line_ends(kept) == without_line_ends(message));
    queue.pop_front();
    return queue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message = fuzz::as_text(data, size);
    check_split(message);

    const std::string decoded = to_valid_utf8(message);
    FUZZ_CHECK(is_valid_utf8(decoded));
    if (is_valid_utf8(message)) FUZZ_CHECK(decoded == message);
    for (const std::string& line : check_split(decoded)) FUZZ_CHECK(is_valid_utf8(line));
    return 0;
}
