// The composer text examined for the nickname word that Tab completes.

#include "bin/gui/activity.hpp"
#include "bin/gui/completion.hpp"
#include "util/text.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace velorin;

namespace {

bool is_nick_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && gui::is_nick_char(byte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto context = gui::completion_context(text);

    // A word exactly when the text ends in a nickname character.
    FUZZ_CHECK(context.has_value() == (!text.empty() && is_nick_byte(text.back())));
    if (!context) return 0;

    // The text splits into the prefix and the longest run of nickname characters.
    FUZZ_CHECK(context->prefix + context->word == text);
    FUZZ_CHECK(!context->word.empty());
    for (const char c : context->word) FUZZ_CHECK(is_nick_byte(c));
    FUZZ_CHECK(context->prefix.empty() || !is_nick_byte(context->prefix.back()));
    FUZZ_CHECK(context->suffix.empty());
    FUZZ_CHECK(context->at_line_start == is_blank(context->prefix));
    // The prefix ends on a whole character, so valid text stays valid.
    if (is_valid_utf8(text)) FUZZ_CHECK(is_valid_utf8(context->prefix));
    return 0;
}
