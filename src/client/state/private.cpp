/*
 * Adds lines to a private conversation: push_message builds an entry and passes it to push_line,
 * which stores it and counts it in total_lines.
 */
#include "client/state/private.hpp"

namespace velorin::client {

void PrivateConversation::push_message(std::string sender, std::string text, bool notice, bool action, LineKind kind,
                                       std::optional<std::string> timestamp) {
    push_line(new_message_entry(std::move(sender), std::move(text), notice, action, kind, std::move(timestamp)));
}

void PrivateConversation::push_line(MessageEntry line) {
    messages.push(std::move(line));
    ++total_lines;
}

}  // namespace velorin::client
