#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velorin::gui {

// What Tab completes: the nickname characters at the end of the composer text.
struct CompletionContext {
    std::string prefix;
    std::string word;
    std::string suffix;
    bool at_line_start = false;

    bool operator==(const CompletionContext&) const = default;
};

// None when the text does not end in a nickname character.
[[nodiscard]] std::optional<CompletionContext> completion_context(std::string_view text);

}  // namespace velorin::gui
