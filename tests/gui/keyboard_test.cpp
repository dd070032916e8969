/*
 * Checks how handle_key_event and cycle_buffer turn key presses into AppState changes, with the
 * state set up by hand rather than through update. Up and Down walk the input history and keep the
 * unsent text as a draft; Escape closes one open thing per press, in a fixed order; Ctrl+K opens
 * the channel list; Ctrl+Tab moves through the sidebar's buffers; plain Tab completes nicknames.
 * Held keys are treated differently from key to key: a repeated Up still steps and a repeated
 * Ctrl+K still opens, while a repeated Escape, Tab or Ctrl+Tab does nothing.
 */
#include "bin/gui/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velorin::gui {
namespace {

using ui::Key;
using ui::KeyEvent;
using ui::Modifiers;

// Modifier sets built with designated initializers; every field left out stays false.
constexpr Modifiers none{};
constexpr Modifiers ctrl{.control = true};
constexpr Modifiers ctrl_shift{.shift = true, .control = true};
constexpr Modifiers shift{.shift = true};

// Sends one key event; text matters only for Key::Character, where it carries the typed letter.
void press(AppState& state, Key key, Modifiers modifiers = none, bool repeat = false, std::string text = "") {
    handle_key_event(state, KeyEvent{.key = key, .text = std::move(text), .modifiers = modifiers, .repeat = repeat});
}

// Two history entries with the newest last, and input holding what was typed but not sent.
AppState with_history(std::string input) {
    AppState state;
    state.input_history = {"older", "newer"};
    state.input = std::move(input);
    return state;
}

TEST(HistoryBrowsing, UpAndDownWalkTheHistoryAndRestoreTheDraft) {
    AppState state = with_history("abc");
    state.completion.candidates = {"alice"};

    // The first Up saves "abc" as the draft, shows the newest entry at index 1 and clears any
    // completion in progress.
    press(state, Key::Up);
    EXPECT_EQ(state.input, "newer");
    EXPECT_EQ(state.history_position, 1u);
    EXPECT_EQ(state.draft, "abc");
    EXPECT_EQ(state.completion, CompletionState{});

    press(state, Key::Up);
    EXPECT_EQ(state.input, "older");
    // At index 0 a further Up, held or not, stays on the oldest entry instead of wrapping.
    press(state, Key::Up, none, /*repeat=*/true);
    EXPECT_EQ(state.input, "older");
    EXPECT_EQ(state.history_position, 0u);

    press(state, Key::Down);
    EXPECT_EQ(state.input, "newer");
    state.completion.candidates = {"alice"};
    // Down past the newest entry puts the draft back, ends browsing and clears both the draft and
    // the completion, while the history itself is unchanged.
    press(state, Key::Down);
    EXPECT_EQ(state.input, "abc");
    EXPECT_FALSE(state.history_position);
    EXPECT_EQ(state.draft, "");
    EXPECT_EQ(state.completion, CompletionState{});
    EXPECT_EQ(state.input_history, (std::vector<std::string>{"older", "newer"}));

    // Not browsing: Down leaves the text alone.
    press(state, Key::Down);
    EXPECT_EQ(state.input, "abc");
}

TEST(HistoryBrowsing, HeldUpStepsOncePerRepeat) {
    AppState state;
    state.input_history = {"1", "2", "3"};
    press(state, Key::Up);
    // Three entries: Up and then two repeats move from "3" to "2" to "1", one step per event.
    press(state, Key::Up, none, true);
    press(state, Key::Up, none, true);
    EXPECT_EQ(state.input, "1");
}

TEST(HistoryBrowsing, EmptyHistoryDialogsAndModifiersLeaveTheComposer) {
    struct Case {
        const char* name;
        void (*setup)(AppState&);
        Modifiers modifiers;
    };
    // Each case must block Up: no history, an open dialog, or any modifier.
    const Case cases[] = {
        {"empty history", [](AppState& s) { s.input_history.clear(); }, none},
        {"settings open", [](AppState& s) { s.settings_open = true; }, none},
        {"server editor open", [](AppState& s) { s.server_editor_open = true; }, none},
        {"about open", [](AppState& s) { s.about_open = true; }, none},
        {"with shift", [](AppState&) {}, shift},
        {"with control", [](AppState&) {}, ctrl},
        {"with logo", [](AppState&) {}, Modifiers{.logo = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = with_history("abc");
        c.setup(state);
        press(state, Key::Up, c.modifiers);
        EXPECT_EQ(state.input, "abc");
        EXPECT_FALSE(state.history_position);
    }

    // A dialog opened while browsing also stops Down.
    AppState browsing = with_history("abc");
    press(browsing, Key::Up);
    browsing.about_open = true;
    // With a dialog open, Down keeps the history entry rather than restoring the draft.
    press(browsing, Key::Down);
    EXPECT_EQ(browsing.input, "newer");

    AppState panel = with_history("abc");
    // The channel list panel is not one of the dialogs, so Up still browses.
    panel.channel_list_open = true;
    press(panel, Key::Up);
    EXPECT_EQ(panel.input, "newer");
}

TEST(Escape, ClosesOneThingAtATimeInOrder) {
    AppState state;
    state.settings_open = true;
    state.server_editor_open = true;
    state.about_open = true;
    state.pending_close = BufferKey::channel("#a");
    state.channel_list_open = true;
    state.log_panel_open = true;

    // The order is settings, server editor, about, the pending close question, then the channel
    // list.
    press(state, Key::Escape);
    EXPECT_FALSE(state.settings_open);
    EXPECT_TRUE(state.server_editor_open);
    // A held key closes nothing more.
    press(state, Key::Escape, none, true);
    EXPECT_TRUE(state.server_editor_open);

    // Modifiers do not stop Escape, only a repeat does.
    press(state, Key::Escape, ctrl_shift);
    EXPECT_FALSE(state.server_editor_open);
    EXPECT_TRUE(state.about_open);
    press(state, Key::Escape);
    EXPECT_FALSE(state.about_open);
    EXPECT_TRUE(state.pending_close);
    press(state, Key::Escape);
    EXPECT_FALSE(state.pending_close);
    EXPECT_TRUE(state.channel_list_open);
    press(state, Key::Escape);
    EXPECT_FALSE(state.channel_list_open);
    // Escape never closes the log panel.
    press(state, Key::Escape);
    EXPECT_TRUE(state.log_panel_open);
}

TEST(CtrlK, OpensTheChannelListWithAnEmptyFilter) {
    struct Case {
        const char* name;
        std::string text;
        Modifiers modifiers;
        bool repeat;
        bool opens;
    };
    // The shifted "K" opens the list as well, and so does a held Ctrl+K; "k" alone or Ctrl with
    // another letter does not.
    const Case cases[] = {
        {"ctrl+k", "k", ctrl, false, true},
        {"ctrl+shift+K", "K", ctrl_shift, false, true},
        {"held", "k", ctrl, true, true},
        {"k alone", "k", none, false, false},
        {"ctrl with another letter", "j", ctrl, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.channel_filter = "lin";
        press(state, Key::Character, c.modifiers, c.repeat, c.text);
        EXPECT_EQ(state.channel_list_open, c.opens);
        EXPECT_EQ(state.channel_filter, c.opens ? "" : "lin");
    }

    AppState open;
    open.channel_list_open = true;
    open.channel_filter = "lin";
    open.settings_open = true;
    // An already open list only gets its filter cleared, and the open settings dialog stays open.
    press(open, Key::Character, ctrl, false, "k");
    EXPECT_TRUE(open.channel_list_open);
    EXPECT_EQ(open.channel_filter, "");
    EXPECT_TRUE(open.settings_open);
}

// #a and #b in the snapshot, a conversation with bob.
AppState with_buffers() {
    AppState state;
    state.snapshot.channels =
        client::SharedList<client::ChannelState>{client::ChannelState("#a"), client::ChannelState("#b")};
    state.snapshot.private_chats = client::SharedList<client::PrivateConversation>{client::PrivateConversation("bob")};
    state.active_buffer = BufferKey::channel("#a");
    return state;
}

// A buffer counts as having activity when its counters differ from the empty Activity.
bool counted(const AppState& state, const BufferKey& key) { return state.buffers.activity_of(key) != Activity{}; }

TEST(CycleBuffer, SkipsChannelsBeingLeftAndWraps) {
    // #b is being left, so the walk is #a then bob; the pending close, the completion and the new
    // buffer's counts are all cleared on arrival.
    AppState state = with_buffers();
    state.buffers.leave_asked("#b");
    state.pending_close = BufferKey::channel("#a");
    state.completion.candidates = {"x"};
    state.buffers.count_lines(BufferKey::private_chat("bob"), Activity{3, 1});
    state.buffers.count_lines(BufferKey::channel("#a"), Activity{2, 0});

    press(state, Key::Tab, ctrl);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("bob"));
    EXPECT_FALSE(state.pending_close);
    EXPECT_EQ(state.completion, CompletionState{});
    EXPECT_FALSE(counted(state, BufferKey::private_chat("bob")));

    // From bob the walk wraps back to #a, and #a's counts are cleared in turn.
    press(state, Key::Tab, ctrl);
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
    EXPECT_FALSE(counted(state, BufferKey::channel("#a")));

    press(state, Key::Tab, ctrl_shift);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("bob"));
    // Alt and logo do not matter; a held Tab does nothing more.
    press(state, Key::Tab, Modifiers{.control = true, .alt = true, .logo = true});
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
    press(state, Key::Tab, ctrl, /*repeat=*/true);
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
}

TEST(CycleBuffer, OrdersChannelsThenJoinsThenConversations) {
    AppState state = with_buffers();
    state.buffers.leave_asked("#a");
    // #b is listed already, so being joined again does not add it twice.
    state.buffers.join_asked("#new");
    state.buffers.join_asked("#b");
    state.buffers.open_private("Carol");
    // Visible order: #b, #new, bob, Carol. With no active buffer the walk counts from #b, so the
    // first step lands on #new.
    state.active_buffer.reset();

    std::vector<BufferKey> visited;
    for (int i = 0; i < 5; ++i) {
        cycle_buffer(state, 1);
        visited.push_back(*state.active_buffer);
    }
    // With no active buffer the walk starts from the first entry, so +1 gives the second.
    const std::vector<BufferKey> expected = {BufferKey::channel("#new"), BufferKey::private_chat("bob"),
                                             BufferKey::private_chat("Carol"), BufferKey::channel("#b"),
                                             BufferKey::channel("#new")};
    EXPECT_EQ(visited, expected);

    // An active buffer that is not listed is also counted from the first entry, #b, so -1 wraps
    // round to the last one, Carol.
    state.active_buffer = BufferKey::channel("#gone");
    cycle_buffer(state, -1);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("Carol"));
}

TEST(CycleBuffer, WalksTheSidebarsEntriesOncePerNameInTheirOrder) {
    AppState state = with_buffers();
    // Another spelling of a listed channel or conversation is that one; the
    // channels on their way follow in the sidebar's sorted order, not the set's.
    for (const char* name : {"#Delta", "#B", "#charlie", "#A"}) state.buffers.join_asked(name);
    state.buffers.open_private("BOB");
    state.buffers.open_private("amy");
    // #A is found as #a, so the first step lands on #b and six steps come back round to #a.
    state.active_buffer = BufferKey::channel("#A");

    const std::vector<BufferKey> sidebar = {BufferKey::channel("#a"),       BufferKey::channel("#b"),
                                            BufferKey::channel("#charlie"), BufferKey::channel("#Delta"),
                                            BufferKey::private_chat("amy"), BufferKey::private_chat("bob")};
    EXPECT_EQ(state.buffers.visible(state.snapshot), sidebar);
    std::vector<BufferKey> visited;
    for (std::size_t i = 0; i < sidebar.size(); ++i) {
        cycle_buffer(state, 1);
        visited.push_back(*state.active_buffer);
    }
    std::vector<BufferKey> expected(sidebar.begin() + 1, sidebar.end());
    expected.push_back(sidebar.front());
    EXPECT_EQ(visited, expected);
}

TEST(CycleBuffer, WithNoBuffersChangesNothing) {
    AppState state;
    state.pending_close = BufferKey::channel("#x");
    state.active_buffer = BufferKey::channel("#x");
    // With nothing to cycle, Ctrl+Tab leaves even the pending close question as it was.
    press(state, Key::Tab, ctrl);
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#x"));
    EXPECT_EQ(state.pending_close, BufferKey::channel("#x"));
}

// #a with members alice and alan, "al" typed.
AppState typing_in_channel() {
    AppState state;
    client::ChannelState chan("#a");
    chan.ensure_user("alice");
    chan.ensure_user("alan");
    state.snapshot.channels = client::SharedList<client::ChannelState>{chan};
    state.snapshot.nick = "me";
    state.active_buffer = BufferKey::channel("#a");
    state.input = "al";
    return state;
}

TEST(TabKey, CompletesOnlyWithoutModifiersAndNotWhenHeld) {
    AppState state = typing_in_channel();
    // Both members start with "al"; the first Tab gives alan, the next Tab moves on to alice, and
    // a held Tab is ignored.
    press(state, Key::Tab);
    EXPECT_EQ(state.input, "alan: ");
    press(state, Key::Tab, none, /*repeat=*/true);
    EXPECT_EQ(state.input, "alan: ");
    press(state, Key::Tab);
    EXPECT_EQ(state.input, "alice: ");

    // Control is left out here because Ctrl+Tab switches buffers instead.
    for (Modifiers modifiers : {shift, Modifiers{.alt = true}, Modifiers{.logo = true}}) {
        AppState other = typing_in_channel();
        press(other, Key::Tab, modifiers);
        EXPECT_EQ(other.input, "al");
        EXPECT_EQ(other.active_buffer, BufferKey::channel("#a"));
    }
}

}  // namespace
}  // namespace velorin::gui
