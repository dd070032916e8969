/*
 * Lets GoogleTest print protocol values in failure messages and PrintToString; gtest finds these
 * PrintTo overloads by argument-dependent lookup in velorin::protocol. Texts go through print_text
 * and optional texts through print_optional. The printers for tags, prefixes, messages and
 * outgoing messages are built from those two, and the message printer reuses the tag and prefix
 * printers.
 */
#pragma once

// Readable failure output for the protocol values: every text is quoted with
// its control bytes escaped, absent values print as "none".

#include "protocol/message.hpp"
#include "protocol/numerics.hpp"
#include "protocol/outgoing.hpp"
#include "protocol/parser.hpp"

#include <optional>
#include <ostream>
#include <string_view>

namespace velorin::protocol {

// A quote or backslash gets a backslash before it. Bytes below 0x20, and 0x7F, become \x plus two
// upper-case hex digits, so CR prints as \x0D. Every other byte, non-ASCII included, passes
// through unchanged.
inline void print_text(std::string_view text, std::ostream* os) {
    static constexpr char hex[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : text) {
        // The unsigned cast stops bytes above 0x7F from comparing as negative. It also keeps byte
        // >> 4 inside the hex table.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') *os << '\\' << c;
        else if (byte < 0x20 || byte == 0x7F) *os << "\\x" << hex[byte >> 4] << hex[byte & 0xF];
        else *os << c;
    }
    *os << '"';
}

inline void print_optional(const std::optional<std::string>& text, std::ostream* os) {
    if (text) print_text(*text, os);
    else *os << "none";
}

inline void PrintTo(const MessageTag& tag, std::ostream* os) {
    print_text(tag.key, os);
    *os << '=';
    print_optional(tag.value, os);
}

inline void PrintTo(const MessagePrefix& prefix, std::ostream* os) {
    *os << "{raw ";
    print_text(prefix.raw, os);
    *os << ", nick ";
    print_optional(prefix.nick, os);
    *os << ", user ";
    print_optional(prefix.user, os);
    *os << ", host ";
    print_optional(prefix.host, os);
    *os << '}';
}

// Each tag and parameter is followed by a space, so a list prints as "[a b ]".
inline void PrintTo(const IrcMessage& message, std::ostream* os) {
    *os << "{tags [";
    for (const auto& tag : message.tags) {
        PrintTo(tag, os);
        *os << ' ';
    }
    *os << "], prefix ";
    if (message.prefix) PrintTo(*message.prefix, os);
    else *os << "none";
    *os << ", command ";
    print_text(message.command, os);
    *os << ", params [";
    for (const auto& param : message.params) {
        print_text(param, os);
        *os << ' ';
    }
    *os << "], trailing ";
    print_optional(message.trailing, os);
    *os << '}';
}

inline void PrintTo(const OutgoingMessage& message, std::ostream* os) {
    *os << "{command ";
    print_text(message.command, os);
    *os << ", params [";
    for (const auto& param : message.params) {
        print_text(param, os);
        *os << ' ';
    }
    *os << "], trailing ";
    print_optional(message.trailing, os);
    *os << '}';
}

inline void PrintTo(ParseError error, std::ostream* os) {
    // A value other than the three listed cases prints nothing.
    switch (error) {
        case ParseError::EmptyLine: *os << "EmptyLine"; return;
        case ParseError::MissingCommand: *os << "MissingCommand"; return;
        case ParseError::InvalidTags: *os << "InvalidTags"; return;
    }
}

inline void PrintTo(const NumericReply& reply, std::ostream* os) {
    // kinds is indexed by the integer value of reply.kind, so its order must match that enum.
    static constexpr const char* kinds[] = {"Reply", "Error", "Unnamed"};
    *os << "{code " << reply.code << ", name " << (reply.name ? *reply.name : std::string_view("none")) << ", "
        << kinds[static_cast<int>(reply.kind)] << '}';
}

// Prints the kind as an integer, then the numeric reply or the other text when the command carries
// one.
inline void PrintTo(const CommandKind& command, std::ostream* os) {
    *os << "kind " << static_cast<int>(command.kind());
    if (const auto* reply = command.numeric_reply()) {
        *os << ' ';
        PrintTo(*reply, os);
    }
    if (const auto* text = command.other_text()) {
        *os << ' ';
        print_text(*text, os);
    }
}

}  // namespace velorin::protocol
