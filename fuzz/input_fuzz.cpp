// One submitted input line read as a command.

#include "client/names.hpp"
#include "commands/input.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace velorin;

// Not empty and without whitespace at either end.
bool is_trimmed_word(std::string_view text) { return !text.empty() && trim(text).size() == text.size(); }

// Finds whitespace anywhere by asking trim_start at each offset, so it uses the same idea of
// whitespace as trim; for an empty text the loop never runs and the answer is false.
bool has_whitespace(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (trim_start(rest).size() != rest.size()) return true;
    }
    return false;
}

}  // namespace

// Parses one submitted line and checks each command kind against the line as typed: the texts a
// command carries must occur in the line, and most must be trimmed words.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = fuzz::as_text(data, size);
    const std::string_view trimmed = trim(line);
    // The slash is looked for after trimming, so "  /join #a" counts as a command and "a /join"
    // does not.
    const bool is_command = !trimmed.empty() && trimmed.front() == '/';
    // Every text the parser returns is taken from the line as typed.
    const auto from_line = [&](std::string_view text) { return line.find(text) != std::string_view::npos; };

    const commands::InputCommand command = commands::parse_input(line);
    // A line without a leading slash may only give Empty or Say; with a slash any kind may come
    // back.
    FUZZ_CHECK(is_command || std::holds_alternative<commands::Empty>(command) ||
               std::holds_alternative<commands::Say>(command));

    // Overloaded joins the lambdas so std::visit picks one per alternative; Help and List carry
    // nothing to check, and Say must equal the trimmed line of a non-command, so "  hi  " gives
    // "hi".
    std::visit(Overloaded{
                   [&](const commands::Empty&) { FUZZ_CHECK(trimmed.empty() || is_command); },
                   [&](const commands::Help&) {},
                   [&](const commands::List&) {},
                   [&](const commands::Say& say) { FUZZ_CHECK(!is_command && say.text == trimmed); },
                   [&](const commands::Me& me) { FUZZ_CHECK(is_trimmed_word(me.text) && from_line(me.text)); },
                   [&](const commands::Quit& quit) {
                       FUZZ_CHECK(is_trimmed_word(quit.reason));
                       // The reason is either taken from the line or is the fixed closing text
                       // used when none was typed.
                       FUZZ_CHECK(from_line(quit.reason) || quit.reason == "VelorinIRC closing");
                   },
                   [&](const commands::Join& join) {
                       // Empty items stay so that keys keep their positions,
                       // but no item holds a comma or whitespace.
                       FUZZ_CHECK(!join.channels.empty());
                       // Channels and keys get the same checks, so one loop walks both vectors
                       // through pointers.
                       for (const auto* items : {&join.channels, &join.keys}) {
                           for (const std::string& item : *items) {
                               FUZZ_CHECK(item.find(',') == std::string::npos && !has_whitespace(item));
                               // An empty item passes here, since finding an empty text matches at
                               // position zero.
                               FUZZ_CHECK(from_line(item));
                           }
                       }
                   },
                   [&](const commands::Part& part) {
                       // A channel, when present, is a single word; without one, no reason may be
                       // present either.
                       if (part.channel) {
                           FUZZ_CHECK(is_trimmed_word(*part.channel) && !has_whitespace(*part.channel));
                           FUZZ_CHECK(from_line(*part.channel));
                       } else {
                           FUZZ_CHECK(!part.reason);
                       }
                       if (part.reason) FUZZ_CHECK(is_trimmed_word(*part.reason) && from_line(*part.reason));
                   },
                   [&](const commands::Msg& msg) {
                       // The target is one word, while the text may hold inner spaces but none at
                       // its ends.
                       FUZZ_CHECK(is_trimmed_word(msg.target) && !has_whitespace(msg.target));
                       FUZZ_CHECK(is_trimmed_word(msg.text) && from_line(msg.target) && from_line(msg.text));
                   },
                   [&](const commands::Whois& whois) {
                       FUZZ_CHECK(is_trimmed_word(whois.nick) && !has_whitespace(whois.nick));
                       FUZZ_CHECK(from_line(whois.nick));
                   },
                   [&](const commands::Topic& topic) {
                       // A channel given here must also count as a channel name to
                       // client::is_channel_name.
                       if (topic.channel) FUZZ_CHECK(client::is_channel_name(*topic.channel) && !has_whitespace(*topic.channel));
                       if (topic.text) FUZZ_CHECK(is_trimmed_word(*topic.text) && from_line(*topic.text));
                   },
                   [&](const commands::Kick& kick) {
                       if (kick.channel) FUZZ_CHECK(client::is_channel_name(*kick.channel) && !has_whitespace(*kick.channel));
                       // The nick may be empty; only when a reason follows must it be non-empty,
                       // as checked below.
                       FUZZ_CHECK(!has_whitespace(kick.nick) && from_line(kick.nick));
                       if (kick.reason) {
                           FUZZ_CHECK(!kick.nick.empty());
                           FUZZ_CHECK(is_trimmed_word(*kick.reason) && from_line(*kick.reason));
                       }
                   },
                   [&](const commands::Away& away) {
                       // No text is allowed, but a text that is present must be a trimmed part of
                       // the line.
                       if (away.text) FUZZ_CHECK(is_trimmed_word(*away.text) && from_line(*away.text));
                   },
                   [&](const commands::Notice& notice) {
                       FUZZ_CHECK(is_trimmed_word(notice.target) && !has_whitespace(notice.target));
                       FUZZ_CHECK(is_trimmed_word(notice.text) && from_line(notice.target) && from_line(notice.text));
                   },
                   [&](const commands::Wallops& wallops) {
                       // Wallops needs only its text, which must be trimmed and found in the line.
                       FUZZ_CHECK(is_trimmed_word(wallops.text) && from_line(wallops.text));
                   },
                   [&](const commands::Kill& kill) {
                       FUZZ_CHECK(is_trimmed_word(kill.nick) && !has_whitespace(kill.nick));
                       // Both the nick and the reason must be found in the line, and the reason
                       // may hold inner spaces.
                       FUZZ_CHECK(is_trimmed_word(kill.reason) && from_line(kill.nick) && from_line(kill.reason));
                   },
                   [&](const commands::Raw& raw) {
                       // Only the end of the raw line must be free of whitespace; its start and
                       // inner spaces stay as typed.
                       FUZZ_CHECK(trim_end(raw.line).size() == raw.line.size() && from_line(raw.line));
                   },
               },
               command);
    // Any failed property has already aborted inside FUZZ_CHECK, so reaching this return means the
    // input passed.
    return 0;
}
