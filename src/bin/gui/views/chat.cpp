/*
 * Builds the chat area for the active buffer: a header with title, kind tag and topic above a
 * bottom-anchored scroll of rows. Lines come from the session snapshot's history for that buffer,
 * merged with lines the window itself told there, and for_each_active_line walks them in place.
 * Each line becomes a three-column ChatRow of timestamp, nick and body, coloured by kind and
 * event, and highlighted when MentionProbe finds the user's nick. With no buffer the area shows
 * the welcome card with quick actions and notices; an empty buffer shows its title and topic
 * instead. The exported helpers also turn event lines and timestamps into display text.
 */
#include "bin/gui/views/chat.hpp"

#include "bin/gui/activity.hpp"
#include "bin/gui/link_endings.hpp"
#include "bin/gui/notices.hpp"
#include "bin/gui/views/formatting.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "util/bidi.hpp"
#include "util/text.hpp"

#include <array>
#include <initializer_list>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

namespace velorin::gui {

namespace {

using client::LineKind;
using client::MessageEntry;
using El = ui::Element<UiMessage>;

std::string tr(const AppState& state, TextKey key) { return std::string(translate(state.ui.language, key)); }

float ui_size(const AppState& state) { return static_cast<float>(state.ui.ui_font_size); }
float chat_size(const AppState& state) { return static_cast<float>(state.ui.chat_font_size); }
// Any density other than Normal counts as compact here: tighter line spacing and padding.
bool normal_density(const AppState& state) { return state.ui.density == UiDensity::Normal; }

// At most `count` characters; a cut never falls inside a multi-byte character.
std::string_view first_chars_of_valid(std::string_view text, std::size_t count) {
    // Counts lead bytes only: a byte of the form 10xxxxxx continues the current character and is
    // skipped, so the cut lands on the next lead byte once `count` have been seen. For "é1" (bytes
    // C3 A9 31) with count 1, index 2 is the second lead byte and the result is the two bytes of
    // "é". Count 0 gives an empty view for any non-empty text.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

// Timestamps come from the server as they are: invalid bytes count as one
// replacement character each, so a run of stray bytes is cut like any text.
std::string first_chars(std::string_view text, std::size_t count) {
    // Valid text is cut in place; otherwise a repaired copy is made first and the cut is taken
    // from that copy.
    if (is_valid_utf8(text)) return std::string(first_chars_of_valid(text, count));
    const std::string valid = to_valid_utf8(text);
    return std::string(first_chars_of_valid(valid, count));
}

std::optional<std::uint64_t> parse_unix_seconds(std::string_view text) {
    // One leading '+' is allowed; an empty text or a lone '+' is not a number.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Rejects before multiplying. With max = 18446744073709551615, max / 10 is
        // 1844674407370955161 and max % 10 is 5, so that value may take a last digit up to 5, and
        // any larger value fails. Any non-digit also gives nullopt, so a text that only starts
        // with digits is not read as seconds.
        if (value > max / 10 || (value == max / 10 && digit > max % 10)) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool is_channel_buffer(const AppState& state) {
    return state.active_buffer && state.active_buffer->kind == BufferKind::Channel;
}

const client::ChannelState* snapshot_channel(const AppState& state, std::string_view name) {
    return client::find_channel(state.snapshot, name);
}

const client::MessageHistory* snapshot_history(const AppState& state) {
    // No buffer gives no history; a channel or private conversation missing from the snapshot does
    // too, and callers treat null as zero lines.
    if (!state.active_buffer) return nullptr;
    const BufferKey& key = *state.active_buffer;
    if (key.kind == BufferKind::Channel) {
        const client::ChannelState* channel = snapshot_channel(state, key.name);
        return channel ? &channel->messages : nullptr;
    }
    const client::PrivateConversation* chat = client::find_private(state.snapshot, key.name);
    return chat ? &chat->messages : nullptr;
}

// Runs `each` over the active buffer's lines in display order without
// copying them: the snapshot's, with the lines the window told there each
// after the line it followed when it came.
template <class Each>
void for_each_active_line(const AppState& state, Each&& each) {
    const client::MessageHistory* history = snapshot_history(state);
    // A function-local empty vector lets `told` stay a reference when there is no active buffer.
    static const std::vector<ToldLine> none;
    const std::vector<ToldLine>& told = state.active_buffer ? state.buffers.told_lines(*state.active_buffer) : none;
    auto next_told = told.begin();
    if (history) {
        std::uint64_t total = 0;
        // A non-null history means snapshot_history's lookup of this same entry succeeded, so
        // these finds are not checked again.
        if (state.active_buffer->kind == BufferKind::Channel) {
            total = snapshot_channel(state, state.active_buffer->name)->total_lines;
        } else {
            total = client::find_private(state.snapshot, state.active_buffer->name)->total_lines;
        }
        // The running number of the history's first line.
        std::uint64_t number = total >= history->size() ? total - history->size() : 0;
        for (const MessageEntry& line : *history) {
            for (; next_told != told.end() && next_told->after <= number; ++next_told) each(next_told->line);
            each(line);
            ++number;
        }
    }
    // Told lines past the end of the history follow in stored order, and so do all of them when
    // there is no history.
    for (; next_told != told.end(); ++next_told) each(next_told->line);
}

std::size_t active_line_count(const AppState& state) {
    const client::MessageHistory* history = snapshot_history(state);
    // Counts every line before the show settings filter any out; the area uses it to reserve room
    // and to choose the empty card.
    const std::size_t told = state.active_buffer ? state.buffers.told_lines(*state.active_buffer).size() : 0;
    return (history ? history->size() : 0) + told;
}

// ": reason", or nothing for a blank reason.
std::string reason_suffix(std::string_view reason) {
    // A non-blank reason is joined through concat_isolating with from_outside, the same treatment
    // the event texts give names.
    if (is_blank(reason)) return {};
    return concat_isolating({": ", from_outside(reason)});
}

struct ChatRow {
    ui::Row<UiMessage> row;
    // Set when the probe matched; callers then wrap the row in the highlight container.
    bool mention = false;
};

// A line can name the own nick only where the nick's first character stands
// (either case of a letter): most lines are passed over with a byte search
// before the full word-edged comparison runs on them. Made once per view.
class MentionProbe {
public:
    explicit MentionProbe(const AppState& state) {
        // The server's nick is used when known, else the typed nickname; either is trimmed.
        const std::string_view nick =
            trim(state.snapshot.nick ? std::string_view(*state.snapshot.nick) : trim(state.nickname_input));
        // With no nick the probe stays unusable, and mentions() is false for every line.
        if (nick.empty()) return;
        const char first = nick.front();
        // Both cases of the first byte are probed. For a nick "Ana" that is 'a' and 'A', so "hello
        // bob" is passed over without calling mentions_me.
        lower_ = ascii_lower(first);
        upper_ = ascii_upper(first);
        usable_ = true;
    }

    [[nodiscard]] bool mentions(const AppState& state, const MessageEntry& entry) const {
        // Only other people's ordinary lines can mention the user; own lines and event lines never
        // highlight.
        if (!usable_ || entry.kind != LineKind::Other) return false;
        const std::string_view text = entry.text;
        if (text.find(lower_) == std::string_view::npos && text.find(upper_) == std::string_view::npos) return false;
        return mentions_me(state, entry);
    }

private:
    // False until the constructor finds a nick; lower_ and upper_ then hold its first byte in each
    // case.
    bool usable_ = false;
    char lower_ = 0;
    char upper_ = 0;
};

// The area builds one of these per line on every rebuild, so it copies each
// text once and makes no element it does not keep.
ChatRow chat_row(const AppState& state, const MentionProbe& probe, const MessageEntry& entry) {
    const ThemeColors& c = colors(state.theme_mode);
    // The mention test runs first because it decides both colours below.
    const bool mention = probe.mentions(state, entry);
    const float size = chat_size(state);

    const bool event = entry.kind == LineKind::Event;
    // For the nick colour, a mention beats an own line, which beats an event line; any other line
    // keeps the text colour.
    ui::Color nick_color = c.text;
    if (mention) {
        nick_color = c.warning;
    } else if (entry.kind == LineKind::Own) {
        nick_color = c.primary;
    } else if (event) {
        nick_color = c.faint;
    }
    ui::Color body_color = c.text;
    // Warning marks mentions, notices, being kicked, a lost link, server replies, refused joins
    // and any line link_ending_of recognises. Actions and the remaining events take the success
    // colour, and everything else the text colour.
    if (mention || entry.notice || entry.event == client::LineEvent::OwnKick ||
        entry.event == client::LineEvent::ConnectionLost || entry.event == client::LineEvent::ServerReply ||
        entry.event == client::LineEvent::JoinRefused || link_ending_of(entry)) {
        body_color = c.warning;
    } else if (entry.action || event) {
        body_color = c.success;
    }

    // The nick column shows the translated Me for own lines and System for events, so an event's
    // sender appears only inside the event text.
    std::string nick = entry.kind == LineKind::Own ? tr(state, TextKey::Me)
                       : event                     ? tr(state, TextKey::System)
                                                   : entry.sender;
    // The stored line keeps its formatting codes; only what is shown drops them.
    std::string text = strip_formatting(event && state.active_buffer
                                            ? event_line_text(state.ui.language, *state.active_buffer, entry)
                                            : entry.text);
    // A line that is only the sender's text needs no isolate; where our marks
    // stand around the nick, neither the nick nor the text may move them.
    std::string body;
    // Event text and plain messages pass through as they are. Actions read "* nick text" with the
    // nick chosen above, so the user's own action shows the translated Me; notices read "-sender-
    // text".
    if (event) {
        body = std::move(text);
    } else if (entry.action) {
        body = concat_isolating({"* ", from_outside(nick), " ", from_outside(text)});
    } else if (entry.notice) {
        body = concat_isolating({"-", from_outside(entry.sender), "- ", from_outside(text)});
    } else {
        body = std::move(text);
    }

    ChatRow out{ui::Row<UiMessage>{}, mention};
    // Always three children: the timestamp or a zero-width space, then the nick, then the body.
    out.row.reserve(3);
    if (state.ui.show_timestamps) {
        out.row.push(ui::text(chat_timestamp_text(entry.timestamp))
                         .font(ui::Font::Monospace)
                         .size(11)
                         .color(c.faint)
                         .width(58)
                         .wrapping(ui::Wrapping::None));
    } else {
        out.row.push(ui::space().width(0));
    }
    // Nicks and bodies are other people's text: a word longer than its column
    // breaks inside rather than running under the next column.
    out.row.push(ui::text(std::move(nick))
                     .font(ui::Font::Monospace)
                     .size(size)
                     .color(nick_color)
                     .width(110)
                     .wrapping(ui::Wrapping::WordOrGlyph));
    // The body takes what remains after the 58-wide timestamp, the 110-wide nick column and two
    // spacings of 7, so 182 less than the row; with timestamps off it is 124 less.
    out.row.push(ui::text(std::move(body))
                     .font(ui::Font::Monospace)
                     .size(size)
                     .color(body_color)
                     .width(ui::Fill)
                     .wrapping(ui::Wrapping::WordOrGlyph));
    out.row.spacing(7).align_y(ui::Alignment::Center).width(ui::Fill);
    return out;
}

ui::Container<UiMessage> highlighted(const AppState& state, ui::Row<UiMessage> row) {
    // Wraps a mention row in a 1 by 4 padding and the Highlight panel.
    return ui::container(std::move(row))
        .padding(ui::Padding(1, 4))
        .width(ui::Fill)
        .style(container_style(state.theme_mode, PanelKind::Highlight));
}

// Why the last attempt or save failed, until the success that undoes it, and
// when the worker tries again.
void push_notices(const AppState& state, ui::Column<UiMessage>& card) {
    const ThemeColors& c = colors(state.theme_mode);
    // Every stored notice is shown in stored order, each with its time in the 58-wide column like
    // a chat line.
    for (const Notice& notice : state.notices) {
        card.push(ui::row<UiMessage>(ui::text(chat_timestamp_text(notice.when))
                                         .font(ui::Font::Monospace)
                                         .size(11)
                                         .color(c.faint)
                                         .width(58)
                                         .wrapping(ui::Wrapping::None),
                                     // Monospace: a TOML error points at its column with a caret.
                                     ui::text(notice_text(state.ui.language, notice))
                                         .font(ui::Font::Monospace)
                                         .size(ui_size(state))
                                         .color(c.warning)
                                         .width(ui::Fill)
                                         .wrapping(ui::Wrapping::WordOrGlyph))
                      .spacing(7)
                      .align_y(ui::Alignment::Start)
                      .width(ui::Fill));
    }
    const Notice* connection = connection_notice(state);
    // The retry line appears only while reconnecting, and only if the connection notice carries a
    // retry delay.
    if (state.link_state == LinkState::Reconnecting && connection && connection->retry_in) {
        card.push(ui::text(next_attempt_text(state.ui.language, *connection->retry_in))
                      .size(ui_size(state))
                      .color(c.muted));
    }
}

// The card's heading says what the connection is doing.
TextKey welcome_title(LinkState link) {
    switch (link) {
        case LinkState::Disconnected: return TextKey::ReadyToConnect;
        case LinkState::Connecting: return TextKey::WelcomeConnecting;
        case LinkState::Reconnecting: return TextKey::WelcomeReconnecting;
        case LinkState::Connected: return TextKey::WelcomeConnected;
        case LinkState::Disconnecting: return TextKey::WelcomeDisconnecting;
    }
    // Reached only for a value outside the listed states.
    return TextKey::ReadyToConnect;
}

El welcome_card(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const bool has_session = state.worker_running;
    // Same test as the top bar's enabled Connect button: no running worker, a selected network and
    // a nickname that is not blank.
    const bool can_connect = !has_session && state.selected_network.has_value() && !is_blank(state.nickname_input);
    const float size = ui_size(state);

    // Server is always enabled; Join and List need a running worker.
    auto actions = ui::row<UiMessage>(
                       view_quick_action(size, state.theme_mode, tr(state, TextKey::Connect), UiMessage::Connect{},
                                         can_connect),
                       view_quick_action(size, state.theme_mode, tr(state, TextKey::Server),
                                         UiMessage::OpenServerEditor{}, true),
                       view_quick_action(size, state.theme_mode, tr(state, TextKey::Join), UiMessage::JoinFromInput{},
                                         has_session),
                       view_quick_action(size, state.theme_mode, tr(state, TextKey::List), UiMessage::ListChannels{},
                                         has_session))
                       .spacing(6);
    // A fifth action that toggles the channel list appears only while the list is open.
    if (state.channel_list_open) {
        actions.push(view_quick_action(size, state.theme_mode, tr(state, TextKey::Channels),
                                       UiMessage::ToggleChannelList{}, true));
    }

    auto card = ui::column<UiMessage>(
                    ui::space().height(18),
                    ui::text(tr(state, welcome_title(state.link_state))).font(ui::Font::Monospace).size(18).color(c.text))
                    .spacing(10);
    // Notices sit between the heading and the hint, so a failure's reason reads right under the
    // connection state.
    push_notices(state, card);
    card.push(ui::text(tr(state, TextKey::WelcomeHint)).size(size).color(c.muted)).push(std::move(actions));
    return ui::container(std::move(card)).padding(18).style(container_style(state.theme_mode, PanelKind::Surface));
}

El empty_buffer_card(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    std::string topic = channel_topic_label(state);
    // A private buffer has no topic label and shows the empty-buffer text. A channel shows the
    // joining text, its topic or the no-topic text; a topic that strips to nothing also falls back
    // to the empty-buffer text.
    std::string note = topic.empty() ? tr(state, TextKey::EmptyBuffer) : std::move(topic);
    auto card = ui::column<UiMessage>(ui::space().height(10),
                                      ui::text(buffer_title(state))
                                          .font(ui::Font::Monospace)
                                          .size(16)
                                          .color(c.text)
                                          .wrapping(ui::Wrapping::WordOrGlyph),
                                      ui::text(std::move(note))
                                          .size(ui_size(state))
                                          .color(c.muted)
                                          .wrapping(ui::Wrapping::WordOrGlyph))
                    .spacing(8);
    // A channel joined on connecting waits here while nothing is connected: it says why too.
    if (state.link_state != LinkState::Connected) push_notices(state, card);
    return ui::container(std::move(card)).padding(14).style(container_style(state.theme_mode, PanelKind::Surface));
}

std::string kind_tag(const AppState& state) {
    // No buffer shows Home; a channel whose standing is unknown is labelled as joined.
    if (!state.active_buffer) return tr(state, TextKey::Home);
    if (state.active_buffer->kind == BufferKind::Private) return tr(state, TextKey::PrivateKind);
    switch (state.buffers.standing(state.snapshot, state.active_buffer->name).value_or(ChannelStanding::Joined)) {
        case ChannelStanding::Joining: return tr(state, TextKey::Joining);
        // Rejoining reuses the Reconnecting wording.
        case ChannelStanding::Rejoining: return tr(state, TextKey::Reconnecting);
        case ChannelStanding::NotJoined: return tr(state, TextKey::NotJoined);
        case ChannelStanding::Joined: break;
    }
    return tr(state, TextKey::ChannelKind);
}

}  // namespace

std::string chat_timestamp_text(std::string_view timestamp) {
    // An ISO-like stamp keeps the part after the first 'T', up to any later 'T', cut to 8
    // characters. So "…T12:34:56.789Z" gives "12:34:56".
    if (std::size_t t = timestamp.find('T'); t != std::string_view::npos) {
        std::string_view rest = timestamp.substr(t + 1);
        rest = rest.substr(0, rest.find('T'));
        return first_chars(rest, 8);
    }
    // Otherwise plain Unix seconds become the UTC time of day: 90061 leaves 3661 after % 86400,
    // which gives 01:01:01. Each part is below 100, so two digits hold it.
    if (std::optional<std::uint64_t> seconds = parse_unix_seconds(timestamp)) {
        const std::uint64_t of_day = *seconds % 86400;
        const std::uint64_t parts[3] = {of_day / 3600, of_day / 60 % 60, of_day % 60};
        std::string out = "00:00:00";
        for (std::size_t i = 0; i < 3; ++i) {
            out[i * 3] = static_cast<char>('0' + parts[i] / 10);
            out[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        }
        return out;
    }
    // Anything else shows as its first 8 characters.
    return first_chars(timestamp, 8);
}

bool is_presence_line(const MessageEntry& entry) {
    using client::LineEvent;
    // Only event lines qualify: joins, parts, quits, nick changes and kicks are the lines the
    // show_joins_parts setting hides.
    if (entry.kind != LineKind::Event) return false;
    // Every event is listed and there is no default, so compilers that warn on unhandled
    // enumerators point here when an event is added.
    switch (entry.event) {
        case LineEvent::Join:
        case LineEvent::Part:
        case LineEvent::Quit:
        case LineEvent::NickChange:
        case LineEvent::Kick:
            return true;
        case LineEvent::None:
        case LineEvent::OwnKick:
        case LineEvent::Topic:
        case LineEvent::Mode:
        case LineEvent::ConnectionLost:
        case LineEvent::ConnectionBack:
        case LineEvent::ServerReply:
        case LineEvent::Away:
        case LineEvent::JoinRefused:
        case LineEvent::Invite:
        case LineEvent::LinkClosedByServer:
        case LineEvent::Killed:
        case LineEvent::PasswordRefused:
        case LineEvent::BannedFromServer:
        case LineEvent::NicknamesRefused:
            return false;
    }
    return false;
}

std::string event_line_text(Language language, const BufferKey& buffer, const MessageEntry& line) {
    using client::LineEvent;
    // Translated phrases are either joined around isolated sender and buffer names, or filled into
    // slots of a translated template.
    const auto words = [&](TextKey key) { return translate(language, key); };
    const std::string_view where = buffer.name;
    const std::string_view actor = line.sender;
    switch (line.event) {
        case LineEvent::Join:
            return concat_isolating({from_outside(actor), " ", words(TextKey::HasJoined), " ", from_outside(where)});
        case LineEvent::Part:
            return concat_isolating({from_outside(actor), " ", words(TextKey::HasLeft), " ", from_outside(where),
                                     reason_suffix(line.text)});
        case LineEvent::Quit:
            // In a private buffer the quit names no channel, so the template with only a nick slot
            // is used.
            if (buffer.kind == BufferKind::Private) {
                return fill_slots(words(TextKey::HasQuit), {{"nick", actor}}) + reason_suffix(line.text);
            }
            return concat_isolating({from_outside(actor), " ", words(TextKey::HasDisconnectedFrom), " ",
                                     from_outside(where), reason_suffix(line.text)});
        case LineEvent::NickChange:
            return concat_isolating({from_outside(actor), " ", words(TextKey::IsNow), " ", from_outside(line.target)});
        case LineEvent::Kick:
            return fill_slots(words(TextKey::WasKicked), {{"nick", line.target}, {"channel", where}, {"by", actor}}) +
                   reason_suffix(line.text);
        case LineEvent::OwnKick: {
            std::string text = fill_slots(words(TextKey::KickedYou), {{"channel", where}, {"by", actor}});
            // A non-blank kick reason is appended in parentheses and isolated, not through
            // reason_suffix.
            if (!is_blank(line.text)) {
                text.append(" (");
                append_isolated(text, line.text);
                text.append(")");
            }
            return text;
        }
        case LineEvent::Topic:
            // An empty topic text means the topic was cleared.
            if (line.text.empty()) return fill_slots(words(TextKey::TopicCleared), {{"nick", actor}});
            return fill_slots(words(TextKey::TopicChanged), {{"nick", actor}, {"topic", line.text}});
        case LineEvent::Mode:
            return fill_slots(words(TextKey::SetsMode), {{"nick", actor}, {"modes", line.text}});
        case LineEvent::ConnectionLost:
            return fill_slots(words(TextKey::ConnectionLost), {{"reason", line.text}});
        case LineEvent::ConnectionBack:
            return std::string(words(TextKey::ConnectionBack));
        case LineEvent::ServerReply:
        case LineEvent::Away:
        case LineEvent::JoinRefused:
        case LineEvent::Invite:
            return answer_line_text(language, line);
        case LineEvent::LinkClosedByServer:
        case LineEvent::Killed:
        case LineEvent::PasswordRefused:
        case LineEvent::BannedFromServer:
        case LineEvent::NicknamesRefused:
            // These five dereference link_ending_of, relying on it giving an ending for each of
            // them; the reason shown is that ending's translated text.
            return fill_slots(words(TextKey::ConnectionLost),
                              {{"reason", link_ending_text(language, *link_ending_of(line))}});
        case LineEvent::None:
            break;
    }
    // LineEvent::None and any unlisted value show the stored text unchanged.
    return line.text;
}

std::vector<MessageEntry> active_buffer_lines(const AppState& state) {
    // Copies every line in the same merged order the area shows, with no show-setting filter.
    std::vector<MessageEntry> out;
    for_each_active_line(state, [&](const MessageEntry& line) { out.push_back(line); });
    return out;
}

std::string buffer_title(const AppState& state) {
    if (!state.active_buffer) return tr(state, TextKey::NoConversation);
    // A channel title is its name, isolated; a private one is the translated Private label
    // followed by the nick.
    if (state.active_buffer->kind == BufferKind::Channel) return isolate_bidi(state.active_buffer->name);
    return concat_isolating(
        {translate(state.ui.language, TextKey::Private), ": ", from_outside(state.active_buffer->name)});
}

std::string channel_topic_label(const AppState& state) {
    if (!is_channel_buffer(state)) return {};
    const std::string& name = state.active_buffer->name;
    // While joining, the joining text replaces any topic; a topic is shown without its formatting
    // codes.
    if (state.buffers.standing(state.snapshot, name) == ChannelStanding::Joining) return tr(state, TextKey::Joining);
    const client::ChannelState* channel = snapshot_channel(state, name);
    if (channel && channel->topic) return strip_formatting(*channel->topic);
    return tr(state, TextKey::NoTopic);
}

El view_quick_action(float ui_font_size, ThemeMode mode, std::string label, UiMessage message, bool enabled) {
    const ThemeColors& c = colors(mode);
    // In a narrow window the last actions of the row break their label rather than lose it.
    return ui::button(ui::text(std::move(label))
                          .size(ui_font_size)
                          .color(enabled ? c.text : c.faint)
                          .wrapping(ui::Wrapping::WordOrGlyph))
        .style(button_style(mode, ButtonKind::Secondary))
        .on_press_if(enabled, std::move(message));
}

El view_chat_line(const AppState& state, MessageEntry entry) {
    // Builds a probe for this one line, whereas the area builds one per view and shares it across
    // rows.
    ChatRow line = chat_row(state, MentionProbe(state), entry);
    if (line.mention) return highlighted(state, std::move(line.row));
    return std::move(line.row);
}

El view_chat_area(const AppState& state) {
    const ThemeColors& c = colors(state.theme_mode);
    const bool normal = normal_density(state);

    const std::size_t line_count = active_line_count(state);
    // Line spacing is 5 in normal density and 3 in compact.
    auto lines = ui::column<UiMessage>().spacing(normal ? 5 : 3).width(ui::Fill);
    lines.reserve(line_count);
    const MentionProbe probe(state);
    // Notice lines drop when show_notices is off, and presence lines drop when show_joins_parts is
    // off. Every other line becomes a row, highlighted when it mentions the user.
    for_each_active_line(state, [&](const MessageEntry& line) {
        if (line.notice && !state.ui.show_notices) return;
        if (!state.ui.show_joins_parts && is_presence_line(line)) return;
        ChatRow row = chat_row(state, probe, line);
        if (row.mention) {
            lines.push(highlighted(state, std::move(row.row)));
        } else {
            lines.push(std::move(row.row));
        }
    });

    // With no buffer there are no lines, so the welcome card is the whole content; a buffer with
    // no lines at all gets the empty card.
    if (!state.active_buffer) {
        lines.push(welcome_card(state));
    } else if (line_count == 0) {
        lines.push(empty_buffer_card(state));
    }

    auto header = ui::column<UiMessage>(ui::row<UiMessage>(ui::text(buffer_title(state))
                                                               .font(ui::Font::Monospace)
                                                               .size(17)
                                                               .color(c.text)
                                                               .width(ui::Fill)
                                                               .wrapping(ui::Wrapping::WordOrGlyph),
                                                           ui::text(kind_tag(state)).size(11).color(c.muted))
                                            .width(ui::Fill),
                                        ui::text(channel_topic_label(state))
                                            .size(11)
                                            .color(c.muted)
                                            .wrapping(ui::Wrapping::WordOrGlyph))
                      .spacing(3)
                      .width(ui::Fill);

    // A chat opens at its newest line and follows new ones while the user has not scrolled up;
    // switching buffers opens the other one at its newest line too.
    const std::uint64_t shown = state.active_buffer ? std::hash<BufferKey>{}(*state.active_buffer) : 0;
    // The scroll's content id is the buffer key's hash, or 0 with no buffer, used with
    // anchor_bottom. Padding is 10 in normal density and 7 in compact.
    return ui::container(ui::column<UiMessage>(std::move(header), ui::scrollable(std::move(lines))
                                                                      .width(ui::Fill)
                                                                      .height(ui::Fill)
                                                                      .anchor_bottom()
                                                                      .content_id(shown))
                             .spacing(8)
                             .width(ui::Fill)
                             .height(ui::Fill))
        .width(ui::Fill)
        .height(ui::Fill)
        .padding(normal ? 10 : 7)
        .style(container_style(state.theme_mode, PanelKind::Bar));
}

}  // namespace velorin::gui
