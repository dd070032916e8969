#pragma once

#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace velorin {

// Replaces the file at `path` with `text` so that a reader sees either the old
// content or the whole new one: the text goes to a temporary file in the same
// folder, is flushed to disk and renamed over the target. A new file gets
// `mode` (narrowed by the umask). A symbolic link at `path` is followed and
// stays a link. Only a regular file its owner may write is replaced: a device,
// a named pipe, a folder or a read-only file at the target fails the write.
// On failure the previous file is untouched, no temporary file is left behind
// and the error is the operating system's text or the reason for the refusal.
[[nodiscard]] Result<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                              std::string_view text,
                                                              std::filesystem::perms mode);

// Removes the temporary files that writes of `path` interrupted by a kill
// left in its folder: plain files named exactly as write_file_atomically
// names them, whose writing process is gone. Meant for program start, before
// this process writes `path`. Failures are ignored: a leftover only takes room.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace velorin
