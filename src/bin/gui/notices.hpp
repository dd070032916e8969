#pragma once

#include "bin/gui/app_state.hpp"
#include "client/events/events.hpp"
#include "config/error.hpp"
#include "util/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velorin::gui {

// What a notice is about; a success of the same subject takes it away.
enum class NoticeSubject { Connection, ConfigFile, SettingsFile, Server };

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

// Tells what the server answered (a refusal, an away message, an
// invitation, a server notice) where the user looks: in the buffer it names
// when the sidebar lists it, else in the shown buffer, else as a notice.
// `about` is the channel or nickname the answer names, if any.
void tell_where_user_looks(AppState& state, const std::optional<std::string>& about, client::MessageEntry line);

// What the window tells of the server's answers (the events that carry no
// buffer of the client state's), in order; others are passed over.
void tell_server_answer(AppState& state, const client::ClientEvent& event);

// The words of a line the server's answer made, in the interface language:
// "Cannot join #keyed (Cannot join channel (+k))", "bob is away: lunch",
// "ghost: No such nick", "-irc.test- text".
[[nodiscard]] std::string answer_line_text(Language language, const client::MessageEntry& line);

// "Next attempt in 15 s" in the interface language.
[[nodiscard]] std::string next_attempt_text(Language language, std::uint64_t seconds);

}  // namespace velorin::gui
