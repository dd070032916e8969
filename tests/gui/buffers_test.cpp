/*
 * Tests the buffer helpers behind the sidebar: the tech log cap, the timestamp text, which channel
 * and private buffers exist, the fallback choice, and ASCII-only case-insensitive ordering. The
 * visible list merges the server snapshot with the user's own pending joins, leaves, opens and
 * closes. Names are matched under the snapshot's case mapping, so two spellings can be one buffer
 * or two as that mapping changes.
 */
#include "bin/gui/buffers.hpp"

#include "app_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace velorin::gui {
namespace {

using namespace testing;

TEST(TechLog, KeepsTheNewest120Lines) {
    AppState state;
    for (int i = 1; i <= 121; ++i) {
        push_log_line(state, std::to_string(i));
    }
    ASSERT_EQ(state.tech_log.size(), 120u);
    EXPECT_EQ(state.tech_log.front(), "2");
    EXPECT_EQ(state.tech_log.back(), "121");
}

TEST(UnixTimestampNow, IsTheCurrentSecondInDecimal) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string stamp = unix_timestamp_now();
    ASSERT_FALSE(stamp.empty());
    EXPECT_NE(stamp.front(), '0');
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
    // The stamp can be one second ahead if the clock turns between the two reads, but never
    // behind.
    EXPECT_LE(std::stoll(stamp) - now, 1);
    EXPECT_GE(std::stoll(stamp) - now, 0);
}

TEST(BufferExists, FollowsTheSnapshotAndWhatTheUserAsked) {
    AppState state;
    state.snapshot = snapshot_of({channel("#a"), channel("#leaving"), channel("#closed")},
                                 {conversation("bob"), conversation("hidden")});
    // These are requests the server has not confirmed: #leaving and #closed are asked to leave,
    // #joining is asked but not in the snapshot, zoe is opened locally, and hidden is closed.
    state.buffers.leave_asked("#leaving");
    state.buffers.leave_asked("#closed");
    state.buffers.leave_not_sent("#closed");
    state.buffers.join_asked("#joining");
    state.buffers.open_private("zoe");
    state.buffers.close_private("hidden", 0);

    // A channel key never matches a private chat of the same name, or the other way round. Leaving
    // or closing hides a buffer even while the snapshot still lists it.
    const std::pair<BufferKey, bool> cases[] = {
        {BufferKey::channel("#a"), true},
        // Another spelling under the server's case mapping is the same buffer.
        {BufferKey::channel("#A"), true},
        {BufferKey::channel("#joining"), true},
        {BufferKey::channel("#JOINING"), true},
        {BufferKey::channel("#leaving"), false},
        {BufferKey::channel("#closed"), false},
        {BufferKey::channel("#nowhere"), false},
        {BufferKey::channel("bob"), false},
        {BufferKey::private_chat("bob"), true},
        {BufferKey::private_chat("Bob"), true},
        {BufferKey::private_chat("zoe"), true},
        {BufferKey::private_chat("hidden"), false},
        {BufferKey::private_chat("HIDDEN"), false},
        {BufferKey::private_chat("#a"), false},
    };
    for (const auto& [key, exists] : cases) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(buffer_exists(state, key), exists);
    }
    // Joined again: shown again.
    state.buffers.join_asked("#leaving");
    EXPECT_TRUE(buffer_exists(state, BufferKey::channel("#leaving")));
    // The buffer list must still pass its own consistency check after a name moves from leaving
    // back to joining.
    EXPECT_TRUE(state.buffers.consistent());
}

TEST(ChooseFallbackBuffer, KeepsALiveBufferAndOtherwiseTakesTheSidebarsFirst) {
    AppState state;
    // With no buffers at all, the active buffer stays empty.
    choose_fallback_buffer(state);
    EXPECT_FALSE(state.active_buffer.has_value());

    state.buffers.open_private("zoe");
    state.buffers.open_private("amy");
    choose_fallback_buffer(state);
    // Of the two opened chats, amy sorts first in the sidebar and is chosen.
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("amy"));

    state.active_buffer.reset();
    state.snapshot = snapshot_of({}, {conversation("bob"), conversation("cid")});
    state.buffers.close_private("amy", 0);
    state.buffers.close_private("bob", 0);
    choose_fallback_buffer(state);
    // amy and bob are closed, which leaves cid as the only private buffer shown.
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("cid"));

    // A live buffer stays, even with channels about, under the sidebar's spelling.
    state.buffers.join_asked("#joining");
    state.active_buffer = BufferKey::private_chat("CID");
    choose_fallback_buffer(state);
    // The key is rewritten to the sidebar's spelling, cid, and is not replaced by another buffer.
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("cid"));

    state.active_buffer = BufferKey::private_chat("bob");
    choose_fallback_buffer(state);
    // bob is closed, so the first visible buffer is taken, and here that is the channel ahead of
    // the chat cid.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#joining"));

    state.snapshot = snapshot_of({channel("#a"), channel("#b")});
    state.active_buffer = BufferKey::channel("#a");
    state.buffers.leave_asked("#a");
    choose_fallback_buffer(state);
    // Asking to leave #a hides it at once, so #b takes its place without waiting for the server.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#b"));
}

TEST(ChooseFallbackBuffer, ChannelsOnTheirWayComeInTheSidebarsOrder) {
    AppState state;
    for (const char* name : {"#zeta", "#Alpha", "#mid", "#beta"}) state.buffers.join_asked(name);
    choose_fallback_buffer(state);
    // Folding ASCII case orders #Alpha, #beta, #mid, #zeta, and the first of these is chosen.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#Alpha"));
    EXPECT_EQ(state.buffers.visible(state.snapshot),
              (std::vector<BufferKey>{BufferKey::channel("#Alpha"), BufferKey::channel("#beta"),
                                      BufferKey::channel("#mid"), BufferKey::channel("#zeta")}));
}

TEST(CompareIgnoreAsciiCase, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string_view a, b;
        bool before;
    };
    // Each case asks whether a sorts strictly before b with only A-Z folded. #A and #a are equal,
    // so neither comes before the other.
    const Case cases[] = {
        {"abc", "ABD", true}, {"ABD", "abc", false}, {"ab", "abc", true}, {"abc", "ab", false},
        {"#A", "#a", false},  {"#a", "#A", false},   {"\xC3\x89", "\xC3\xA9", true},  // É before é by bytes
        {"\xC3\xA9", "\xC3\x89", false}, {"Zed", "alice", false}, {"", "a", true}, {"_", "a", true},
        {"[", "a", true},  // '[' sits between the upper and lower letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(compare_ignore_ascii_case(c.a, c.b), c.before);
    }
}

TEST(PrivateChatNames, MergesSnapshotAndOpenedOncePerNameSortedIgnoringCase) {
    AppState state;
    state.snapshot = snapshot_of({}, {conversation("Bob"), conversation("amy"), conversation("gone")});
    for (const char* nick : {"Amy", "bob", "cid", "gone", "[x]"}) state.buffers.open_private(nick);
    // gone stays hidden even though the snapshot still lists it.
    state.buffers.close_private("gone", 0);
    // "{X}" is "[x]" under the default mapping.
    state.buffers.open_private("{X}");

    // The snapshot's spelling wins for the conversations it lists.
    EXPECT_EQ(state.buffers.private_chat_names(state.snapshot), (std::vector<std::string>{"[x]", "amy", "Bob", "cid"}));
}

TEST(BufferList, ANewCaseMappingMakesNamesOneOrTwo) {
    AppState state;
    state.buffers.join_asked("#a[1]");
    state.buffers.join_asked("#A{1}");
    // Under the default mapping, brackets and braces fold together, so the second join names the
    // same channel and the first spelling is kept.
    EXPECT_EQ(state.buffers.visible(state.snapshot), std::vector<BufferKey>{BufferKey::channel("#a[1]")});

    // Under ascii the brackets differ: the name that is now another stays as asked.
    state.snapshot.case_mapping = client::CaseMapping::Ascii;
    // reconcile brings the list in line with the snapshot's new Ascii mapping before #A{1} is
    // asked for again.
    state.buffers.reconcile(state.snapshot, std::nullopt, "me");
    state.buffers.join_asked("#A{1}");
    EXPECT_EQ(state.buffers.visible(state.snapshot),
              (std::vector<BufferKey>{BufferKey::channel("#a[1]"), BufferKey::channel("#A{1}")}));
    // #A[1] still finds #a[1] because ASCII letters still fold, while #a{2} differs in its digit
    // and finds nothing.
    EXPECT_TRUE(buffer_exists(state, BufferKey::channel("#A[1]")));
    EXPECT_FALSE(buffer_exists(state, BufferKey::channel("#a{2}")));
}

}  // namespace
}  // namespace velorin::gui
