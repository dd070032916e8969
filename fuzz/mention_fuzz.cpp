// The mention test: the input's first line is the own nickname, the rest the
// chat line.

#include "bin/gui/activity.hpp"
#include "util/text.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) return 0;
    const std::string_view nick = input.substr(0, end);
    const std::string_view text = input.substr(end + 1);
    const std::string_view bare = trim(nick);

    const bool mentioned = gui::mentions_nick(text, nick);
    if (bare.empty()) {
        FUZZ_CHECK(!mentioned);
        return 0;
    }
    // Only ASCII letters are folded, on either side.
    FUZZ_CHECK(gui::mentions_nick(to_ascii_upper(text), nick) == mentioned);
    FUZZ_CHECK(gui::mentions_nick(text, to_ascii_lower(nick)) == mentioned);

    // The nickname alone or in parentheses is a mention; glued to nickname
    // characters it is not.
    FUZZ_CHECK(gui::mentions_nick(bare, nick));
    FUZZ_CHECK(gui::mentions_nick("(" + std::string(bare) + ")", nick));
    FUZZ_CHECK(!gui::mentions_nick("_" + std::string(bare) + "x", nick));
    if (to_ascii_lower(text).find(to_ascii_lower(bare)) == std::string::npos) FUZZ_CHECK(!mentioned);
    return 0;
}
