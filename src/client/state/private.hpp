#pragma once

#include "client/state/history.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velorin::client {

// A private conversation, keyed by the other party's nickname.
struct PrivateConversation {
    std::string nick;
    MessageHistory messages;
    // Every line ever pushed, also those the history has dropped since.
    std::uint64_t total_lines = 0;

    PrivateConversation() = default;
    explicit PrivateConversation(std::string nick) : nick(std::move(nick)) {}

    void push_message(std::string sender, std::string text, bool notice, bool action, LineKind kind,
                      std::optional<std::string> timestamp);
    void push_line(MessageEntry line);

    bool operator==(const PrivateConversation&) const = default;
};

}  // namespace velorin::client
