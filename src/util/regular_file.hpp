#pragma once

#include "util/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace velorin {

// Why a file was not read. The text is the operating system's, or says why the
// file was refused.
struct ReadFailure {
    enum class Kind { NotFound, TooLarge, Failed };
    Kind kind = Kind::Failed;
    std::string text;

    bool operator==(const ReadFailure&) const = default;
};

// Reads the whole file at `path` (a symbolic link is followed), which must be
// a regular file of at most `max_size` bytes. A named pipe, a device or a
// socket is refused without a byte read from it, and nothing here blocks on
// one: the open is non-blocking and the type is checked on the opened file.
[[nodiscard]] Result<std::string, ReadFailure> read_regular_file(const std::filesystem::path& path,
                                                                 std::size_t max_size);

// Why a file of this type (a stat mode) is not one the program reads or
// replaces, as "Is a named pipe, not a regular file"; empty for a regular file.
[[nodiscard]] std::string non_regular_file_text(mode_t mode);

}  // namespace velorin
