#pragma once

#include "bin/gui/translations.hpp"
#include "util/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velorin::gui {

enum class ThemeMode { Dark, Light };

enum class UiDensity { Compact, Normal };

enum class LogDetail { Minimal, Normal, Verbose };

// Technical-log lines the expanded panel shows, indexed by LogDetail.
inline constexpr std::array<std::size_t, 3> log_detail_lines = {3, 5, 8};

[[nodiscard]] constexpr std::size_t visible_log_lines(LogDetail detail) noexcept {
    return log_detail_lines[static_cast<std::size_t>(detail)];
}

// The text sizes the settings' steppers reach, and the only ones the settings
// file may hold. At the largest interface size the top bar's Connect and
// Settings and these steppers still fit the smallest window in the languages
// with the longest words; the chat area scrolls, so its size only has to leave
// a few words a line.
struct FontSizeRange {
    std::uint32_t min;
    std::uint32_t max;
};
inline constexpr FontSizeRange chat_font_sizes{11, 40};
inline constexpr FontSizeRange ui_font_sizes{10, 24};

// What the views read; the declaration order is also the order in the file.
struct UiSettings {
    UiDensity density = UiDensity::Compact;
    std::uint32_t chat_font_size = 13;
    std::uint32_t ui_font_size = 12;
    bool show_timestamps = true;
    bool show_joins_parts = true;
    bool show_notices = true;
    bool confirm_close = false;
    bool show_log = true;
    LogDetail log_detail = LogDetail::Normal;
    Language language = Language::Spanish;

    bool operator==(const UiSettings&) const = default;
};

// The content of the settings file: the fields of `ui` sit flat beside these two.
struct StoredUiSettings {
    ThemeMode theme_mode = ThemeMode::Dark;
    bool log_open = false;
    UiSettings ui;

    bool operator==(const StoredUiSettings&) const = default;
};

inline constexpr const char* ui_settings_path = "velorinirc-ui.toml";

// An empty optional means the file does not exist (nothing to apply); the error
// is a ready text for the technical log. Never writes or creates the file.
[[nodiscard]] Result<std::optional<StoredUiSettings>, std::string> load_ui_settings(
    const std::filesystem::path& path);

// The text of a settings file read into the record; the error is the TOML
// reader's text, which load_ui_settings puts after the path.
[[nodiscard]] Result<StoredUiSettings, std::string> parse_ui_settings(std::string_view text,
                                                                      const std::string& source);

// A failed write of the settings file: the file and the operating system's reason.
struct UiSettingsWriteError {
    std::string path;
    std::string reason;
    bool operator==(const UiSettingsWriteError&) const = default;
};

// "no se pudo escribir {path}: {reason}", the technical log's line.
[[nodiscard]] std::string format_ui_settings_write_error(const UiSettingsWriteError& error);

// The settings file's text: all twelve keys. These field types always
// serialize, so there is no error to report.
[[nodiscard]] std::string format_ui_settings(const StoredUiSettings& settings);

// Readable by everyone, writable by its owner.
inline constexpr std::filesystem::perms ui_settings_mode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::others_read;

// Writes all twelve keys, replacing the file as a whole through a temporary file,
// so a failed write leaves the previous file intact.
[[nodiscard]] Result<void, UiSettingsWriteError> write_ui_settings(const StoredUiSettings& settings,
                                                                   const std::filesystem::path& path);

}  // namespace velorin::gui
