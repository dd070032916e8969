#pragma once

#include "protocol/message.hpp"
#include "util/result.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace velorin::protocol {

// The only shapes of line the parser refuses; callers keep the raw line and
// show nothing of these.
enum class ParseError { EmptyLine, MissingCommand, InvalidTags };

// One token and the text after the space that ended it. Both views point into
// the text given to next_token, so walking a line token by token stays linear.
using TokenSplit = std::pair<std::string_view, std::string_view>;

// Skips leading Unicode whitespace, then takes the text up to the next U+0020.
// A tab inside a token belongs to it. Nothing when only whitespace is left.
[[nodiscard]] std::optional<TokenSplit> next_token(std::string_view text);

// One element of a tag block, "key" or "key=value"; the value stays escaped.
[[nodiscard]] Result<MessageTag, ParseError> parse_tag(std::string_view element);

// One received line, which may still end in CR LF. Never reads past the text
// and takes time linear in its length.
[[nodiscard]] Result<IrcMessage, ParseError> parse_line(std::string_view line);

}  // namespace velorin::protocol
