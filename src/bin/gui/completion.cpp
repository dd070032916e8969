#include "bin/gui/completion.hpp"

#include "bin/gui/activity.hpp"
#include "util/text.hpp"

namespace velorin::gui {

namespace {

bool is_nick_byte(char byte) {
    auto value = static_cast<unsigned char>(byte);
    return value < 0x80 && is_nick_char(static_cast<char32_t>(value));
}

}  // namespace

std::optional<CompletionContext> completion_context(std::string_view text) {
    // Nickname characters are all ASCII, so the word is a run of such bytes
    // and whatever precedes it ends on a whole character.
    std::size_t start = text.size();
    while (start > 0 && is_nick_byte(text[start - 1])) {
        --start;
    }
    if (start == text.size()) {
        return std::nullopt;
    }
    CompletionContext context;
    context.prefix = std::string(text.substr(0, start));
    context.word = std::string(text.substr(start));
    context.at_line_start = is_blank(context.prefix);
    return context;
}

}  // namespace velorin::gui
