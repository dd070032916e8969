#pragma once

#include "config/edits.hpp"
#include "config/error.hpp"
#include "config/records.hpp"
#include "util/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::config {

// What a file held when it was last read or written: its size, its time of
// modification and its bytes. The file changed when any of them differs.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modified_ns = 0;
    std::string contents;

    bool operator==(const FileStamp&) const = default;
};

// What a save needs to find out whether someone else changed the file since
// the store last read or wrote it, and to make the user's edits again if so.
struct SaveCheck {
    // None when the store was not made from the file: it is written as it is.
    std::optional<FileStamp> known;
    std::vector<ConfigEdit> edits{};

    bool operator==(const SaveCheck&) const = default;
};

// What a checked save wrote: the file's new stamp, and when the file had
// changed, the configuration it holds now (what it held, with the edits).
struct ConfigWritten {
    FileStamp stamp;
    std::optional<AppConfig> reloaded{};

    bool operator==(const ConfigWritten&) const = default;
};

// How the file's bytes are written; the program writes atomically.
using WriteText =
    std::function<Result<void, std::string>(const std::filesystem::path&, std::string_view, std::filesystem::perms)>;

// Writes `text` when the file is still as `check.known` says (or is gone);
// otherwise reads it again, makes `check.edits` on what it holds now and
// writes that. A changed file that does not load is left as it is.
[[nodiscard]] Result<ConfigWritten, ConfigError> write_checked(const std::filesystem::path& path, std::string text,
                                                               const SaveCheck& check, const WriteText& write);

// The loaded configuration with the file it came from. Edits change only the
// configuration in memory; nothing is written until `save`. Network names
// compare byte for byte.
struct ConfigStore {
    std::filesystem::path path;
    AppConfig config;
    // What the file held when the store last read or wrote it; none when the
    // store was not made from the file, which is then written as it is.
    std::optional<FileStamp> on_disk{};
    // The edits made since then and not handed to a save.
    std::vector<ConfigEdit> unsaved{};
    // The edits of saves handed out and not yet answered, by their number.
    std::map<std::uint64_t, std::vector<ConfigEdit>> in_flight{};

    // Validates every network, then writes the file (checked, as write_checked
    // does). On a failure the configuration is left as it was.
    [[nodiscard]] Result<void, ConfigError> save();
    // What `save` would write, without writing it: every network validated,
    // then the file's text.
    [[nodiscard]] Result<std::string, ConfigError> saved_text() const;
    // A save carried out elsewhere: the text and its check, as `saved_text`;
    // its edits wait under `serial` until `note_saved` tells how it went.
    [[nodiscard]] Result<std::pair<std::string, SaveCheck>, ConfigError> take_save(std::uint64_t serial);
    // The outcome of the save numbered `serial` (and of earlier ones it took
    // the place of). When the file had changed, the configuration becomes what
    // it holds now, with the edits made since made again; a failed save's edits
    // go with the next one.
    // A success without what was written (an unchecked write) only ends the wait.
    void note_saved(std::uint64_t serial, const Result<std::optional<ConfigWritten>, ConfigError>& outcome);

    // The first network named like `active_network`, or null.
    [[nodiscard]] const NetworkConfig* find_active_network() const;

    // Replaces the identity of the first network of that name, if any.
    void replace_identity(std::string_view name, IdentityConfig identity);

    // Removes every network of that name; when the name was active, the first
    // remaining network (or nothing) becomes active.
    void remove_network(std::string_view name);

    // Replaces the first network of the same name in place, or appends it.
    void upsert_network(NetworkConfig network);

    void set_active_network(std::string_view name);

    bool operator==(const ConfigStore&) const = default;
};

// Loads the file at `path`, or, when nothing exists there, writes the built-in
// default to it and uses that. An existing file is never replaced.
[[nodiscard]] Result<ConfigStore, ConfigError> load_or_create_config(const std::filesystem::path& path);

// Reads, parses and validates every network of the file.
[[nodiscard]] Result<AppConfig, ConfigError> load_config_file(const std::filesystem::path& path);

// Readable and writable by its owner only: the file may hold server passwords.
inline constexpr std::filesystem::perms config_file_mode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The configuration's file text, not validated. A text larger than the reader
// accepts is refused.
[[nodiscard]] Result<std::string, ConfigError> config_file_text(const AppConfig& config);

// Writes the configuration without validating it. The file is replaced
// atomically and is readable and writable by its owner only: it may hold
// server passwords. A text larger than the reader accepts is not written.
[[nodiscard]] Result<void, ConfigError> write_config_file(const std::filesystem::path& path,
                                                          const AppConfig& config);

}  // namespace velorin::config
