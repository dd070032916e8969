#pragma once

#include <string>
#include <string_view>

namespace velorin::gui {

// The text without IRC formatting codes: bold, italics, underline, strike,
// monospace, reverse and reset, a colour (0x03 with up to two digits,
// optionally a comma and up to two more) and a hex colour (0x04 with six hex
// digits, optionally a comma and six more). Colours are not drawn; the codes
// would show as boxes and digits.
[[nodiscard]] std::string strip_formatting(std::string_view text);

}  // namespace velorin::gui
