#pragma once

#include "bin/gui/app_state.hpp"
#include "client/events/events.hpp"
#include "client/state/channel.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// What Tab completes: the nickname characters at the end of the composer text.
struct CompletionContext {
    std::string prefix;
    std::string word;
    std::string suffix;
    bool at_line_start = false;

    bool operator==(const CompletionContext&) const = default;
};

// The Tab action: completes the word at the end of the input from the active
// channel's members, or moves to the next match when a completion is under way.
void complete_nick(AppState& state);

// None when the text does not end in a nickname character.
[[nodiscard]] std::optional<CompletionContext> completion_context(std::string_view text);

// `lowered_word` is already folded to ASCII lower case.
[[nodiscard]] bool candidate_matches(std::string_view lowered_word, const client::ChannelUser& member);

// The matching nicknames in member order, without the own nickname (in any
// ASCII case).
[[nodiscard]] std::vector<std::string> collect_completion_candidates(const client::MemberList& members,
                                                                     std::string_view lowered_word,
                                                                     std::string_view own_nick);

// Writes the current candidate into the input and ends history browsing.
void apply_completion(AppState& state);

// Drops any completion in progress; the next Tab starts from the current text.
void reset_completion(AppState& state);

}  // namespace velorin::gui
