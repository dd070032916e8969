#pragma once

#include "config/error.hpp"
#include "config/records.hpp"
#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace velorin::config {

// The loaded configuration with the file it came from. Edits change only the
// configuration in memory; nothing is written until `save`. Network names
// compare byte for byte.
struct ConfigStore {
    std::filesystem::path path;
    AppConfig config;

    // Validates every network, then rewrites the whole file; the store is left
    // as it was whatever the outcome.
    [[nodiscard]] Result<void, ConfigError> save() const;
    // What `save` would write, without writing it: every network validated,
    // then the file's text.
    [[nodiscard]] Result<std::string, ConfigError> saved_text() const;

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
