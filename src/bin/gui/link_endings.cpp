/*
 * Turns a link the server ended into user-facing text. link_ending_of maps the five history events
 * that report an ending to a LinkEnding, carrying the line's text and sender. link_ending_text
 * translates the message for the cause and fills its "text" and "by" slots from those. For three
 * causes it then appends, after a dash, a translated line telling the user what to do next.
 */
#include "bin/gui/link_endings.hpp"

#include "util/bidi.hpp"

#include <string_view>

namespace velorin::gui {

namespace {

using Cause = client::LinkEnding::Cause;

TextKey reason_key(Cause cause) {
    switch (cause) {
        case Cause::ServerError: return TextKey::LinkClosedByServer;
        case Cause::Killed: return TextKey::LinkKilled;
        case Cause::PasswordRefused: return TextKey::LinkPasswordRefused;
        case Cause::Banned: return TextKey::LinkBanned;
        case Cause::NicknamesRefused: return TextKey::LinkNicknamesRefused;
    }
    // Reached only for a value outside the listed enumerators; it falls back to the generic
    // server-closed message.
    return TextKey::LinkClosedByServer;
}

std::optional<TextKey> next_step_key(Cause cause) {
    switch (cause) {
        case Cause::PasswordRefused: return TextKey::NoRetryPassword;
        case Cause::Banned: return TextKey::NoRetryBanned;
        case Cause::NicknamesRefused: return TextKey::NoRetryNicknames;
        case Cause::ServerError:
        // Without a hint, the text is only the reason.
        case Cause::Killed: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string link_ending_text(Language language, const client::LinkEnding& ending) {
    // The server's words fill the "text" slot and the sender fills the "by" slot, inside the
    // translated template for the cause.
    std::string text =
        fill_slots(translate(language, reason_key(ending.cause)), {{"text", ending.text}, {"by", ending.by}});
    if (auto next = next_step_key(ending.cause)) {
        text.append(" — ").append(translate(language, *next));
    }
    return text;
}

std::optional<client::LinkEnding> link_ending_of(const client::MessageEntry& line) {
    using client::LineEvent;
    // The line's text becomes the ending's text and its sender becomes `by`; these are the same
    // fields link_ending_text reads back.
    const auto ending = [&](Cause cause) { return client::LinkEnding{cause, line.text, line.sender}; };
    switch (line.event) {
        case LineEvent::LinkClosedByServer: return ending(Cause::ServerError);
        case LineEvent::Killed: return ending(Cause::Killed);
        case LineEvent::PasswordRefused: return ending(Cause::PasswordRefused);
        case LineEvent::BannedFromServer: return ending(Cause::Banned);
        case LineEvent::NicknamesRefused: return ending(Cause::NicknamesRefused);
        // All the remaining events are listed one by one with no default label, so each event is
        // named somewhere in the switch.
        case LineEvent::None:
        case LineEvent::Join:
        case LineEvent::Part:
        case LineEvent::Quit:
        case LineEvent::NickChange:
        case LineEvent::Kick:
        case LineEvent::OwnKick:
        case LineEvent::Topic:
        case LineEvent::Mode:
        case LineEvent::ConnectionLost:
        case LineEvent::ConnectionBack:
        case LineEvent::ServerReply:
        case LineEvent::Away:
        case LineEvent::JoinRefused:
        case LineEvent::Invite:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velorin::gui
