#pragma once

#include "config/records.hpp"
#include "util/result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::config {

// A place in the file text: 1-based line, 1-based column counted in code points.
struct TextPosition {
    std::size_t line = 0;
    std::size_t column = 0;

    bool operator==(const TextPosition&) const = default;
};

// The part of the text at fault; `end` is one past its last character.
struct TextSpan {
    TextPosition begin;
    TextPosition end;

    bool operator==(const TextSpan&) const = default;
};

// The reader's error. It keeps the file text so that its display can show the
// faulty line.
struct TomlReadError {
    std::string message;
    std::optional<TextSpan> span;
    // Dotted key path of the value at fault, used when the span is unknown.
    std::vector<std::string> keys;
    std::string source;

    bool operator==(const TomlReadError&) const = default;
};

// "TOML parse error at line L, column C", the faulty line under a gutter with
// its span marked by "^", then the message; without a span, the message and
// "in `a.b`".
[[nodiscard]] std::string format_toml_read_error(const TomlReadError& error);

// The writer's error: a value that TOML text cannot hold.
struct TomlWriteError {
    std::string message;

    bool operator==(const TomlWriteError&) const = default;
};

// Reads the text of velorinirc.toml into records. Validates nothing.
[[nodiscard]] Result<AppConfig, TomlReadError> parse_app_config(std::string_view text);

// Writes the records as the complete text of velorinirc.toml, in the program's
// own fixed layout.
[[nodiscard]] Result<std::string, TomlWriteError> serialize_app_config(const AppConfig& config);

}  // namespace velorin::config
