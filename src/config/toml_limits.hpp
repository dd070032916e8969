#pragma once

#include "config/toml_format.hpp"
#include "util/regular_file.hpp"
#include "util/result.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velorin::config {

// The settings file holds a few hundred bytes and a configuration about 450
// bytes a network, so ten thousand networks stay far below this. A larger file
// is refused before it is read whole, and the writer refuses to write one. A
// hostile file at the limit (millions of empty tables) costs toml++ up to
// about two seconds and 350 MB.
inline constexpr std::size_t max_toml_file_size = 8 * 1024 * 1024;

// toml++ walks nested tables recursively, and a key path some tens of
// thousands of levels deep overflows the stack. The program's files nest four
// levels at most.
inline constexpr std::size_t max_key_depth = 128;

// "file is larger than 8 MiB".
[[nodiscard]] std::string file_too_large_message();

// "file would be larger than 8 MiB": a text the reader would refuse is not written.
[[nodiscard]] std::string text_too_large_message();

// Reads one of the program's files: a regular file of UTF-8 text no larger
// than max_toml_file_size. The failure's text is ready to show.
[[nodiscard]] Result<std::string, ReadFailure> read_toml_file(const std::filesystem::path& path);

// "key path nested too deeply (more than 128 levels)".
[[nodiscard]] std::string key_depth_message();

// The first key segment or opening bracket of `text` that lies deeper than
// max_key_depth, counting every key segment (of dotted keys, table headers and
// keys inside inline tables) and every array level. One pass that reads
// strings and comments as TOML does, so that the parser never sees such a
// text. Nothing else is checked: syntax faults are left to the parser.
[[nodiscard]] std::optional<TextSpan> find_too_deep_key(std::string_view text);

}  // namespace velorin::config
