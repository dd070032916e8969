#pragma once

#include "bin/gui/app_state.hpp"
#include "client/events/events.hpp"
#include "config/error.hpp"
#include "util/result.hpp"

#include <cstdint>
#include <string>

namespace velorin::gui {

// What a notice is about; a success of the same subject takes it away.
enum class NoticeSubject { Connection, ConfigFile, SettingsFile };

[[nodiscard]] NoticeSubject notice_subject(Notice::Kind kind) noexcept;

// Shows a failure in the window, in place of an earlier one of its subject.
void raise_notice(AppState& state, Notice::Kind kind, std::string detail);

// A success: what failed before for this subject holds no more.
void clear_notices(AppState& state, NoticeSubject subject);

// A failed or lost connection, and the wait before the next attempt.
void note_connection_event(AppState& state, const client::ClientEvent& event);

// Logs a failed save of the configuration file and shows it until a save
// succeeds.
void note_config_not_saved(AppState& state, const config::ConfigError& error);

// The runtime's outcome of a save: a failure is logged and shown, a success
// takes away what an earlier failure of that file showed.
void note_file_saved(AppState& state, const FileSaved& saved);

// The newest notice, or null.
[[nodiscard]] const Notice* newest_notice(const AppState& state);
// The connection's notice, or null.
[[nodiscard]] const Notice* connection_notice(const AppState& state);

// The failure's own text in the interface language's words: "Connection failed: io error: ...".
[[nodiscard]] std::string notice_text(Language language, const Notice& notice);

// "Next attempt in 15 s" in the interface language.
[[nodiscard]] std::string next_attempt_text(Language language, std::uint64_t seconds);

}  // namespace velorin::gui
