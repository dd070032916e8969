// One submitted input line read as a command.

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

bool has_whitespace(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (trim_start(rest).size() != rest.size()) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = fuzz::as_text(data, size);
    const std::string_view trimmed = trim(line);
    const bool is_command = !trimmed.empty() && trimmed.front() == '/';
    // Every text the parser returns is taken from the line as typed.
    const auto from_line = [&](std::string_view text) { return line.find(text) != std::string_view::npos; };

    const commands::InputCommand command = commands::parse_input(line);
    FUZZ_CHECK(is_command || std::holds_alternative<commands::Empty>(command) ||
               std::holds_alternative<commands::Say>(command));

    std::visit(Overloaded{
                   [&](const commands::Empty&) { FUZZ_CHECK(trimmed.empty() || is_command); },
                   [&](const commands::Help&) {},
                   [&](const commands::List&) {},
                   [&](const commands::Say& say) { FUZZ_CHECK(!is_command && say.text == trimmed); },
                   [&](const commands::Me& me) { FUZZ_CHECK(is_trimmed_word(me.text) && from_line(me.text)); },
                   [&](const commands::Quit& quit) {
                       FUZZ_CHECK(is_trimmed_word(quit.reason));
                       FUZZ_CHECK(from_line(quit.reason) || quit.reason == "VelorinIRC closing");
                   },
                   [&](const commands::Join& join) {
                       FUZZ_CHECK(is_trimmed_word(join.channel) && from_line(join.channel));
                   },
                   [&](const commands::Part& part) {
                       if (part.channel) {
                           FUZZ_CHECK(is_trimmed_word(*part.channel) && !has_whitespace(*part.channel));
                           FUZZ_CHECK(from_line(*part.channel));
                       } else {
                           FUZZ_CHECK(!part.reason);
                       }
                       if (part.reason) FUZZ_CHECK(is_trimmed_word(*part.reason) && from_line(*part.reason));
                   },
                   [&](const commands::Msg& msg) {
                       FUZZ_CHECK(is_trimmed_word(msg.target) && !has_whitespace(msg.target));
                       FUZZ_CHECK(is_trimmed_word(msg.text) && from_line(msg.target) && from_line(msg.text));
                   },
                   [&](const commands::Whois& whois) {
                       FUZZ_CHECK(is_trimmed_word(whois.nick) && !has_whitespace(whois.nick));
                       FUZZ_CHECK(from_line(whois.nick));
                   },
                   [&](const commands::Raw& raw) {
                       FUZZ_CHECK(trim_end(raw.line).size() == raw.line.size() && from_line(raw.line));
                   },
               },
               command);
    return 0;
}
