/*
 * Tests the chat pane's view functions: how timestamps are turned into clocks, how event lines are
 * put into words in each interface language, buffer titles and topic labels, finding a buffer's
 * history, single chat rows and the whole chat area with its welcome card, empty-buffer card,
 * filters, density and layout fit. Each test builds an AppState, often from english_state, fills
 * its snapshot through add_channel, line and event_line, then calls a view and walks the returned
 * node tree with the tree_query helpers. Expected strings wrap names, channels and reasons in
 * isolated() because the views isolate them; read_texts strips those isolates so a row can be
 * compared as it reads.
 */
#include "bin/gui/views/chat.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/fake_measurer.hpp"
#include "util/channel.hpp"
#include "views/fit_check.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"
#include "support/isolated.hpp"
#include "support/snapshots.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velorin::gui {
namespace {

using client::LineKind;
using client::MessageEntry;
using namespace velorin::gui::testing;
using velorin::test::isolated;
using velorin::test::without_isolates;
using El = ui::Element<UiMessage>;
using ui::Node;
using ui::NodeKind;

// Defaults give a plain line from someone else with timestamp "0", which the row shows as
// 00:00:00; notice and action flags pick the "-nick-" and "* nick" forms tested below.
MessageEntry line(std::string sender, std::string text, LineKind kind = LineKind::Other, bool notice = false,
                  bool action = false, std::string timestamp = "0") {
    // The timestamp is the sixth parameter but the third field of MessageEntry, so the order of
    // the braces here matters.
    return MessageEntry{std::move(sender), std::move(text), std::move(timestamp), notice, action, kind};
}

// Lines are pushed in the order given, so the first entry is the oldest and the first row drawn;
// the topic stays unset unless passed.
void add_channel(AppState& state, std::string name, std::vector<MessageEntry> lines = {},
                 std::optional<std::string> topic = std::nullopt) {
    // Built by value and moved into the snapshot's channel list, so later edits to a caller's
    // lines never reach the state.
    client::ChannelState channel(std::move(name));
    for (MessageEntry& l : lines) channel.messages.push(std::move(l));
    channel.topic = std::move(topic);
    // Goes through the test helper add_sorted rather than a plain push_back onto the channel list.
    velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
}

// The column of chat rows inside the area's scrollable.
const Node& lines_column(const El& area) {
    // EXPECT rather than ASSERT is used because gtest's ASSERT macros only compile in functions
    // returning void, and this one returns a reference.
    auto scrollables = all_of(area.node(), NodeKind::Scrollable);
    EXPECT_EQ(scrollables.size(), 1u);
    // The column is taken as the scrollable's first child; every chat-area test below reaches the
    // rows or the cards through it.
    const Node& column = scrollables.front()->children.at(0);
    EXPECT_EQ(column.kind(), NodeKind::Column);
    return column;
}

// Each case pins what the row's clock shows for one raw timestamp, whether it is a time tag, a
// count of seconds or text that is neither.
TEST(ChatTimestamp, ShowsTheClockOfTimeTagsAndUnixSeconds) {
    struct Case {
        std::string_view timestamp;
        std::string_view shown;
    };
    // Worked example: 1700000000 s is 19675 whole days plus 80000 s, and 80000 s is 22 h 13 min 20
    // s, so only the time of day is shown. The largest 64-bit unsigned value still counts as
    // seconds and shows 07:00:15; one more no longer does and falls back to the first eight
    // characters, "18446744", as "abcdefghij" gives "abcdefgh". Signed "-5" and a bare "+" stay as
    // written, while "+42" is read as 42 seconds.
    const Case cases[] = {
        {"2024-05-01T09:08:07.123Z", "09:08:07"},
        {"2024T1", "1"},
        {"2024T", ""},
        {"aTbcTd", "bc"},
        {"1700000000", "22:13:20"},
        {"+42", "00:00:42"},
        {"0", "00:00:00"},
        {"18446744073709551615", "07:00:15"},
        {"18446744073709551616", "18446744"},
        {"-5", "-5"},
        {"+", "+"},
        {"abcdefghij", "abcdefgh"},
        {"", ""},
        // Eight characters of two bytes each, then more: never cut inside one.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"x\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5",
         "x\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5"},
        {"xyT\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC"},
        // Stray bytes are one replacement character each.
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // The raw timestamp is the trace, so a failure names the case that broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timestamp));
        EXPECT_EQ(chat_timestamp_text(c.timestamp), c.shown);
    }
}

// The timestamp is fixed to "0"; text carries a reason, topic or mode string, and target carries
// the new nick or the kicked person.
MessageEntry event_line(client::LineEvent event, std::string actor, std::string text = {}, std::string target = {}) {
    return client::new_event_line(event, std::move(actor), std::move(text), "0", std::move(target));
}

// Each case gives the language, the buffer where the line stands, the entry, the words expected
// and whether is_presence_line counts it.
TEST(EventLine, IsPutIntoWordsInTheInterfaceLanguageWhereItStands) {
    using client::LineEvent;
    // The same quit reads "disconnected from #rust" in a channel but "has quit" in the
    // conversation, so the buffer is part of every case.
    const BufferKey rust = BufferKey::channel("#rust");
    const BufferKey bob = BufferKey::private_chat("bob");
    struct Case {
        std::string_view name;
        Language language;
        BufferKey buffer;
        MessageEntry line;
        std::string text;
        bool presence;
    };
    // Every name, channel and reason is isolated on its own; the fixed words around them are left
    // bare, and a detail built from pieces is isolated again as a whole, as in the link-closed
    // case.
    const auto i = [](std::string_view name) { return isolated(name); };
    // Presence is true only for join, part, quit, nick change and the kick of someone else; the
    // user's own kick, topic, mode, link and refusal lines and ordinary chat lines are not
    // presence. A reason of only spaces counts as none, so "left #rust" has no colon.
    const Case cases[] = {
        {"join", Language::English, rust, event_line(LineEvent::Join, "ana"), i("ana") + " joined " + i("#rust"), true},
        {"join in german", Language::German, rust, event_line(LineEvent::Join, "ana"),
         i("ana") + " ist beigetreten " + i("#rust"), true},
        {"part with a reason", Language::Spanish, rust, event_line(LineEvent::Part, "ana", "hasta luego"),
         i("ana") + " ha salido de " + i("#rust") + ": " + i("hasta luego"), true},
        {"part with a blank reason", Language::English, rust, event_line(LineEvent::Part, "ana", "   "),
         i("ana") + " left " + i("#rust"), true},
        {"quit in a channel", Language::English, rust, event_line(LineEvent::Quit, "bob", "bye"),
         i("bob") + " disconnected from " + i("#rust") + ": " + i("bye"), true},
        {"quit in the conversation", Language::English, bob, event_line(LineEvent::Quit, "bob", "bye"),
         i("bob") + " has quit: " + i("bye"), true},
        {"nick change", Language::Japanese, rust, event_line(LineEvent::NickChange, "bob", "", "bobby"),
         i("bob") + " になりました " + i("bobby"), true},
        {"kick of another, braces in a name stay", Language::German, rust,
         event_line(LineEvent::Kick, "{by}", "raus", "ana"),
         i("ana") + " wurde von " + i("{by}") + " aus " + i("#rust") + " geworfen: " + i("raus"), true},
        {"kick of the user", Language::English, rust, event_line(LineEvent::OwnKick, "bob", "spam"),
         "You have been kicked from " + i("#rust") + " by " + i("bob") + " (" + i("spam") + ")", false},
        {"kick of the user without a reason", Language::Spanish, rust, event_line(LineEvent::OwnKick, "bob"),
         i("bob") + " te ha expulsado de " + i("#rust"), false},
        {"topic", Language::English, rust, event_line(LineEvent::Topic, "bob", "Release day"),
         i("bob") + " changes the topic to: " + i("Release day"), false},
        {"topic cleared", Language::French, rust, event_line(LineEvent::Topic, "bob"), i("bob") + " efface le sujet",
         false},
        {"modes", Language::English, rust, event_line(LineEvent::Mode, "bob", "+o-v vel ana"),
         i("bob") + " sets mode " + i("+o-v vel ana"), false},
        {"link lost", Language::English, bob, event_line(LineEvent::ConnectionLost, "", "server closed connection"),
         "Disconnected: " + i("server closed connection"), false},
        {"link back", Language::Chinese, rust, event_line(LineEvent::ConnectionBack, ""), "已重新连接", false},
        {"link closed by the server", Language::English, rust,
         event_line(LineEvent::LinkClosedByServer, "", "Closing link: (u@h) [Ping timeout]"),
         "Disconnected: " + i("the server closed the link: " + i("Closing link: (u@h) [Ping timeout]")), false},
        {"killed", Language::Spanish, rust, event_line(LineEvent::Killed, "oper", "spam"),
         "Desconectado: " + i(i("oper") + " te ha desconectado de la red: " + i("spam")), false},
        {"password refused, with the way on", Language::English, bob,
         event_line(LineEvent::PasswordRefused, "", "Password incorrect"),
         "Disconnected: " + i("the server refused the password: " + i("Password incorrect") +
                              " — Not trying again: correct the password in velorinirc.toml and press Connect."),
         false},
        {"every nickname refused", Language::Spanish, rust, event_line(LineEvent::NicknamesRefused, "", "a, a2"),
         "Desconectado: " + i("el servidor rechazó todos los nicks (" + i("a, a2") +
                              ") — No se volverá a intentar: escribe otro nick y pulsa Conectar."),
         false},
        {"a chat line is its own text", Language::German, rust, line("alice", "ich bin da"), "ich bin da", false},
        // Hostile names keep to their isolate: an override is closed, a stray
        // closer of an isolate is dropped, so our words stay where they are.
        {"nick with an override", Language::English, rust, event_line(LineEvent::Join, "nick\u202E"),
         "\u2068nick\u202E\u202C\u2069 joined " + i("#rust"), true},
        {"nick closing an isolate it never opened", Language::Chinese, rust,
         event_line(LineEvent::NickChange, "a\u2069b", "", "\u2067c"),
         i("ab") + " 现在叫 \u2068\u2067c\u2069\u2069", true},
        {"reason with an override", Language::English, bob, event_line(LineEvent::Quit, "bob", "\u202Eeyb"),
         i("bob") + " has quit: \u2068\u202Eeyb\u202C\u2069", true},
    };
    // One table drives both checks, so the wording and the presence flag of each line stay in
    // step.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // The channel name is taken from the buffer passed here, not from the entry, which never
        // holds it.
        EXPECT_EQ(event_line_text(c.language, c.buffer, c.line), c.text);
        // This flag decides which event lines show_joins_parts hides in the chat area test below.
        EXPECT_EQ(is_presence_line(c.line), c.presence);
    }
}

// The title isolates the buffer's name; the topic label says where a channel stands when it has no
// topic to show.
TEST(BufferTitle, NamesTheActiveBufferAndItsTopicLine) {
    AppState state = english_state();
    add_channel(state, "#topic", {}, "Rust talk");
    // The control bytes in this topic must not reach the label: the expected topic below is the
    // bare "Rust talk".
    add_channel(state, "#coded", {}, "\x02Rust\x02 \x03" "04talk\x03");
    add_channel(state, "#bare");
    // The case table expects #again to read as Joining, like a channel with a join asked for.
    rejoin_kicked(state, "#again");
    // A join asked for but not answered yet is what makes the topic label read Joining.
    state.buffers.join_asked("#joining");
    // Left: not shown, so nothing says where it stands.
    state.buffers.leave_asked("#leaving");

    struct Case {
        std::optional<BufferKey> buffer;
        std::string title;
        std::string topic;
    };
    // A private chat is titled with the localized Private word and has an empty topic label, as
    // does no buffer at all. A channel missing from the snapshot, or one being left, reads NoTopic
    // rather than an empty label.
    const Case cases[] = {
        {std::nullopt, en(TextKey::NoConversation), ""},
        {BufferKey::private_chat("alice"), en(TextKey::Private) + ": " + isolated("alice"), ""},
        {BufferKey::channel("#topic"), isolated("#topic"), "Rust talk"},
        {BufferKey::channel("#coded"), isolated("#coded"), "Rust talk"},
        {BufferKey::channel("#bare"), isolated("#bare"), en(TextKey::NoTopic)},
        {BufferKey::channel("#unknown"), isolated("#unknown"), en(TextKey::NoTopic)},
        {BufferKey::channel("#joining"), isolated("#joining"), en(TextKey::Joining)},
        {BufferKey::channel("#leaving"), isolated("#leaving"), en(TextKey::NoTopic)},
        {BufferKey::channel("#again"), isolated("#again"), en(TextKey::Joining)},
        // Another spelling of a channel's name is that channel.
        {BufferKey::channel("#TOPIC"), isolated("#TOPIC"), "Rust talk"},
        {BufferKey::channel("#JOINING"), isolated("#JOINING"), en(TextKey::Joining)},
        // The name of a private chat cannot turn the label around it.
        {BufferKey::private_chat("\u202Eecila"), en(TextKey::Private) + ": \u2068\u202Eecila\u202C\u2069", ""},
    };
    // The same state serves every case; only the active buffer changes between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        state.active_buffer = c.buffer;
        // The title keeps the spelling of the key, so "#TOPIC" is shown in capitals while its
        // topic is found under "#topic".
        EXPECT_EQ(buffer_title(state), c.title);
        EXPECT_EQ(channel_topic_label(state), c.topic);
    }

    // Only the language changes, and the private prefix follows it.
    state.ui.language = Language::Spanish;
    state.active_buffer = BufferKey::private_chat("alice");
    EXPECT_EQ(buffer_title(state), "privado: " + isolated("alice"));
}

// Channels match under any spelling of the name; the key's kind must match too.
TEST(ActiveBufferLines, TheSnapshotHistoryOfTheBufferUnderAnySpelling) {
    // A default state is enough here, since no text is drawn.
    AppState state;
    add_channel(state, "#rust", {line("alice", "new", LineKind::Other, false, false, "200")});
    // The lambda builds the conversation and its one line in place before it is pushed.
    state.snapshot.private_chats.push_back([] {
        client::PrivateConversation chat("bob");
        chat.messages.push(line("bob", "hello"));
        return chat;
    }());

    // No active buffer gives no lines rather than any buffer's history.
    EXPECT_TRUE(active_buffer_lines(state).empty());

    state.active_buffer = BufferKey::channel("#rust");
    auto lines = active_buffer_lines(state);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "new");

    state.active_buffer = BufferKey::channel("#RUST");
    EXPECT_EQ(active_buffer_lines(state).size(), 1u);
    // A name that only starts with the channel's name is another buffer: nothing is found.
    state.active_buffer = BufferKey::channel("#rusty");
    EXPECT_TRUE(active_buffer_lines(state).empty());

    state.active_buffer = BufferKey::private_chat("bob");
    lines = active_buffer_lines(state);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "hello");
    // A channel of that name is not the conversation.
    state.active_buffer = BufferKey::channel("bob");
    // A channel key never finds a private conversation, even with the same name.
    EXPECT_TRUE(active_buffer_lines(state).empty());
}

// With no confirmed nick, the nickname being typed decides what counts as a mention.
TEST(ChatLine, MentionsFollowTheTypedNickWhenNoneIsConfirmed) {
    AppState state = english_state();
    // Clears the confirmed nick so nickname_input is the only nick left.
    state.snapshot.nick.reset();
    // Surrounding spaces are dropped and case is ignored: "hi vel!" and "VEL?" mention, while
    // "velvet" does not, as the nick must stand as its own word.
    state.nickname_input = "  Vel ";
    for (const auto& [text, mention] : {std::pair("hi vel!", true), std::pair("VEL?", true),
                                        std::pair("velvet", false), std::pair("nothing here", false)}) {
        SCOPED_TRACE(text);
        El element = view_chat_line(state, line("alice", text));
        // A mention wraps the row in a highlight Container; any other line is a bare Row.
        EXPECT_EQ(element.node().kind() == NodeKind::Container, mention);
    }
    // A blank nickname means no nick at all, so even "hi vel" stays a plain row.
    state.nickname_input = "   ";
    EXPECT_EQ(view_chat_line(state, line("alice", "hi vel")).node().kind(), NodeKind::Row);
}

// Runs once per theme, since every colour below comes from that theme's palette.
TEST(ChatLine, ColumnsTextsAndColoursByKind) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        AppState state = english_state();
        state.theme_mode = mode;
        // The chat font size reaches both the nick and the body but not the timestamp, which stays
        // at 11.
        state.ui.chat_font_size = 15;
        // The nick "me" is what the mention cases look for.
        state.snapshot.nick = "me";
        // Event lines name the active channel, so the expected texts say #rust.
        state.active_buffer = BufferKey::channel("#rust");
        const ThemeColors& c = colors(mode);

        struct Case {
            std::string_view name;
            MessageEntry entry;
            std::string nick;
            std::string body;
            ui::Color nick_color;
            ui::Color body_color;
            bool highlighted;
        };
        // Own lines show the localized Me word in primary; event lines show "system" in faint;
        // actions become "* nick text" in success and notices "-nick- text" in warning. A mention
        // turns both nick and body to warning and adds the highlight. Event lines never mention
        // even when they hold the nick, as in "ask me" and "me, out".
        const Case cases[] = {
            {"other", line("alice", "hello"), "alice", "hello", c.text, c.text, false},
            {"own", line("me", "hi all", LineKind::Own), en(TextKey::Me), "hi all", c.primary, c.text, false},
            {"own action", line("me", "waves", LineKind::Own, false, true), en(TextKey::Me),
             "* " + isolated(en(TextKey::Me)) + " " + isolated("waves"), c.primary, c.success, false},
            {"notice", line("bob", "hi", LineKind::Other, true), "bob", "-" + isolated("bob") + "- " + isolated("hi"), c.text,
             c.warning, false},
            {"presence", event_line(client::LineEvent::Join, "carol"), "system",
             isolated("carol") + " joined " + isolated("#rust"), c.faint, c.success, false},
            {"topic naming me", event_line(client::LineEvent::Topic, "carol", "ask me"), "system",
             isolated("carol") + " changes the topic to: " + isolated("ask me"), c.faint, c.success, false},
            {"kicked", event_line(client::LineEvent::OwnKick, "carol", "me, out"), "system",
             "You have been kicked from " + isolated("#rust") + " by " + isolated("carol") + " (" + isolated("me, out") +
                 ")",
             c.faint, c.warning, false},
            {"mention", line("alice", "ping me"), "alice", "ping me", c.warning, c.warning, true},
            {"mention in capitals", line("alice", "ME: look"), "alice", "ME: look", c.warning, c.warning, true},
            {"nick inside a word", line("alice", "so mellow"), "alice", "so mellow", c.text, c.text, false},
            {"mentioning action", line("alice", "pokes me", LineKind::Other, false, true), "alice",
             "* " + isolated("alice") + " " + isolated("pokes me"), c.warning, c.warning, true},
            // Formatting codes are not shown; the nick never carries them.
            {"coloured", line("alice", "\x03" "04,01red\x03 and \x02" "bold\x0F"), "alice", "red and bold", c.text,
             c.text, false},
            {"coloured notice", line("bob", "\x1Dhi\x1D", LineKind::Other, true), "bob",
             "-" + isolated("bob") + "- " + isolated("hi"), c.text, c.warning, false},
            {"coloured action", line("alice", "\x04" "ff8800waves", LineKind::Other, false, true), "alice",
             "* " + isolated("alice") + " " + isolated("waves"), c.text, c.success, false},
            // Own lines never mention, even when they name the nick.
            {"own naming me", line("me", "me again", LineKind::Own), en(TextKey::Me), "me again", c.primary, c.text,
             false},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (mode == ThemeMode::Dark ? " dark" : " light"));
            El element = view_chat_line(state, k.entry);
            const Node& row = element.node();
            // text_props finds the node by its exact text, so the expected nick and body must
            // match the row's content character for character.
            const ui::TextProps* nick = text_props(row, k.nick);
            const ui::TextProps* body = text_props(row, k.body);
            ASSERT_NE(nick, nullptr);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(nick->color, k.nick_color);
            EXPECT_EQ(body->color, k.body_color);
            EXPECT_EQ(nick->font, ui::Font::Monospace);
            EXPECT_EQ(body->font, ui::Font::Monospace);
            EXPECT_EQ(nick->size, 15);
            EXPECT_EQ(body->size, 15);
            // A fixed nick width of 110 and a body that fills keep the bodies of all rows lined
            // up.
            EXPECT_EQ(nick->width, ui::Length(110));
            EXPECT_EQ(body->width, ui::Fill);

            // The row's root kind is the only place a highlight shows.
            const bool highlighted = row.kind() == NodeKind::Container;
            EXPECT_EQ(highlighted, k.highlighted);
            if (highlighted) {
                const auto& frame = row.as<ui::ContainerProps>();
                EXPECT_EQ(frame.style, container_style(mode, PanelKind::Highlight));
                EXPECT_EQ(frame.padding, ui::Padding(1, 4));
            }
            // In a highlighted row the three columns sit inside the container; otherwise the row
            // is the columns itself.
            const Node& columns = highlighted ? row.children.at(0) : row;
            ASSERT_EQ(columns.kind(), NodeKind::Row);
            EXPECT_EQ(columns.as<ui::RowProps>().spacing, 7);
            EXPECT_EQ(columns.as<ui::RowProps>().align_y, ui::Alignment::Center);
            // Exactly three children in order: timestamp, nick, body.
            ASSERT_EQ(columns.children.size(), 3u);
            ASSERT_EQ(columns.children[0].kind(), NodeKind::Text);
            const auto& stamp = columns.children[0].as<ui::TextProps>();
            // The line's timestamp "0" is shown as midnight, through the same conversion
            // chat_timestamp_text tests.
            EXPECT_EQ(stamp.content, "00:00:00");
            EXPECT_EQ(stamp.size, 11);
            EXPECT_EQ(stamp.color, c.faint);
            EXPECT_EQ(stamp.font, ui::Font::Monospace);
            // A fixed width of 58 for the clock keeps the nick column starting at the same place
            // on every row.
            EXPECT_EQ(stamp.width, ui::Length(58));
        }
    }
}

// Hiding timestamps keeps a zero-width space in the first slot, so the nick and body stay second
// and third.
TEST(ChatLine, WithoutTimestampsAZeroWidthSpacerKeepsTheColumns) {
    AppState state;
    state.ui.show_timestamps = false;
    // A timestamp that would show as 22:13:20 is used, to prove the clock really is gone.
    El element = view_chat_line(state, line("alice", "hello", LineKind::Other, false, false, "1700000000"));
    const Node& row = element.node();
    ASSERT_EQ(row.kind(), NodeKind::Row);
    ASSERT_EQ(row.children.size(), 3u);
    ASSERT_EQ(row.children[0].kind(), NodeKind::Space);
    EXPECT_EQ(row.children[0].as<ui::SpaceProps>().width, ui::Length(0));
    // The clock text is absent anywhere in the row, not only in the first slot.
    EXPECT_FALSE(contains_text(row, "22:13:20"));
}

// Each case sets what decides which quick actions are live: a selected network, the typed
// nickname, a running session and whether the channel list is open.
TEST(ChatArea, WelcomeCardWithQuickActionsWithoutABuffer) {
    struct Case {
        std::string_view name;
        bool network;
        std::string nickname;
        bool session;
        bool list_open;
        bool connect;
    };
    // Connect needs a network, a non-blank nickname and no session. Join and List need a session.
    // The "no network" case opens the list too, so Channels shows without a session.
    const Case cases[] = {
        {"ready", true, "alice", false, false, true},
        {"blank nickname", true, " \t ", false, false, false},
        {"no network", false, "alice", false, true, false},
        {"session running", true, "alice", true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name));
        AppState state = english_state();
        if (k.network) state.selected_network = "Nimbrel";
        state.nickname_input = k.nickname;
        // attach_session is the fixture that makes a session count as running for the buttons
        // below.
        if (k.session) attach_session(state);
        state.channel_list_open = k.list_open;
        const ThemeColors& c = colors(state.theme_mode);

        El area = view_chat_area(state);
        const Node& root = area.node();
        EXPECT_TRUE(contains_text(root, en(TextKey::NoConversation)));
        ASSERT_NE(text_props(root, en(TextKey::Home)), nullptr);
        EXPECT_EQ(text_props(root, en(TextKey::Home))->size, 11);
        EXPECT_TRUE(contains_text(root, en(TextKey::ReadyToConnect)));
        EXPECT_TRUE(contains_text(root, en(TextKey::WelcomeHint)));

        struct Action {
            TextKey label;
            UiMessage message;
            bool enabled;
        };
        // The Channels button is added only when the channel list is open.
        std::vector<Action> actions = {
            {TextKey::Connect, UiMessage::Connect{}, k.connect},
            {TextKey::Server, UiMessage::OpenServerEditor{}, true},
            {TextKey::Join, UiMessage::JoinFromInput{}, k.session},
            {TextKey::List, UiMessage::ListChannels{}, k.session},
        };
        if (k.list_open) actions.push_back({TextKey::Channels, UiMessage::ToggleChannelList{}, true});
        // An exact count means no button beyond these actions is drawn.
        EXPECT_EQ(all_of(root, NodeKind::Button).size(), actions.size());
        for (const Action& a : actions) {
            SCOPED_TRACE(en(a.label));
            const Node* button = button_with(root, en(a.label));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->as<ui::ButtonProps>().style, button_style(state.theme_mode, ButtonKind::Secondary));
            EXPECT_EQ(button->as<ui::ButtonProps>().padding, ui::kButtonPadding);
            // A disabled button yields no message when pressed, so the comparison is with nullopt.
            EXPECT_EQ(press(area, *button), a.enabled ? std::optional<UiMessage>(a.message) : std::nullopt);
            // A disabled action's label is also drawn in the faint colour rather than the text
            // colour.
            EXPECT_EQ(text_props(root, en(a.label))->color, a.enabled ? c.text : c.faint);
            EXPECT_EQ(text_props(root, en(a.label))->size, 12);
        }
    }
}

// The welcome card's title follows the link state, and below it are the noted failures, each after
// its clock.
TEST(ChatArea, TheWelcomeCardSaysWhatTheConnectionIsDoingAndWhyItFailed) {
    // The fourth field of 5 becomes "Next attempt in 5 s", which only the Reconnecting case shows;
    // the timestamp gives 22:13:20.
    const Notice refused{Notice::Kind::ConnectionFailed, "transport error: io error: Connection refused", "1700000000", 5};
    // The timestamp "42" is read as seconds and shows 00:00:42; this notice has no retry time.
    const Notice unsaved{Notice::Kind::SettingsNotSaved, "Permission denied", "42", {}};
    const std::string next = "Next attempt in 5 s";
    struct Case {
        LinkState link;
        TextKey title;
        bool retry;
    };
    const Case cases[] = {
        {LinkState::Disconnected, TextKey::ReadyToConnect, false},
        {LinkState::Connecting, TextKey::WelcomeConnecting, false},
        {LinkState::Reconnecting, TextKey::WelcomeReconnecting, true},
        {LinkState::Connected, TextKey::WelcomeConnected, false},
        {LinkState::Disconnecting, TextKey::WelcomeDisconnecting, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(en(k.title));
        AppState state = english_state();
        state.link_state = k.link;
        // The notices are listed in the order held here: the unsaved settings first, then the
        // connection failure.
        state.notices = {unsaved, refused};
        const ThemeColors& c = colors(state.theme_mode);

        El area = view_chat_area(state);
        // The welcome card is the first child of the lines column.
        const Node& card = lines_column(area).children.at(0);
        const std::vector<std::string> shown = texts(card);
        std::vector<std::string> expected = {en(k.title), "00:00:42",
                                             "velorinirc-ui.toml was not saved: " + isolated("Permission denied"),
                                             "22:13:20",
                                             "Connection failed: " +
                                                 isolated("transport error: io error: Connection refused")};
        if (k.retry) expected.push_back(next);
        expected.push_back(en(TextKey::WelcomeHint));
        // Only the leading texts are compared, as the card goes on with the quick action buttons
        // after the hint.
        ASSERT_GE(shown.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
        // expected[4] is the connection failure text; long failure texts wrap at word or glyph.
        const ui::TextProps* reason = text_props(card, expected[4]);
        EXPECT_EQ(reason->color, c.warning);
        EXPECT_EQ(reason->wrapping, ui::Wrapping::WordOrGlyph);
        EXPECT_EQ(text_props(card, "22:13:20")->color, c.faint);
        if (k.retry) {
            EXPECT_EQ(text_props(card, next)->color, c.muted);
        }
    }

    // Nothing failed: the title and the hint only.
    AppState state = english_state();
    El area = view_chat_area(state);
    const std::vector<std::string> shown = texts(lines_column(area).children.at(0));
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 2),
              (std::vector<std::string>{en(TextKey::ReadyToConnect), en(TextKey::WelcomeHint)}));
}

// The texts under a node as a person reads them, without the isolates around names.
std::vector<std::string> read_texts(const Node& node) {
    // Works on a copy, so the node's own texts are left as they are.
    std::vector<std::string> out = texts(node);
    for (std::string& text : out) text = without_isolates(text);
    return out;
}

// A channel still waiting for its join shows, while the link is down, why it is waiting.
TEST(ChatArea, AChannelWaitingForTheConnectionSaysWhyInItsCard) {
    AppState state = english_state();
    state.active_buffer = BufferKey::channel("#velorin");
    state.buffers.join_asked("#velorin");
    state.link_state = LinkState::Reconnecting;
    // The retry of 15 shows as "Next attempt in 15 s" and the timestamp "0" as 00:00:00.
    state.notices = {Notice{Notice::Kind::ConnectionFailed, "transport error: io error: Connection refused", "0", 15}};
    const std::string reason = "Connection failed: transport error: io error: Connection refused";

    El waiting = view_chat_area(state);
    // The card gives the channel, Joining, then the failure with its clock and the retry.
    EXPECT_EQ(read_texts(lines_column(waiting).children.at(0)),
              (std::vector<std::string>{"#velorin", en(TextKey::Joining), "00:00:00", reason, "Next attempt in 15 s"}));

    // Once connected the card is the channel's own again, whatever is still noted.
    state.link_state = LinkState::Connected;
    // The notice is left in place with another kind; once connected the card still shows none of
    // it.
    state.notices.front().kind = Notice::Kind::ConfigNotSaved;
    El connected = view_chat_area(state);
    EXPECT_EQ(read_texts(lines_column(connected).children.at(0)),
              (std::vector<std::string>{"#velorin", en(TextKey::Joining)}));
}

// The empty-buffer card appears only for a buffer with no history at all, not for one whose lines
// are all filtered out.
TEST(ChatArea, EmptyBufferCardOnlyWhenTheBufferHasNoLineAtAll) {
    AppState state = english_state();
    add_channel(state, "#quiet", {}, "Quiet topic");
    add_channel(state, "#notices", {line("server", "motd", LineKind::Other, true)});

    // alice has no conversation in the snapshot, so the buffer is empty and the EmptyBuffer card
    // is shown, with its PrivateKind label muted.
    state.active_buffer = BufferKey::private_chat("alice");
    El area = view_chat_area(state);
    EXPECT_TRUE(contains_text(area.node(), en(TextKey::EmptyBuffer)));
    EXPECT_EQ(text_props(area.node(), en(TextKey::PrivateKind))->color, colors(state.theme_mode).muted);

    // A channel's card shows its topic line, which also stands under the header.
    state.active_buffer = BufferKey::channel("#quiet");
    area = view_chat_area(state);
    EXPECT_FALSE(contains_text(area.node(), en(TextKey::EmptyBuffer)));
    const Node& quiet = lines_column(area);
    ASSERT_EQ(quiet.children.size(), 1u);
    const Node& card = quiet.children[0];
    ASSERT_EQ(card.kind(), NodeKind::Container);
    EXPECT_EQ(card.as<ui::ContainerProps>().style, container_style(state.theme_mode, PanelKind::Surface));
    EXPECT_EQ(card.as<ui::ContainerProps>().padding, ui::Padding(14));
    EXPECT_EQ(read_texts(card), (std::vector<std::string>{"#quiet", "Quiet topic"}));
    // The topic counts twice: once in the card and once under the header.
    EXPECT_EQ(find_all_if(area.node(), [](const Node& n) { return is_text(n, "Quiet topic"); }).size(), 2u);

    // Every line hidden: the header and an empty list, no card.
    state.ui.show_notices = false;
    state.active_buffer = BufferKey::channel("#notices");
    area = view_chat_area(state);
    EXPECT_TRUE(lines_column(area).children.empty());
    EXPECT_TRUE(contains_text(area.node(), isolated("#notices")));
    EXPECT_TRUE(contains_text(area.node(), en(TextKey::ChannelKind)));
}

// The rows' bodies, top to bottom.
std::vector<std::string> bodies(const El& area) {
    std::vector<std::string> out;
    for (const Node& row : lines_column(area).children) out.push_back(read_texts(row).back());
    return out;
}

// Chat lines and event lines share one history and are drawn in the order they were pushed.
TEST(ChatArea, DrawsEveryLineInTheOrderItHappened) {
    using client::LineEvent;
    AppState state = english_state();
    add_channel(state, "#rust",
                {line("bob", "first"), event_line(LineEvent::Join, "carol"), line("bob", "second"),
                 event_line(LineEvent::Topic, "carol", "New topic"), line("carol", "third")});
    state.active_buffer = BufferKey::channel("#rust");
    EXPECT_EQ(bodies(view_chat_area(state)),
              (std::vector<std::string>{"first", "carol joined #rust", "second", "carol changes the topic to: New topic",
                                        "third"}));

    // A language switch reaches the lines already shown.
    state.ui.language = Language::Spanish;
    // The event line is put into words again on each draw, so the join already shown turns
    // Spanish.
    EXPECT_EQ(bodies(view_chat_area(state))[1], "carol ha entrado en #rust");
}

// The filters work by the kind of the line, not by its words, so the same lines are hidden in
// every language.
TEST(ChatArea, FiltersNoticesAndPresenceLinesByKindInEveryLanguage) {
    using client::LineEvent;
    for (Language language : {Language::English, Language::German, Language::Japanese}) {
        SCOPED_TRACE(std::string(language_name(language)));
        AppState state = english_state();
        state.ui.language = language;
        add_channel(state, "#party",
                    {line("alice", "hello"), line("server", "a notice", LineKind::Other, true),
                     line("me", "my own notice", LineKind::Own, true), event_line(LineEvent::Join, "bob"),
                     event_line(LineEvent::Part, "bob", "bye"), event_line(LineEvent::Quit, "ann"),
                     event_line(LineEvent::NickChange, "cid", "", "cid_"), event_line(LineEvent::Kick, "op", "", "dan"),
                     event_line(LineEvent::Mode, "op", "+m"), event_line(LineEvent::OwnKick, "op")});
        state.active_buffer = BufferKey::channel("#party");
        // All ten lines show when nothing is filtered.
        EXPECT_EQ(bodies(view_chat_area(state)).size(), 10u);

        // Notices go, the user's own included, as do join, part, quit, nick change and someone
        // else's kick; the mode line and the user's own kick stay.
        state.ui.show_notices = false;
        state.ui.show_joins_parts = false;
        const BufferKey party = BufferKey::channel("#party");
        // Expected texts are worded in the language being tested, so the check holds in each.
        const auto event_text = [&](const MessageEntry& entry) {
            return without_isolates(event_line_text(language, party, entry));
        };
        EXPECT_EQ(bodies(view_chat_area(state)),
                  (std::vector<std::string>{"hello", event_text(event_line(LineEvent::Mode, "op", "+m")),
                                            event_text(event_line(LineEvent::OwnKick, "op"))}));
    }
}

// The header tells a channel the user is not in, and why.
TEST(ChatArea, TheHeaderTellsAChannelTheUserIsNotIn) {
    AppState state = english_state();
    add_channel(state, "#kicked", {line("bob", "hi")});
    add_channel(state, "#lost", {line("bob", "hi")});
    // Copies taken from the snapshot are marked not joined; #lost is also marked for rejoin.
    client::ChannelState kicked = *client::find_channel(state.snapshot, "#kicked");
    kicked.joined = false;
    client::ChannelState lost = *client::find_channel(state.snapshot, "#lost");
    lost.joined = false;
    lost.rejoin = true;
    velorin::test::add_sorted(state.snapshot.channels, kicked);
    velorin::test::add_sorted(state.snapshot.channels, lost);

    // Not joined reads NotJoined; not joined with rejoin set reads Reconnecting.
    for (const auto& [name, tag] : {std::pair("#kicked", TextKey::NotJoined), std::pair("#lost", TextKey::Reconnecting)}) {
        SCOPED_TRACE(name);
        state.active_buffer = BufferKey::channel(name);
        EXPECT_TRUE(contains_text(view_chat_area(state).node(), en(tag)));
        // Joining it again: the join on its way is what the header says.
        state.buffers.join_asked(name);
        EXPECT_TRUE(contains_text(view_chat_area(state).node(), en(TextKey::Joining)));
        // Withdraws the join again before the next name is checked.
        state.buffers.join_refused(name);
    }
}

// Padding and line spacing follow the density; the header's spacing and the title's look do not.
TEST(ChatArea, DensityAndPanelLook) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        AppState state;
        state.ui.density = density;
        state.theme_mode = ThemeMode::Light;
        const bool normal = density == UiDensity::Normal;
        El area = view_chat_area(state);
        const Node& panel = area.node();
        ASSERT_EQ(panel.kind(), NodeKind::Container);
        const auto& frame = panel.as<ui::ContainerProps>();
        EXPECT_EQ(frame.style, container_style(ThemeMode::Light, PanelKind::Bar));
        // Normal density pads the panel by 10, compact by 7; line spacing is 5 and 3.
        EXPECT_EQ(frame.padding, ui::Padding(normal ? 10 : 7));
        EXPECT_EQ(frame.width, ui::Fill);
        EXPECT_EQ(frame.height, ui::Fill);
        EXPECT_EQ(panel.children.at(0).as<ui::ColumnProps>().spacing, 8);
        EXPECT_EQ(lines_column(area).as<ui::ColumnProps>().spacing, normal ? 5 : 3);
        const auto& scroll = all_of(panel, NodeKind::Scrollable).front()->as<ui::ScrollableProps>();
        EXPECT_EQ(scroll.height, ui::Fill);
        // Anchoring the scroll at its end keeps the newest lines in view.
        EXPECT_EQ(scroll.anchor, ui::ScrollAnchor::End);
        const ui::TextProps* title = text_props(panel, buffer_title(state));
        EXPECT_EQ(title->size, 17);
        EXPECT_EQ(title->font, ui::Font::Monospace);
    }
}

// Builds the area twice with one extra line between, then compares the rows that were already
// there.
TEST(ChatArea, UnchangedLinesBuildEqualRows) {
    // The backend skips rows that compare equal; a new line must not disturb the others.
    AppState state;
    std::vector<MessageEntry> lines;
    for (int i = 0; i < 20; ++i) lines.push_back(line("alice", "line " + std::to_string(i)));
    add_channel(state, "#rust", lines);
    state.active_buffer = BufferKey::channel("#rust");
    El before = view_chat_area(state);
    // The snapshot is replaced by one holding the same 20 lines plus one more, as a new snapshot
    // would bring.
    state.snapshot = client::StateSnapshot{};
    lines.push_back(line("bob", "one more"));
    add_channel(state, "#rust", lines);
    // Typed input changes too, to show that unrelated state does not enter the rows.
    state.input = "typing";
    El after = view_chat_area(state);

    const auto& old_rows = lines_column(before).children;
    const auto& new_rows = lines_column(after).children;
    ASSERT_EQ(new_rows.size(), old_rows.size() + 1);
    // Each old row must equal its new one field for field, not only in the number of rows.
    for (std::size_t i = 0; i < old_rows.size(); ++i) EXPECT_EQ(new_rows[i], old_rows[i]);
}


// Runs in every language, since the longest words differ between them.
TEST(ChatArea, LongTextsFitTheNarrowestCentreColumnInEveryLanguage) {
    // The centre column of a 980-wide window in normal density.
    const float width = 980 - 2 * 8 - 236 - 284 - 2 * 8;
    // One 400-character word with no break point, which can only be wrapped by glyph.
    const std::string long_word(400, 'w');
    std::string long_words;
    // Eighty short words, 400 characters that wrap at spaces.
    for (int i = 0; i < 80; ++i) long_words += "word ";
    ui::testing::FakeMeasurer measurer;
    for (Language language : all_languages) {
        SCOPED_TRACE(std::string(language_name(language)));
        AppState state;
        state.ui.language = language;
        state.ui.density = UiDensity::Normal;
        state.channel_list_open = true;
        state.nickname_input = "alice";
        state.selected_network = "Nimbrel";
        // The welcome card with all five quick actions, and every failure it can tell at once.
        state.link_state = LinkState::Reconnecting;
        // Every kind of failure at once, with long details, and the largest 64-bit unsigned retry
        // time, to give the longest retry text.
        state.notices = {Notice{Notice::Kind::ConfigNotSaved, "io error: " + long_words, "0", {}},
                         Notice{Notice::Kind::SettingsNotSaved, long_word, "0", {}},
                         Notice{Notice::Kind::ConnectionFailed, "transport error: tls handshake error: " + long_word,
                                "0", 18446744073709551615u}};
        El welcome = view_chat_area(state);
        // An empty report means no node was measured wider than the column.
        EXPECT_EQ(fit_report(fit_problems(welcome.node(), ui::layout(welcome.node(), {width, 400}, measurer), width,
                                          measurer)),
                  "");

        // A 121-character channel name, a 60-character nick, a long topic, a notice, an action and
        // a line mentioning alice, each with long text.
        add_channel(state, "#" + std::string(120, 'c'),
                    {line(std::string(60, 'n'), long_word), line("alice", long_words),
                     line("bob", long_word, LineKind::Other, true), line("carol", long_word, LineKind::Other, false, true),
                     line("dave", "hi alice " + long_word)},
                    long_word);
        // This is the only channel in the snapshot, so front() is the one just added.
        state.active_buffer = BufferKey::channel(state.snapshot.channels.front().name);
        El area = view_chat_area(state);
        EXPECT_EQ(fit_report(fit_problems(area.node(), ui::layout(area.node(), {width, 400}, measurer), width, measurer)),
                  "");
    }
}

// A line the window told (a server's answer) stays after the line it came
// after, also once the history has dropped older lines.
TEST(ChatArea, ShowsToldLinesWhereTheyCameAmongTheSnapshotsLines) {
    // A default state with the language set, as only the words of one line are checked.
    AppState state;
    state.ui.language = Language::English;
    client::ChannelState room("#room");
    for (const char* text : {"one", "two"}) room.push_line(line("bob", text));
    velorin::test::add_sorted(state.snapshot.channels, room);
    state.active_buffer = BufferKey::channel("#room");
    // The told line is recorded against the snapshot as it is now, after "two".
    state.buffers.tell(state.snapshot, *state.active_buffer,
                       client::new_event_line(client::LineEvent::ServerReply, {}, "Unknown command", "0", "FOO"));
    // Two lines arrive after the told line, and the snapshot is replaced with the room's newer
    // history, as an update would bring.
    for (const char* text : {"three", "four"}) room.push_line(line("bob", text));
    state.snapshot = client::StateSnapshot{};
    velorin::test::add_sorted(state.snapshot.channels, room);

    std::vector<std::string> shown;
    for (const MessageEntry& entry : active_buffer_lines(state)) shown.push_back(entry.text);
    // The told line stands between "two" and "three", where it was told, not at the end.
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "two", "Unknown command", "three", "four"}));
    // A server reply is worded with its target first: "FOO: Unknown command".
    EXPECT_EQ(without_isolates(event_line_text(state.ui.language, *state.active_buffer, active_buffer_lines(state)[2])),
              "FOO: Unknown command");
}

}  // namespace
}  // namespace velorin::gui
