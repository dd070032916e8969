/*
 * Drives update with composer lines, join requests, buffer selection and closing, and Connect and
 * Disconnect, and checks the session commands and state that result. The NetworkActions fixture
 * attaches a FakeWorker, so the state has a running, connected worker. worker.run passes each
 * message through update, and worker.received returns the commands sent since the previous read,
 * so each check sees only the latest step. The Connect fixture instead calls update directly and
 * keeps only the last call's effects, so worker start and stop appear as effects. A channel name
 * given in another letter case is treated as the same buffer throughout.
 */
#include "bin/gui/network_actions.hpp"

#include "app_test_support.hpp"
#include "bin/gui/buffers.hpp"
#include "bin/gui/update.hpp"
#include "config/store.hpp"
#include "support/ports.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace velorin::gui {
namespace {

using namespace testing;
using M = UiMessage;
using Cmd = client::SessionCommand;
using Commands = std::vector<client::SessionCommand>;

// True while a JOIN asked by the window is still pending in the buffer list for that name.
bool joining(const AppState& state, std::string_view name) {
    return state.buffers.standing(state.snapshot, name) == ChannelStanding::Joining;
}

class NetworkActions : public ::testing::Test {
protected:
    // attach_fake_worker marks the state with a running, connected worker, so commands are
    // accepted from the first message.
    NetworkActions() : worker(attach_fake_worker(state)) {}

    // Types the line and presses Enter as two messages, so both the input handling and the history
    // handling run.
    void submit(std::string line) {
        worker.run(state, M::InputChanged{std::move(line)});
        worker.run(state, M::SubmitInput{});
    }

    // Declared before worker so it is built first, since the constructor's initializer hands it to
    // attach_fake_worker.
    AppState state;
    FakeWorker worker;
};

// A bare name gains a #, an & name stays as it is, and the command word matches in any case while
// the channel keeps its spelling.
TEST_F(NetworkActions, JoinNormalisesTheTypedName) {
    struct Case {
        const char* typed;
        const char* channel;
    };
    const Case cases[] = {{"/join ayuda", "#ayuda"}, {"/join &local", "&local"}, {"/JOIN #Rust", "#Rust"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        submit(c.typed);
        // received drains what was sent, so each row sees exactly its own JOIN.
        EXPECT_EQ(worker.received(), Commands{Cmd::Join{{{c.channel}}}});
        EXPECT_TRUE(joining(state, c.channel));
        EXPECT_EQ(state.active_buffer, BufferKey::channel(c.channel));
        EXPECT_TRUE(state.input.empty());
    }
    // History keeps each line exactly as typed.
    EXPECT_EQ(state.input_history, (std::vector<std::string>{"/join ayuda", "/join &local", "/JOIN #Rust"}));

    // Another spelling of a channel on its way is that channel: only selected.
    submit("/join #AYUDA");
    // #AYUDA matches the pending #ayuda regardless of case, so no JOIN is sent and the buffer is
    // selected under the first spelling.
    EXPECT_TRUE(worker.received().empty());
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#ayuda"));
    // Sorted bytewise, which puts #Rust before #ayuda.
    EXPECT_EQ(joining_channels(state), (std::vector<std::string>{"#Rust", "#ayuda", "&local"}));

    // A /join with only spaces sends nothing and leaves the line typed.
    submit("/join    ");
    EXPECT_TRUE(worker.received().empty());
    EXPECT_EQ(state.input, "/join    ");
}

TEST_F(NetworkActions, JoiningAListedOrPendingChannelOnlySelectsIt) {
    // #linux is listed but hidden by a close under another spelling whose PART was not sent.
    // Joining it again must unhide and select it, not ask the server.
    state.snapshot = snapshot_of({channel("#linux")});
    state.buffers.count_lines(BufferKey::channel("#linux"), Activity{3, 1});
    state.buffers.count_lines(BufferKey::channel("#wait"), Activity{2, 0});
    state.pending_close = BufferKey::channel("#linux");
    // Closed under another spelling: the same channel.
    state.buffers.leave_asked("#Linux");
    state.buffers.leave_not_sent("#Linux");
    ASSERT_FALSE(shows(state, BufferKey::channel("#linux")));

    Effects effects;
    // Returns true for a selection as well as for a sent join; the name is trimmed before
    // matching.
    EXPECT_TRUE(join_channel(state, effects, " #Linux "));
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#linux"));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#linux")), Activity{});
    EXPECT_FALSE(state.pending_close.has_value());
    EXPECT_TRUE(shows(state, BufferKey::channel("#linux")));

    // A channel only asked for, not yet listed, is also just selected; WAIT gains a # and matches
    // #wait.
    state.buffers.join_asked("#wait");
    worker.run(state, M::JoinChannel{"WAIT"});
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#wait"));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#wait")), Activity{});

    EXPECT_TRUE(worker.received().empty());
    // A blank name returns false and adds no effect.
    EXPECT_FALSE(join_channel(state, effects, "  "));
    EXPECT_TRUE(effects.empty());
}

TEST_F(NetworkActions, AChannelListJoinsEveryChannelInOneCommand) {
    state.snapshot = snapshot_of({channel("#linux")});
    // Channels, then keys by position; each name normalised, a listed one only selected.
    submit("/join a,#Linux,&b,,#c k1,k2,k3");
    // Keys pair with names by position in the typed list. a takes k1, the listed #Linux is dropped
    // together with k2, and &b takes k3. The empty entry is skipped, and #c has no key left.
    EXPECT_EQ(worker.received(), (Commands{Cmd::Join{{{"#a", "k1"}, {"&b", "k3"}, {"#c"}}}}));
    EXPECT_EQ(joining_channels(state), (std::vector<std::string>{"#a", "#c", "&b"}));
    // The first new channel in the list becomes the active buffer.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
    EXPECT_TRUE(state.input.empty());

    // The join field reads the same syntax.
    worker.run(state, M::JoinInputChanged{"#d,#e secret"});
    // The join bar splits names and keys the same way as /join.
    worker.run(state, M::JoinFromInput{});
    EXPECT_EQ(worker.received(), (Commands{Cmd::Join{{{"#d", "secret"}, {"#e"}}}}));
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#d"));

    // Only known or pending names: selected, nothing sent.
    submit("/join #a,#linux");
    // When every name is already known or pending, nothing is sent and the first one is selected.
    EXPECT_TRUE(worker.received().empty());
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
}

TEST_F(NetworkActions, AChannelTheUserWasKickedFromTakesCommandsButNoText) {
    // A channel listed with joined false: text to it is refused, but commands still work.
    client::ChannelState kicked = channel("#delta");
    kicked.joined = false;
    state.snapshot = snapshot_of({kicked});
    state.active_buffer = BufferKey::channel("#delta");

    // Text stays where it was typed, with the reason in the log.
    for (const char* line : {"hello?", "/me waves"}) {
        SCOPED_TRACE(line);
        submit(line);
        EXPECT_TRUE(worker.received().empty());
        EXPECT_EQ(state.input, line);
        // The line stays in the composer, and the logged reason names the channel.
        EXPECT_EQ(state.tech_log.back(), "no estás en #delta");
    }

    // Joining it again sends JOIN though the snapshot lists it.
    submit("/join delta");
    // JOIN is sent even though the snapshot lists the channel, because the user is not in it.
    EXPECT_EQ(worker.received(), (Commands{Cmd::Join{{{"#delta"}}}}));
    EXPECT_TRUE(joining(state, "#delta"));

    // Closing it asks the session to part; it forgets a channel it is not in.
    worker.run(state, M::CloseBuffer{BufferKey::channel("#delta")});
    // Closing still sends PART and hides the buffer; with no other buffer left, nothing is active.
    EXPECT_EQ(worker.received(), (Commands{Cmd::Part{"#delta", std::nullopt}}));
    EXPECT_FALSE(shows(state, BufferKey::channel("#delta")));
    EXPECT_FALSE(state.active_buffer.has_value());
}

TEST_F(NetworkActions, JoinBarTrimsAndEmptiesItself) {
    // The join bar is trimmed, gains the #, is sent and then emptied.
    worker.run(state, M::JoinInputChanged{"  rust  "});
    worker.run(state, M::JoinFromInput{});
    EXPECT_EQ(worker.received(), Commands{Cmd::Join{{{"#rust"}}}});
    EXPECT_TRUE(state.join_input.empty());

    // Blank input sends nothing and is kept as typed.
    worker.run(state, M::JoinInputChanged{"   "});
    worker.run(state, M::JoinFromInput{});
    EXPECT_TRUE(worker.received().empty());
    EXPECT_EQ(state.join_input, "   ");

    // Emptied whatever the result.
    state.worker_running = false;
    worker.run(state, M::JoinInputChanged{"#x"});
    worker.run(state, M::JoinFromInput{});
    EXPECT_TRUE(state.join_input.empty());
    EXPECT_FALSE(shows(state, BufferKey::channel("#x")));
    EXPECT_EQ(state.tech_log.back(), "no hay sesión activa");
}

// With #a active, each line must become exactly one command and clear the input.
TEST_F(NetworkActions, SubmittedLinesBecomeCommands) {
    state.active_buffer = BufferKey::channel("#a");
    struct Case {
        const char* line;
        Cmd command;
    };
    // Plain text is trimmed, /whois uses only its first word, and /raw trims the line and passes
    // it through. /NAMES goes out as a raw NAMES line, and /quit without text gets a default
    // message. /topic and /kick act on the active channel unless their first word is a channel,
    // and a missing topic or reason becomes nullopt.
    const Case cases[] = {
        {"  hola a todos ", Cmd::ChannelMessage{"#a", "hola a todos"}},
        {"/me saluda", Cmd::Action{"#a", "saluda"}},
        {"/quit", Cmd::Quit{"VelorinIRC closing"}},
        {"/whois bob extra", Cmd::Raw{"WHOIS bob"}},
        {"/raw  PRIVMSG #c :x ", Cmd::Raw{"PRIVMSG #c :x"}},
        {"/NAMES #a", Cmd::Raw{"NAMES #a"}},
        {"/part #b bye now", Cmd::Part{"#b", std::string("bye now")}},
        {"/list", Cmd::List{}},
        // Free text goes whole, as the trailing parameter.
        {"/topic new topic words", Cmd::Topic{"#a", std::string("new topic words")}},
        {"/topic #b other words", Cmd::Topic{"#b", std::string("other words")}},
        {"/topic", Cmd::Topic{"#a", std::nullopt}},
        {"/kick bob some reason", Cmd::Kick{"#a", "bob", std::string("some reason")}},
        {"/kick #b bob", Cmd::Kick{"#b", "bob", std::nullopt}},
        {"/away gone for lunch", Cmd::Away{std::string("gone for lunch")}},
        {"/away", Cmd::Away{std::nullopt}},
        {"/notice bob two words", Cmd::Notice{"bob", "two words"}},
        {"/wallops back in five", Cmd::Wallops{"back in five"}},
        {"/kill bob spam and more", Cmd::Kill{"bob", "spam and more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        submit(c.line);
        EXPECT_EQ(worker.received(), Commands{c.command});
        EXPECT_TRUE(state.input.empty());
    }
    // /list also opens the channel list panel.
    EXPECT_TRUE(state.channel_list_open);
    // Parting #b, a channel never joined, leaves no standing for it.
    EXPECT_FALSE(state.buffers.standing(state.snapshot, "#b"));
    EXPECT_EQ(state.input_history.back(), "/kill bob spam and more");
}

// /msg opens and selects a private buffer for the nick; after that, plain text and /me go to that
// nick.
TEST_F(NetworkActions, PrivateBuffersGetPrivateMessages) {
    submit("/msg bob hi there");
    EXPECT_EQ(worker.received(), (Commands{Cmd::PrivateMessage{"bob", "hi there"}}));
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("bob"));
    EXPECT_EQ(state.buffers.private_chat_names(state.snapshot), std::vector<std::string>{"bob"});

    submit("/me waves");
    submit("again");
    EXPECT_EQ(worker.received(), (Commands{Cmd::Action{"bob", "waves"}, Cmd::PrivateMessage{"bob", "again"}}));
}

// With no active buffer, each line fails and stays typed. It logs its reason, or nothing for the
// rows with nullptr, whose own arguments are incomplete.
TEST_F(NetworkActions, LinesThatCannotBeCarriedOutStayTyped) {
    struct Case {
        const char* line;
        const char* logged;
    };
    const Case cases[] = {
        {"hola", "no hay buffer activo"},
        {"/me waves", "no hay buffer activo"},
        {"/part", "no hay canal activo para /part"},
        {"/topic new words", "no hay canal activo para /topic"},
        {"/kick bob why", "no hay canal activo para /kick"},
        {"/kick", "falta el nick para /kick"},
        {"/kick #a", "falta el nick para /kick"},
        {"/raw   ", nullptr},
        {"/msg bob", nullptr},
        {"/notice bob", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        state.tech_log.clear();
        submit(c.line);
        EXPECT_EQ(state.input, c.line);
        EXPECT_EQ(state.tech_log, (c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}));
    }
    EXPECT_TRUE(worker.received().empty());
    // Nothing was sent, so nothing entered the history.
    EXPECT_TRUE(state.input_history.empty());

    // A private buffer is not a channel, so /part and /topic still have none to act on.
    state.active_buffer = BufferKey::private_chat("bob");
    submit("/part");
    EXPECT_EQ(state.tech_log.back(), "no hay canal activo para /part");
    submit("/topic");
    EXPECT_EQ(state.tech_log.back(), "no hay canal activo para /topic");

    // A line the session would refuse (a raw line too long) stays typed, with
    // the session's reason in the log.
    state.active_buffer = BufferKey::channel("#a");
    // 600 characters of text make the raw line longer than the session accepts. The session's own
    // error is logged and the line is kept.
    const std::string long_raw = "/raw PRIVMSG #a :" + std::string(600, 'x');
    submit(long_raw);
    EXPECT_EQ(state.input, long_raw);
    EXPECT_EQ(state.tech_log.back(), "invalid input: raw line too long");
    EXPECT_TRUE(worker.received().empty());
    EXPECT_TRUE(state.input_history.empty());
}

// A pasted text: each line its own message, as text, never a command.
TEST_F(NetworkActions, ATextOfSeveralLinesIsSaidLineByLine) {
    // Line ends of all three kinds split the text. The blank line is skipped, leading indentation
    // is kept, and spaces around the whole text are trimmed.
    const std::string pasted = "first\r\n    indented code\n \n/raw QUIT :gone\r/me waves  ";
    state.active_buffer = BufferKey::channel("#a");
    submit(pasted);
    // Lines starting with / go out as text, not as commands.
    EXPECT_EQ(worker.received(), (Commands{Cmd::ChannelMessage{"#a", "first"},
                                           Cmd::ChannelMessage{"#a", "    indented code"},
                                           Cmd::ChannelMessage{"#a", "/raw QUIT :gone"},
                                           Cmd::ChannelMessage{"#a", "/me waves"}}));
    EXPECT_TRUE(state.input.empty());
    // History holds the whole pasted text, trimmed, as a single entry.
    EXPECT_EQ(state.input_history.back(), std::string(trim(pasted)));

    state.active_buffer = BufferKey::private_chat("bob");
    submit("one\ntwo");
    EXPECT_EQ(worker.received(), (Commands{Cmd::PrivateMessage{"bob", "one"}, Cmd::PrivateMessage{"bob", "two"}}));

    // As many lines as are sent at once, and one more.
    std::string most;
    // Exactly pasted_lines_max lines is the most that is sent at once, with no notice.
    for (std::size_t i = 1; i <= pasted_lines_max; ++i) most += "line " + std::to_string(i) + "\n";
    submit(most);
    EXPECT_EQ(worker.received().size(), pasted_lines_max);
    EXPECT_EQ(state.composer_notice, std::nullopt);

    // One line more refuses the whole text: nothing is sent, the text stays, and the notice
    // records the count, pasted_lines_max plus one. The logged line shows 21 against a limit of
    // 20.
    const std::string too_many = most + "one more";
    submit(too_many);
    EXPECT_TRUE(worker.received().empty());
    EXPECT_EQ(state.input, too_many);
    EXPECT_EQ(state.composer_notice, (ComposerNotice{ComposerNotice::Kind::TooManyLines, pasted_lines_max + 1}));
    EXPECT_EQ(state.tech_log.back(), "texto de 21 líneas sin enviar: como mucho 20 de una vez");
    // The next edit ends the notice.
    worker.run(state, M::InputChanged{"fewer\nlines"});
    EXPECT_EQ(state.composer_notice, std::nullopt);

    // Without a buffer to say it to, it stays typed like any line.
    state.active_buffer.reset();
    state.tech_log.clear();
    // A paste with no active buffer fails like a single line.
    submit("a\nb");
    EXPECT_EQ(state.input, "a\nb");
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"no hay buffer activo"});
    EXPECT_TRUE(worker.received().empty());
}

// The composer keeps at most composer_max_length units. A four-byte character such as smiley
// counts as two units and is kept whole or not at all.
TEST_F(NetworkActions, TheComposerHoldsAtMostItsBound) {
    const std::string smiley = "\xF0\x9F\x98\x80";  // two of a field's characters
    std::string smileys;
    for (std::size_t i = 0; i < composer_max_length / 2 + 10; ++i) smileys += smiley;
    struct Case {
        const char* name;
        std::string text;
        std::size_t kept_bytes;
        bool full;
    };
    // For a bound of L units: L letters or more keep L bytes, L/2 smileys keep L/2 times 4 bytes.
    // L-1 letters then a smiley keep only the letters, because the smiley needs two units, yet the
    // composer still reports Full.
    const Case cases[] = {
        {"one short of the bound", std::string(composer_max_length - 1, 'a'), composer_max_length - 1, false},
        {"at the bound", std::string(composer_max_length, 'a'), composer_max_length, true},
        {"a megabyte", std::string(1 << 20, 'a'), composer_max_length, true},
        {"characters of two units are never split", smileys, composer_max_length / 2 * smiley.size(), true},
        {"a smiley past the last unit", std::string(composer_max_length - 1, 'a') + smiley, composer_max_length - 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker.run(state, M::InputChanged{c.text});
        EXPECT_EQ(state.input, c.text.substr(0, c.kept_bytes));
        EXPECT_EQ(state.composer_notice,
                  c.full ? std::optional(ComposerNotice{ComposerNotice::Kind::Full}) : std::nullopt);
    }
    // Any input under the bound clears the Full notice.
    worker.run(state, M::InputChanged{"short again"});
    EXPECT_EQ(state.composer_notice, std::nullopt);
}

// Without a worker the line stays, and the reason is logged.
TEST_F(NetworkActions, WithoutAWorkerTheLineStaysAndTheReasonIsLogged) {
    state.active_buffer = BufferKey::channel("#a");
    state.worker_running = false;
    submit("hola");
    EXPECT_EQ(state.input, "hola");
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"no hay sesión activa"});

    // A worker that ended before it took the line: the runtime answers, and the reason is logged.
    worker = attach_fake_worker(state);
    submit("hola");
    // The runtime's CommandNotSent answer only logs, with the error text after a fixed prefix.
    worker.run(state, M::CommandNotSent{Cmd::ChannelMessage{"#a", "hola"}, "sending on a closed channel"});
    EXPECT_EQ(state.tech_log.back(), "no se pudo enviar acción: sending on a closed channel");
}

// Whatever the line, while the link is not connected it stays typed and the composer shows
// NotConnected. The log names the link state: one text for Connecting and Disconnecting, another
// for Reconnecting, and the no-session text when no worker runs.
TEST_F(NetworkActions, WithoutAConnectionALineStaysAndTheComposerSaysWhyUntilItGoes) {
    const ComposerNotice not_connected{ComposerNotice::Kind::NotConnected};
    struct Case {
        const char* name;
        bool worker;
        LinkState link;
        const char* logged;
    };
    const Case cases[] = {
        {"before Connect", false, LinkState::Disconnected, "no hay sesión activa"},
        {"before the first welcome", true, LinkState::Connecting, "esperando conexión"},
        {"waiting to reconnect", true, LinkState::Reconnecting, "esperando reconexión"},
        {"disconnecting", true, LinkState::Disconnecting, "esperando conexión"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.worker_running = c.worker;
        state.link_state = c.link;
        state.active_buffer = BufferKey::channel("#a");
        for (const char* line : {"hola", "/me waves", "/msg bob hi", "/whois bob", "/list", "first\nsecond"}) {
            SCOPED_TRACE(line);
            state.tech_log.clear();
            submit(line);
            EXPECT_EQ(state.input, line);
            EXPECT_EQ(state.composer_notice, not_connected);
            EXPECT_EQ(state.tech_log, std::vector<std::string>{c.logged});
            EXPECT_TRUE(worker.received().empty());
        }
    }
    // Joins and parts the worker keeps for the next connection; /help is the window's.
    state.worker_running = true;
    state.link_state = LinkState::Reconnecting;
    submit("/join #b");
    submit("/part #a");
    EXPECT_EQ(worker.received(), (Commands{Cmd::Join{{{"#b"}}}, Cmd::Part{"#a", std::nullopt}}));
    submit("/help");
    EXPECT_EQ(state.input, "");

    // Back: the notice goes, and the same line goes with the next Enter.
    worker.run(state, M::InputChanged{"hola"});
    worker.run(state, M::SubmitInput{});
    ASSERT_EQ(state.composer_notice, not_connected);
    worker.run(state, worker.tick());
    worker.send(WorkerEvent::Status{client::ConnectionStatus::Registered});
    worker.run(state, worker.tick());
    EXPECT_EQ(state.composer_notice, std::nullopt);
    EXPECT_EQ(state.input, "hola");
    // Switching to #b shows the line goes to whichever buffer is active when Enter is pressed.
    state.active_buffer = BufferKey::channel("#b");
    worker.run(state, M::SubmitInput{});
    EXPECT_EQ(worker.received(), (Commands{Cmd::ChannelMessage{"#b", "hola"}}));
    EXPECT_EQ(state.input, "");
}

// /help logs the command list each time, but a line equal to the last history entry is not added
// again.
TEST_F(NetworkActions, HelpIsLoggedAndTheHistorySkipsRepeats) {
    const std::string commands =
        "/join /part /msg /me /notice /topic /kick /away /whois /list /wallops /kill /raw /quit /help";
    submit("/help");
    submit("/help");
    EXPECT_EQ(state.tech_log, (std::vector<std::string>{commands, commands}));
    EXPECT_EQ(state.input_history, std::vector<std::string>{"/help"});

    // Submitting ends history browsing and drops the saved draft.
    state.history_position = 0;
    state.draft = "draft";
    submit("/help me");
    EXPECT_EQ(state.input_history, (std::vector<std::string>{"/help", "/help me"}));
    EXPECT_FALSE(state.history_position.has_value());
    EXPECT_TRUE(state.draft.empty());
}

// 201 entries pass through a limit of 200, so the first one, /help 0, is dropped.
TEST_F(NetworkActions, TheHistoryKeepsTheNewest200Lines) {
    for (int i = 0; i < 201; ++i) {
        submit("/help " + std::to_string(i));
    }
    ASSERT_EQ(state.input_history.size(), 200u);
    EXPECT_EQ(state.input_history.front(), "/help 1");
    EXPECT_EQ(state.input_history.back(), "/help 200");
}

// Any edit leaves history browsing and resets completion.
TEST_F(NetworkActions, EditingTheInputEndsBrowsingAndCompletion) {
    state.history_position = 1;
    state.completion.candidates = {"ana"};
    worker.run(state, M::InputChanged{"abc"});
    EXPECT_EQ(state.input, "abc");
    EXPECT_FALSE(state.history_position.has_value());
    EXPECT_EQ(state.completion, CompletionState{});
}

TEST_F(NetworkActions, PartFromTheActiveChannelMovesToTheFallback) {
    // #a is active, pending a join, marked for close and has unread lines; /part must clear all of
    // that and move to #b.
    state.snapshot = snapshot_of({channel("#a"), channel("#b")});
    state.active_buffer = BufferKey::channel("#a");
    state.pending_close = BufferKey::channel("#a");
    state.buffers.join_asked("#a");
    state.buffers.count_lines(BufferKey::channel("#a"), Activity{1, 0});

    submit("/part");

    EXPECT_EQ(worker.received(), (Commands{Cmd::Part{"#a", std::nullopt}}));
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#b"));
    EXPECT_FALSE(state.pending_close.has_value());
    EXPECT_FALSE(shows(state, BufferKey::channel("#a")));
    EXPECT_TRUE(joining_channels(state).empty());
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#a")), Activity{});
    // The buffer list's own bookkeeping must still agree after the part.
    EXPECT_TRUE(state.buffers.consistent());
}

// With confirm_close on, the first close of a channel only marks it and logs a hint. Clicking
// another channel moves the mark, and a second click on the marked one parts it.
TEST_F(NetworkActions, ClosingAChannelAsksForConfirmationWhenSetTo) {
    state.ui.confirm_close = true;
    state.snapshot = snapshot_of({channel("#a"), channel("#b"), channel("#c")});
    state.active_buffer = BufferKey::channel("#a");
    const std::string hint = "pulsa la X otra vez para confirmar cierre del canal";

    worker.run(state, M::CloseBuffer{BufferKey::channel("#a")});
    EXPECT_EQ(state.pending_close, BufferKey::channel("#a"));
    worker.run(state, M::CloseBuffer{BufferKey::channel("#b")});
    EXPECT_EQ(state.pending_close, BufferKey::channel("#b"));
    EXPECT_EQ(state.tech_log, (std::vector<std::string>{hint, hint}));
    EXPECT_TRUE(worker.received().empty());

    worker.run(state, M::CloseBuffer{BufferKey::channel("#b")});
    EXPECT_FALSE(state.pending_close.has_value());
    EXPECT_EQ(worker.received(), (Commands{Cmd::Part{"#b", std::nullopt}}));
    EXPECT_FALSE(shows(state, BufferKey::channel("#b")));
    // #b was not active, so #a stays selected.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
}

// With confirm_close at its default the close is immediate, and the next channel becomes active.
TEST_F(NetworkActions, ClosingTheActiveChannelSelectsTheNextOne) {
    state.snapshot = snapshot_of({channel("#a"), channel("#b")});
    state.active_buffer = BufferKey::channel("#a");
    state.buffers.count_lines(BufferKey::channel("#a"), Activity{1, 0});

    worker.run(state, M::CloseBuffer{BufferKey::channel("#a")});

    EXPECT_EQ(state.active_buffer, BufferKey::channel("#b"));
    EXPECT_EQ(worker.received(), (Commands{Cmd::Part{"#a", std::nullopt}}));
    EXPECT_FALSE(shows(state, BufferKey::channel("#a")));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#a")), Activity{});
}

// Closing without a worker still hides the channel locally and logs why no PART went out; the bare
// name a matches #a.
TEST_F(NetworkActions, AChannelClosedWithoutAWorkerStaysHidden) {
    state.worker_running = false;
    state.snapshot = snapshot_of({channel("#a")});
    state.active_buffer = BufferKey::channel("#a");

    worker.run(state, M::CloseBuffer{BufferKey::channel("a")});

    EXPECT_FALSE(shows(state, BufferKey::channel("#a")));
    EXPECT_FALSE(state.active_buffer.has_value());
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"no hay sesión activa"});
    EXPECT_TRUE(state.buffers.consistent());
}

// A private buffer closes at once even with confirm_close on. It sends nothing to the server and
// clears any pending channel close, and closing an unknown nick is silent.
TEST_F(NetworkActions, ClosingAConversationRemembersItsLineCount) {
    state.ui.confirm_close = true;
    state.snapshot = snapshot_of({}, {conversation("bob", 5)});
    state.buffers.open_private("bob");
    state.buffers.open_private("zoe");
    state.active_buffer = BufferKey::private_chat("bob");
    state.pending_close = BufferKey::channel("#a");

    worker.run(state, M::CloseBuffer{BufferKey::private_chat("bob")});
    worker.run(state, M::CloseBuffer{BufferKey::private_chat("nobody")});

    EXPECT_FALSE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_EQ(state.buffers.private_chat_names(state.snapshot), std::vector<std::string>{"zoe"});
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("zoe"));
    EXPECT_FALSE(state.pending_close.has_value());
    EXPECT_TRUE(worker.received().empty());
    EXPECT_TRUE(state.tech_log.empty());

    // Opening it again forgets that it was closed.
    // The count kept: five lines, so a sixth shows it again (as the next
    // snapshot would), and the five are not counted as unread.
    client::PrivateConversation more = conversation("bob", 6);
    state.buffers.reconcile(snapshot_of({}, {more}), state.active_buffer, "me");
    EXPECT_TRUE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::private_chat("bob")), (Activity{1, 0}));
    worker.run(state, M::CloseBuffer{BufferKey::private_chat("bob")});

    // OpenPrivate reopens and selects the conversation; another spelling of the same nick, or a
    // blank name, adds nothing.
    worker.run(state, M::OpenPrivate{"bob"});
    EXPECT_TRUE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_EQ(state.buffers.private_chat_names(state.snapshot), (std::vector<std::string>{"bob", "zoe"}));
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("bob"));
    worker.run(state, M::OpenPrivate{"BOB"});
    worker.run(state, M::OpenPrivate{"  "});
    EXPECT_EQ(state.buffers.private_chat_names(state.snapshot), (std::vector<std::string>{"bob", "zoe"}));
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("bob"));
    EXPECT_TRUE(state.buffers.consistent());
}

// Selecting a buffer that is not shown changes nothing, not even the pending close.
TEST_F(NetworkActions, SelectingABufferNeedsItToExist) {
    state.snapshot = snapshot_of({channel("#a")});
    state.buffers.count_lines(BufferKey::channel("#a"), Activity{2, 1});
    state.pending_close = BufferKey::channel("#a");

    worker.run(state, M::SelectBuffer{BufferKey::channel("#b")});
    EXPECT_FALSE(state.active_buffer.has_value());
    EXPECT_TRUE(state.pending_close.has_value());

    // Another spelling is the same buffer, shown as the sidebar spells it.
    worker.run(state, M::SelectBuffer{BufferKey::channel("#A")});
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
    EXPECT_FALSE(state.pending_close.has_value());
    // Selecting clears the buffer's unread and mention counts.
    EXPECT_EQ(state.buffers.unread_and_mentions(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

// composer_focus is a counter: each action that chooses a buffer adds exactly one, and every other
// action leaves it alone.
TEST_F(NetworkActions, ChoosingABufferAsksForTheComposersFocusAndNothingElseDoes) {
    state.snapshot = snapshot_of({channel("#a"), channel("#b")}, {conversation("bob", 1)});
    state.active_buffer = BufferKey::channel("#a");
    constexpr ui::Modifiers ctrl{.control = true};
    const auto ctrl_tab = M::Event{ui::KeyEvent{.key = ui::Key::Tab, .text = "", .modifiers = ctrl, .repeat = false}};
    const auto tab = M::Event{ui::KeyEvent{.key = ui::Key::Tab, .text = "", .modifiers = {}, .repeat = false}};
    struct Case {
        const char* name;
        std::vector<UiMessage> messages;
        bool focus;
    };
    const Case cases[] = {
        {"sidebar click", {M::SelectBuffer{BufferKey::channel("#b")}}, true},
        {"users panel", {M::OpenPrivate{"carol"}}, true},
        {"ctrl+tab", {ctrl_tab}, true},
        {"join bar", {M::JoinInputChanged{"#new"}, M::JoinFromInput{}}, true},
        {"join bar on a listed channel", {M::JoinInputChanged{"#a"}, M::JoinFromInput{}}, true},
        {"channel list", {M::JoinChannel{"#listed"}}, true},
        {"a buffer that does not exist", {M::SelectBuffer{BufferKey::channel("#gone")}}, false},
        {"a blank nickname", {M::OpenPrivate{"  "}}, false},
        {"a blank join bar", {M::JoinInputChanged{"  "}, M::JoinFromInput{}}, false},
        {"typing", {M::InputChanged{"hola"}, M::JoinInputChanged{"#x"}, M::NicknameChanged{"ana"}}, false},
        {"sending", {M::InputChanged{"hola"}, M::SubmitInput{}}, false},
        {"tab alone", {tab}, false},
        {"closing a buffer", {M::CloseBuffer{BufferKey::private_chat("bob")}}, false},
        {"the tick and the panels", {M::Tick{}, M::ToggleChannelList{}, M::OpenSettings{}, M::ToggleTheme{}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = state.composer_focus;
        for (const UiMessage& message : c.messages) {
            worker.run(state, message);
        }
        EXPECT_EQ(state.composer_focus, c.focus ? before + 1 : before);
        // Closes the settings dialog a row may have opened, so every row starts alike.
        state.settings_open = false;
    }

    // A join that could not be asked for chose no buffer.
    state.worker_running = false;
    // With no worker, neither the join bar nor the channel list selects a buffer, so focus does
    // not move.
    const std::uint64_t before = state.composer_focus;
    worker.run(state, M::JoinInputChanged{"#offline"});
    worker.run(state, M::JoinFromInput{});
    worker.run(state, M::JoinChannel{"#offline"});
    EXPECT_EQ(state.composer_focus, before);
}

// LIST needs a worker to be sent, but the panel opens regardless and the missing session is
// logged.
TEST_F(NetworkActions, ListingOpensThePanelEvenWithoutAWorker) {
    worker.run(state, M::ListChannels{});
    EXPECT_EQ(worker.received(), Commands{Cmd::List{}});
    state.worker_running = false;
    state.channel_list_open = false;
    worker.run(state, M::ListChannels{});
    EXPECT_TRUE(state.channel_list_open);
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"no hay sesión activa"});
}

// Disconnect sends the command and marks the link Disconnecting. It forgets pending joins and the
// closed-private set, so bob shows again, but the worker stays running until it reports its end.
TEST_F(NetworkActions, DisconnectAsksTheWorkerAndForgetsTheSets) {
    state.snapshot = snapshot_of({}, {conversation("bob", 1)});
    state.buffers.join_asked("#a");
    state.buffers.close_private("bob", 1);
    worker.run(state, M::Disconnect{});
    EXPECT_EQ(worker.received(), Commands{Cmd::Disconnect{}});
    EXPECT_EQ(state.link_state, LinkState::Disconnecting);
    EXPECT_TRUE(joining_channels(state).empty());
    EXPECT_TRUE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_TRUE(state.worker_running);

    // A Disconnect the runtime could not deliver is logged with its reason.
    worker.run(state, M::CommandNotSent{Cmd::Disconnect{}, "sending on a closed channel"});
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"no se pudo desconectar: sending on a closed channel"});

    // Without a worker, Disconnect does nothing, not even log a line.
    state.worker_running = false;
    worker.run(state, M::Disconnect{});
    EXPECT_EQ(state.tech_log.size(), 1u);
}


// Adds a Local network on a free loopback port with two auto-join channels, selects it, and types
// the nickname with spaces around it.
class Connect : public ::testing::Test {
protected:
    void SetUp() override {
        config::AppConfig app = config::default_app_config();
        config::NetworkConfig local = app.networks.front();
        local.name = "Local";
        // Nothing listens on an unused port, so a worker started against it can only fail to
        // connect.
        local.servers = {config::ServerConfig("127.0.0.1", test::unused_loopback_port(), config::TransportKind::TlsTcp)};
        local.auto_join = {"#a", "#b"};
        app.networks.push_back(local);
        state.config = config::ConfigStore{"velorinirc.toml", app};
        state.selected_network = "Local";
        state.nickname_input = " ana ";
    }

    // Replaces effects with those of the latest call only, unlike the appending fixture.
    void run(UiMessage message) { effects = update(state, std::move(message)); }

    bool logged(std::string_view prefix) const {
        return std::ranges::any_of(state.tech_log, [&](const std::string& line) { return line.starts_with(prefix); });
    }

    AppState state;
    Effects effects;
};

// None of the three attempts logs or returns anything: a blank nickname, no selected network, or a
// worker already running. The link state left is the Connected one that attach_fake_worker set.
TEST_F(Connect, DoesNothingWithoutNicknameOrNetworkOrWhileConnected) {
    state.nickname_input = "   ";
    run(M::Connect{});
    state.nickname_input = "ana";
    state.selected_network.reset();
    run(M::Connect{});
    state.selected_network = "Local";
    FakeWorker worker = attach_fake_worker(state);
    run(M::Connect{});

    EXPECT_TRUE(state.tech_log.empty());
    EXPECT_EQ(state.link_state, LinkState::Connected);
    EXPECT_TRUE(effects.empty());
}

// Each failure is logged in order: an unknown network name, a network with no servers, then no
// configuration at all. No worker starts and the link stays Disconnected.
TEST_F(Connect, ReportsWhyItCannotStart) {
    state.selected_network = "Nowhere";
    run(M::Connect{});
    state.selected_network = "Local";
    state.config->config.networks[1].servers.clear();
    run(M::Connect{});
    state.config.reset();
    run(M::Connect{});

    // composer_focus stays 0 because no buffer was chosen.
    EXPECT_EQ(state.composer_focus, 0u);
    EXPECT_EQ(state.tech_log, (std::vector<std::string>{"red no encontrada: Nowhere",
                                                        config::format_config_error(config::NoServers{}),
                                                        "configuración no disponible"}));
    EXPECT_FALSE(state.worker_running);
    EXPECT_TRUE(effects.empty());
    EXPECT_EQ(state.link_state, LinkState::Disconnected);
}

TEST_F(Connect, StoresTheNicknameResetsTheConnectionAndStartsTheWorker) {
    // Old buffers, closed sets, activity and completion are set up so that the reset shows.
    state.snapshot = snapshot_of({channel("#old")}, {conversation("bob", 2)});
    state.active_buffer = BufferKey::channel("#old");
    state.buffers.open_private("zoe");
    state.buffers.leave_asked("#old");
    state.buffers.close_private("bob", 2);
    state.buffers.count_lines(BufferKey::channel("#old"), Activity{1, 1});
    state.completion.candidates = {"ana"};

    run(M::Connect{});

    const config::NetworkConfig& stored = state.config->config.networks[1];
    // The trimmed nickname is stored as both nickname and username of the network, which becomes
    // the active one.
    EXPECT_EQ(stored.identity.nickname, "ana");
    EXPECT_EQ(stored.identity.username, "ana");
    EXPECT_EQ(state.config->config.active_network, "Local");
    EXPECT_EQ(state.link_state, LinkState::Connecting);
    // Whatever the earlier session left in the snapshot is emptied.
    EXPECT_EQ(state.snapshot, client::StateSnapshot{});
    // Nothing of the last connection's buffers: only the channels to join.
    BufferList asked;
    // Buffers are rebuilt from the network's auto-join list alone, and its first entry becomes
    // active.
    asked.join_asked("#a");
    asked.join_asked("#b");
    EXPECT_EQ(state.buffers, asked);
    EXPECT_EQ(state.completion, CompletionState{});
    EXPECT_EQ(joining_channels(state), (std::vector<std::string>{"#a", "#b"}));
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
    EXPECT_EQ(state.tech_log.back(), "conectando");
    EXPECT_EQ(state.composer_focus, 1u);
    EXPECT_TRUE(state.worker_running);

    // The configuration is saved first, then the worker starts with the nickname given.
    config::NetworkConfig started = stored;
    // Two effects, in order: the config save with serial 1, then the worker start with the network
    // as stored.
    ASSERT_EQ(effects.size(), 2u);
    // With the edits to make again on the file should someone have changed it meanwhile.
    EXPECT_EQ(effects[0], Effect(Effect::SaveFile{SavedFile::Config, "velorinirc.toml",
                                                  config::config_file_text(state.config->config).value(), 1,
                                                  config::SaveCheck{state.config->on_disk, state.config->in_flight.at(1)}}));
    EXPECT_EQ(state.config->in_flight.at(1).size(), 2u);
    EXPECT_EQ(effects[1], Effect(Effect::StartWorker{started}));

    // Nothing listens on the port: the worker reports the failure and waits.
    run(M::Tick{{WorkerEvent::Status{client::ConnectionStatus::Reconnecting}}, {}});
    // A Reconnecting status from the worker is copied into link_state.
    EXPECT_EQ(state.link_state, LinkState::Reconnecting);

    run(M::Disconnect{});
    EXPECT_EQ(state.link_state, LinkState::Disconnecting);
    // Disconnect returns only the command; the worker keeps running.
    EXPECT_EQ(effects, Effects{Effect::SendCommand{Cmd::Disconnect{}}});
    // Only the worker's Finished event stops it: the effect is StopWorker, the link goes to
    // Disconnected, and the reason is logged.
    run(M::Tick{{WorkerEvent::Finished{"disconnect requested"}}, {}});
    EXPECT_FALSE(state.worker_running);
    EXPECT_EQ(effects, Effects{Effect::StopWorker{}});
    EXPECT_EQ(state.tech_log.back(), "desconectado: disconnect requested");
    EXPECT_EQ(state.link_state, LinkState::Disconnected);
}

// A first session leaves a joined channel, a kicked one, and a selected conversation with unread
// lines. After it finishes, a Connect to the same network resumes from that snapshot.
TEST_F(Connect, AgainToTheSameNetworkCarriesOnWithTheBuffersAndToAnotherStartsClean) {
    run(M::Connect{});
    // What the first connection left: a channel the user was in, one left
    // by a kick, a conversation with unread lines, the user in it.
    client::ChannelState kicked = channel("#kicked", {}, 1);
    kicked.joined = false;
    client::StateSnapshot left = snapshot_of({channel("#a", {"ana", "bob"}, 3), kicked}, {conversation("bob", 21)}, "ana");
    run(M::Tick{{WorkerEvent::Snapshot{left}}, {}});
    run(M::SelectBuffer{BufferKey::private_chat("bob")});
    state.buffers.count_lines(BufferKey::channel("#a"), Activity{2, 1});
    run(M::Disconnect{});
    run(M::Tick{{WorkerEvent::Finished{"disconnect requested"}}, {}});
    const BufferList buffers = state.buffers;

    run(M::Connect{});
    ASSERT_EQ(effects.size(), 2u);
    const auto* start = std::get_if<Effect::StartWorker>(&effects[1].value);
    ASSERT_NE(start, nullptr);
    // The worker carries on from what the window shows.
    ASSERT_TRUE(start->resume);
    EXPECT_EQ(*start->resume, state.snapshot);
    // The resumed snapshot is marked link_lost, and the selection and activity carry over.
    EXPECT_TRUE(state.snapshot.link_lost);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("bob"));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#a")), buffers.activity_of(BufferKey::channel("#a")));
    // Every buffer keeps its lines and tells the break; the channel the user
    // was in is joined again, the one left by the kick is not.
    const client::PrivateConversation* bob = client::find_private(state.snapshot, "bob");
    ASSERT_NE(bob, nullptr);
    // bob's 21 lines gain one ConnectionLost line carrying the finish reason.
    ASSERT_EQ(bob->messages.size(), 22u);
    EXPECT_EQ(bob->messages.back().event, client::LineEvent::ConnectionLost);
    EXPECT_EQ(bob->messages.back().text, "disconnect requested");
    const client::ChannelState* a = client::find_channel(state.snapshot, "#a");
    ASSERT_NE(a, nullptr);
    // #a's 3 lines likewise become 4; it is marked for rejoin and its user list is emptied.
    EXPECT_EQ(a->messages.size(), 4u);
    EXPECT_TRUE(a->rejoin);
    EXPECT_TRUE(a->users.empty());
    // Only #a comes out to rejoin, since #kicked was not joined.
    EXPECT_EQ(client::channels_to_rejoin(client::state_from_snapshot(*start->resume)),
              (std::vector<client::JoinRequest>{{"#a"}}));

    // Another network: nothing of this one.
    run(M::Tick{{WorkerEvent::Finished{"disconnect requested"}}, {}});
    // The second session has to finish first, because Connect does nothing while a worker runs.
    state.selected_network = state.config->config.networks[0].name;
    run(M::Connect{});
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(std::get<Effect::StartWorker>(effects[1].value).resume, std::nullopt);
    EXPECT_EQ(state.snapshot, client::StateSnapshot{});
    // Another network starts with no resume and only its own auto-join channel, #Nimbrel.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#Nimbrel"));
    BufferList clean;
    clean.join_asked("#Nimbrel");
    EXPECT_EQ(state.buffers, clean);
}

TEST_F(Connect, StartsEvenWhenTheConfigurationCannotBeSaved) {
    // With the auto-join list empty there is nothing to select, and the worker runs even though
    // the save fails.
    state.config->config.networks[1].auto_join.clear();
    state.active_buffer = BufferKey::channel("#old");

    run(M::Connect{});
    run(M::Tick{{}, {FileSaved{SavedFile::Config, 1, "No such file or directory"}}});

    ASSERT_EQ(state.tech_log.size(), 2u);
    EXPECT_EQ(state.tech_log[0], "conectando");
    // The failure is logged after the connecting line and raised as a ConfigNotSaved notice.
    EXPECT_EQ(state.tech_log[1], "no se pudo guardar configuración: io error: No such file or directory");
    EXPECT_TRUE(state.worker_running);
    // The old active buffer is dropped with the rest of the buffers, and nothing is pending.
    EXPECT_FALSE(state.active_buffer.has_value());
    EXPECT_TRUE(joining_channels(state).empty());
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices[0].kind, Notice::Kind::ConfigNotSaved);
    EXPECT_EQ(state.notices[0].detail, "io error: No such file or directory");

    run(M::Tick{{WorkerEvent::Finished{"disconnect requested"}}, {}});

    // The next Connect that saves takes the notice away.
    run(M::Connect{});
    // The second Connect asks for save serial 2, and its success clears the notice.
    run(M::Tick{{}, {FileSaved{SavedFile::Config, 2, std::nullopt}}});
    EXPECT_TRUE(std::ranges::none_of(state.notices, [](const Notice& n) { return n.kind == Notice::Kind::ConfigNotSaved; }));
}

}  // namespace
}  // namespace velorin::gui
