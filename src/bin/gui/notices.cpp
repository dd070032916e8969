/*
 * Keeps the window's failure notices and turns the server's answers into lines the user sees. Each
 * notice kind maps to a subject, and raise_notice first drops every notice of that subject, so a
 * new failure replaces the earlier one and lands at the back of the vector. Connection events,
 * save outcomes and config save failures feed raise_notice and clear_notices. notice_text and
 * answer_line_text build the translated words, isolating server-supplied text so its bidirectional
 * characters cannot reorder the words around it. tell_where_user_looks sends an answer line to the
 * buffer it names, else the shown buffer, else a ServerSaid notice.
 */
#include "bin/gui/notices.hpp"

#include "bin/gui/buffers.hpp"
#include "bin/gui/link_endings.hpp"
#include "util/overloaded.hpp"
#include "util/bidi.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace velorin::gui {

namespace {

// Each language places the text itself (a full-width colon takes no space after it).
TextKey template_of(Notice::Kind kind) {
    switch (kind) {
        case Notice::Kind::ConnectionFailed: return TextKey::NoticeConnectionFailed;
        case Notice::Kind::ConnectionLost: return TextKey::NoticeConnectionLost;
        case Notice::Kind::ConfigNotLoaded: return TextKey::NoticeConfigNotLoaded;
        case Notice::Kind::ConfigNotSaved: return TextKey::NoticeConfigNotSaved;
        case Notice::Kind::SettingsNotSaved: return TextKey::NoticeSettingsNotSaved;
        case Notice::Kind::SettingsNotLoaded: return TextKey::NoticeSettingsNotLoaded;
        // ServerSaid has no template of its own and reaches the fallback below; notice_text
        // returns such a notice's detail without filling a template.
        case Notice::Kind::ServerSaid: break;
    }
    // Reached for ServerSaid and for any value outside the listed enumerators.
    return TextKey::NoticeConnectionFailed;
}

// Answer lines are event lines stamped with the current time; the target carries the channel,
// nickname or command the answer names.
client::MessageEntry answer_line(client::LineEvent kind, std::string actor, std::string text, std::string target) {
    return client::new_event_line(kind, std::move(actor), std::move(text), unix_timestamp_now(), std::move(target));
}

// The template with its one "{}" replaced.
std::string fill_slot(std::string_view templ, std::string_view value) {
    // Without a "{}", substr(0, npos) copies the whole template and the value is dropped. Example:
    // "Next attempt in {} s" with "15" gives "Next attempt in 15 s".
    const std::size_t at = templ.find("{}");
    std::string text(templ.substr(0, at));
    if (at != std::string_view::npos) text.append(value).append(templ.substr(at + 2));
    return text;
}

// A Notice* or a const Notice*, as the state is.
template <class State>
auto* find_notice(State& state, NoticeSubject subject) {
    // Matches by subject, not by kind, so a ConnectionLost notice is found when searching for
    // Connection; the first match is returned.
    const auto found = std::ranges::find_if(
        state.notices, [&](const Notice& notice) { return notice_subject(notice.kind) == subject; });
    return found == state.notices.end() ? nullptr : &*found;
}

}  // namespace

NoticeSubject notice_subject(Notice::Kind kind) noexcept {
    // ConnectionFailed and ConnectionLost share a subject, so a loss replaces an earlier failure
    // and the other way round.
    switch (kind) {
        case Notice::Kind::ConnectionFailed:
        case Notice::Kind::ConnectionLost: return NoticeSubject::Connection;
        case Notice::Kind::ConfigNotLoaded:
        case Notice::Kind::ConfigNotSaved: return NoticeSubject::ConfigFile;
        case Notice::Kind::SettingsNotSaved:
        case Notice::Kind::SettingsNotLoaded: return NoticeSubject::SettingsFile;
        case Notice::Kind::ServerSaid: return NoticeSubject::Server;
    }
    return NoticeSubject::Connection;
}

void raise_notice(AppState& state, Notice::Kind kind, std::string detail) {
    // Clearing before pushing leaves one notice per subject when raised here, and puts the new one
    // last, which newest_notice relies on.
    clear_notices(state, notice_subject(kind));
    // retry_in starts empty; a later Reconnecting event fills it in.
    state.notices.push_back(Notice{kind, std::move(detail), unix_timestamp_now(), std::nullopt});
}

void clear_notices(AppState& state, NoticeSubject subject) {
    // Removes every notice of the subject, whatever its kind.
    std::erase_if(state.notices, [&](const Notice& notice) { return notice_subject(notice.kind) == subject; });
}

void note_connection_event(AppState& state, const client::ClientEvent& event) {
    std::visit(Overloaded{
                   [&](const client::event::ConnectionFailed& e) {
                       raise_notice(state, Notice::Kind::ConnectionFailed, e.message);
                   },
                   [&](const client::event::Disconnected& e) {
                       raise_notice(state, Notice::Kind::ConnectionLost, e.reason.value_or(""));
                       // raise_notice has just appended, so back() is this ConnectionLost notice.
                       // A missing reason becomes an empty detail; the ending set here makes
                       // notice_text show the ending's words instead of the detail.
                       state.notices.back().ending = e.ending;
                   },
                   [&](const client::event::Reconnecting& e) {
                       // Only an existing connection notice gets the delay; with none raised, the
                       // wait is not shown.
                       if (Notice* notice = find_notice(state, NoticeSubject::Connection)) {
                           notice->retry_in = e.delay_secs;
                       }
                   },
                   [](const auto&) {},
               },
               event);
}

void note_config_not_saved(AppState& state, const config::ConfigError& error) {
    // Formatted once, so the technical log and the notice show the same text.
    std::string detail = config::format_config_error(error);
    push_log_line(state, "no se pudo guardar configuración: " + detail);
    raise_notice(state, Notice::Kind::ConfigNotSaved, std::move(detail));
}

void note_file_saved(AppState& state, const FileSaved& saved) {
    // Any file other than Settings counts against the configuration saves.
    FileSaves& saves = saved.file == SavedFile::Settings ? state.settings_saves : state.config_saves;
    // max keeps the highest serial answered, so a late answer to an older save cannot move it
    // back.
    saves.answered = std::max(saves.answered, saved.serial);
    if (saved.file == SavedFile::Config && state.config) {
        // The configuration state learns every outcome with its serial: a structured config_error
        // is preferred, and a bare error text is wrapped as an Io error.
        std::optional<config::ConfigError> failure = saved.config_error;
        if (!failure && saved.error) failure = config::ConfigError{config::Io{*saved.error}};
        if (failure) {
            state.config->note_saved(saved.serial, fail(*failure));
        } else {
            state.config->note_saved(saved.serial, saved.written);
        }
    }
    if (!saved.error) {
        // Without an error text the save counts as a success and the file's earlier failure notice
        // goes away.
        clear_notices(state, saved.file == SavedFile::Settings ? NoticeSubject::SettingsFile : NoticeSubject::ConfigFile);
        return;
    }
    if (saved.file == SavedFile::Config) {
        // Configuration failures go through note_config_not_saved, so they are logged and raised
        // like the other configuration save failures.
        note_config_not_saved(state, saved.config_error.value_or(config::ConfigError{config::Io{*saved.error}}));
        return;
    }
    // The log line names the settings file path; the notice holds only the bare error text.
    push_log_line(state, format_ui_settings_write_error({state.settings_file.string(), *saved.error}));
    raise_notice(state, Notice::Kind::SettingsNotSaved, *saved.error);
}

const Notice* newest_notice(const AppState& state) {
    // back() is the newest because raise_notice always appends.
    return state.notices.empty() ? nullptr : &state.notices.back();
}

const Notice* connection_notice(const AppState& state) {
    return find_notice(state, NoticeSubject::Connection);
}

std::string notice_text(Language language, const Notice& notice) {
    // Our words around the server's, which are isolated inside them.
    if (notice.ending) {
        // With an ending, the ending's translated words fill the slot and the detail is not used.
        return fill_slot(translate(language, template_of(notice.kind)), link_ending_text(language, *notice.ending));
    }
    // The detail may be the server's words: isolated, they cannot reorder ours.
    const std::string_view detail = trim(notice.detail);
    // Already in words, the server's isolated inside them.
    if (notice.kind == Notice::Kind::ServerSaid) return std::string(detail);
    // An empty detail leaves the slot empty; the outer trim then removes the whitespace this
    // leaves at either end of the filled template.
    const std::string isolated = detail.empty() ? std::string() : isolate_bidi(detail);
    return std::string(trim(fill_slot(translate(language, template_of(notice.kind)), isolated)));
}

std::string answer_line_text(Language language, const client::MessageEntry& line) {
    using client::LineEvent;
    const auto words = [&](TextKey key) { return translate(language, key); };
    // Lines that are not events, such as server notices, read "-sender- text" with sender and text
    // each isolated.
    if (line.kind != client::LineKind::Event) {
        return concat_isolating({"-", from_outside(line.sender), "- ", from_outside(line.text)});
    }
    switch (line.event) {
        case LineEvent::JoinRefused:
            return fill_slots(words(TextKey::CannotJoin), {{"channel", line.target}, {"reason", line.text}});
        case LineEvent::Away:
            return fill_slots(words(TextKey::IsAway), {{"nick", line.sender}, {"reason", line.text}});
        case LineEvent::Invite:
            return fill_slots(words(TextKey::InvitesYou), {{"nick", line.sender}, {"channel", line.target}});
        case LineEvent::ServerReply:
            // Without a target only the message is isolated; with one the line reads "target:
            // message", as in "ghost: No such nick".
            if (line.target.empty()) return isolate_bidi(line.text);
            return concat_isolating({from_outside(line.target), ": ", from_outside(line.text)});
        default:
            // Other events show their text as it is.
            return line.text;
    }
}

void tell_where_user_looks(AppState& state, const std::optional<std::string>& about, client::MessageEntry line) {
    std::optional<BufferKey> where;
    if (about && !about->empty()) {
        // A channel-like name gives a channel key, anything else a private chat key; find yields
        // nothing when the snapshot holds no such buffer.
        const BufferKey named = client::is_channel_name(*about) ? BufferKey::channel(*about)
                                                                 : BufferKey::private_chat(*about);
        where = state.buffers.find(state.snapshot, named);
    }
    // A refused join may have taken the shown buffer away.
    if (!where) choose_fallback_buffer(state);
    // Read after choose_fallback_buffer, so a refused join that removed the shown buffer falls to
    // whatever buffer was chosen in its place.
    if (!where && state.active_buffer) where = state.buffers.find(state.snapshot, *state.active_buffer);
    if (!where) {
        // No buffer at all: the line's words become a ServerSaid notice, replacing any earlier
        // one.
        raise_notice(state, Notice::Kind::ServerSaid, answer_line_text(state.ui.language, line));
        return;
    }
    // Counted like the lines the snapshot brings, unless the user is looking at it.
    const bool looked_at = state.active_buffer && state.buffers.find(state.snapshot, *state.active_buffer) == where;
    if (!looked_at) state.buffers.count_lines(*where, Activity{1, 0});
    // The line is moved only after counting, since counting needs just the key.
    state.buffers.tell(state.snapshot, *where, std::move(line));
}

void tell_server_answer(AppState& state, const client::ClientEvent& event) {
    using namespace client::event;
    using client::LineEvent;
    std::visit(Overloaded{
                   [&](const ServerError& e) {
                       // Skipped when told_in is set, so the answer is not told a second time.
                       if (e.told_in) return;
                       tell_where_user_looks(state, e.target,
                                             answer_line(LineEvent::ServerReply, {}, e.message, e.target.value_or("")));
                   },
                   [&](const UnknownCommand& e) {
                       // An unknown command names no buffer; the command becomes the target, so
                       // the line reads "command: message".
                       tell_where_user_looks(state, std::nullopt,
                                             answer_line(LineEvent::ServerReply, {}, e.message, e.command));
                   },
                   [&](const UserAway& e) {
                       if (e.told_in) return;
                       tell_where_user_looks(state, e.nick, answer_line(LineEvent::Away, e.nick, e.message, {}));
                   },
                   [&](const JoinFailed& e) {
                       // The join is over, whatever the state had of the channel.
                       state.buffers.join_refused(e.channel);
                       // join_refused has already ended the join, so it holds even when
                       // told_in_channel skips the line.
                       if (e.told_in_channel) return;
                       tell_where_user_looks(state, std::nullopt,
                                             answer_line(LineEvent::JoinRefused, {}, e.message, e.channel));
                   },
                   [&](const Invited& e) {
                       // An invitation carries no text: the inviter is the actor and the channel
                       // the target.
                       tell_where_user_looks(state, std::nullopt, answer_line(LineEvent::Invite, e.by, {}, e.channel));
                   },
                   [&](const ServerNotice& e) {
                       // Built as a non-event line, so answer_line_text renders it as "-source-
                       // text".
                       tell_where_user_looks(state, std::nullopt,
                                             client::new_message_entry(e.source, e.text, true, false,
                                                                       client::LineKind::Other, unix_timestamp_now()));
                   },
                   [](const auto&) {},
               },
               event);
}

std::string next_attempt_text(Language language, std::uint64_t seconds) {
    // The seconds fill the template as plain decimal digits.
    return fill_slot(translate(language, TextKey::NoticeNextAttempt), std::to_string(seconds));
}

}  // namespace velorin::gui
