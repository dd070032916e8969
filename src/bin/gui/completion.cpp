/*
 * Tab completion of nicknames in the composer. completion_context splits the input into the text
 * before a trailing run of nickname bytes and that word. complete_nick matches the word against
 * the active channel's members, skips the user's own nick, sorts the matches, and stores them in
 * state.completion. apply_completion then rebuilds the input from the stored prefix and the
 * current candidate. Later Tabs only advance the stored index and never reread the input, until
 * reset_completion empties the candidates.
 */
#include "bin/gui/completion.hpp"

#include "bin/gui/activity.hpp"
#include "bin/gui/buffers.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace velorin::gui {

namespace {

bool equal_ignore_ascii_case(std::string_view a, std::string_view b) {
    return to_ascii_lower(a) == to_ascii_lower(b);
}

// Prefers the nick the server reports and falls back to the trimmed nickname field before one is
// known.
std::string own_nickname(const AppState& state) {
    if (state.snapshot.nick) {
        return *state.snapshot.nick;
    }
    return std::string(trim(state.nickname_input));
}

}  // namespace

std::optional<CompletionContext> completion_context(std::string_view text) {
    // Nickname characters are all ASCII, so the word is a run of such bytes
    // and whatever precedes it ends on a whole character.
    std::size_t start = text.size();
    // Scans back from the end, so "hi al" gives start 3, prefix "hi " and word "al".
    while (start > 0 && is_nick_byte(text[start - 1])) {
        --start;
    }
    // Text that ends in a space or punctuation, or is empty, has no word to complete.
    if (start == text.size()) {
        return std::nullopt;
    }
    CompletionContext context;
    context.prefix = std::string(text.substr(0, start));
    context.word = std::string(text.substr(start));
    context.at_line_start = is_blank(context.prefix);
    return context;
}

bool candidate_matches(std::string_view lowered_word, const client::ChannelUser& member) {
    return to_ascii_lower(member.nick).starts_with(lowered_word);
}

std::vector<std::string> collect_completion_candidates(const client::MemberList& members,
                                                       std::string_view lowered_word, std::string_view own_nick) {
    std::vector<std::string> candidates;
    for (const auto& member : members) {
        if (equal_ignore_ascii_case(member.nick, own_nick)) {
            continue;
        }
        if (candidate_matches(lowered_word, member)) {
            candidates.push_back(member.nick);
        }
    }
    return candidates;
}

void complete_nick(AppState& state) {
    // No completion while a dialog is open.
    if (state.settings_open || state.server_editor_open || state.about_open) {
        return;
    }
    if (!state.completion.candidates.empty()) {
        // The prefix of the first Tab stays in force; the text is not read again.
        state.completion.index = (state.completion.index + 1) % state.completion.candidates.size();
        apply_completion(state);
        return;
    }
    auto context = completion_context(state.input);
    // Completion works only in channels, because only they have a member list.
    if (!context || !state.active_buffer || state.active_buffer->kind != BufferKind::Channel) {
        return;
    }

    std::vector<std::string> candidates;
    const auto& channels = state.snapshot.channels;
    const auto channel = std::find_if(channels.begin(), channels.end(), [&](const client::ChannelState& c) {
        return c.name == state.active_buffer->name;
    });
    if (channel != channels.end()) {
        candidates = collect_completion_candidates(channel->users, to_ascii_lower(context->word), own_nickname(state));
    }
    // Sorting is case-insensitive and stable, so unique keeps the first of "Bob" and "bob" in
    // member order and drops the other.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const std::string& a, const std::string& b) { return compare_ignore_ascii_case(a, b); });
    candidates.erase(std::unique(candidates.begin(), candidates.end(), equal_ignore_ascii_case), candidates.end());
    if (candidates.empty()) {
        return;
    }

    state.completion = CompletionState{
        .candidates = std::move(candidates),
        .prefix = std::move(context->prefix),
        .suffix = std::move(context->suffix),
        .index = 0,
        .at_line_start = context->at_line_start,
    };
    apply_completion(state);
}

void apply_completion(AppState& state) {
    const auto& completion = state.completion;
    // An empty or reset completion has no candidate, so the input is left alone.
    if (completion.index >= completion.candidates.size()) {
        return;
    }
    // At line start the nick becomes an address: "al" turns into "alice: ", while "hi al" turns
    // into "hi alice ".
    state.input = completion.prefix + completion.candidates[completion.index] +
                  (completion.at_line_start ? ": " : " ") + completion.suffix;
    state.history_position.reset();
}

void reset_completion(AppState& state) {
    state.completion = CompletionState{};
}

}  // namespace velorin::gui
