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
    EXPECT_LE(std::stoll(stamp) - now, 1);
    EXPECT_GE(std::stoll(stamp) - now, 0);
}

TEST(BufferExists, FollowsTheSnapshotAndTheGuiSets) {
    AppState state;
    state.snapshot = snapshot_of({channel("#a"), channel("#leaving"), channel("#closed")},
                                 {conversation("bob"), conversation("hidden")});
    state.joining_channels = {"#joining", "#leaving"};
    state.leaving_channels = {"#leaving"};
    state.closed_channels = {"#closed"};
    state.open_privates = {"zoe"};
    state.closed_privates = {"hidden"};

    const std::pair<BufferKey, bool> cases[] = {
        {BufferKey::channel("#a"), true},
        {BufferKey::channel("#A"), false},
        {BufferKey::channel("#joining"), true},
        {BufferKey::channel("#leaving"), true},  // being joined again
        {BufferKey::channel("#closed"), false},
        {BufferKey::channel("#nowhere"), false},
        {BufferKey::channel("bob"), false},
        {BufferKey::private_chat("bob"), true},
        {BufferKey::private_chat("Bob"), false},
        {BufferKey::private_chat("zoe"), true},
        {BufferKey::private_chat("hidden"), false},
        {BufferKey::private_chat("#a"), false},
    };
    for (const auto& [key, exists] : cases) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(buffer_exists(state, key), exists);
    }
    state.joining_channels.erase("#leaving");
    EXPECT_FALSE(buffer_exists(state, BufferKey::channel("#leaving")));
}

TEST(ChooseFallbackBuffer, KeepsALiveBufferAndOtherwiseFollowsTheOrder) {
    AppState state;
    choose_fallback_buffer(state);
    EXPECT_FALSE(state.active_buffer.has_value());

    state.open_privates = {"zoe", "amy"};
    choose_fallback_buffer(state);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("zoe"));

    state.active_buffer.reset();
    state.snapshot = snapshot_of({}, {conversation("bob"), conversation("cid")});
    state.closed_privates = {"bob"};
    choose_fallback_buffer(state);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("cid"));

    // A live buffer stays, even with channels about.
    state.joining_channels = {"#joining"};
    choose_fallback_buffer(state);
    EXPECT_EQ(state.active_buffer, BufferKey::private_chat("cid"));

    state.active_buffer = BufferKey::private_chat("bob");
    choose_fallback_buffer(state);
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#joining"));

    state.snapshot = snapshot_of({channel("#a"), channel("#b")});
    state.active_buffer = BufferKey::channel("#a");
    state.closed_channels = {"#a"};
    choose_fallback_buffer(state);
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#b"));
}

TEST(CompareIgnoreAsciiCase, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string_view a, b;
        bool before;
    };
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

TEST(PrivateChatNames, MergesSnapshotAndOpenedSortedIgnoringCase) {
    AppState state;
    state.snapshot = snapshot_of({}, {conversation("Bob"), conversation("amy"), conversation("bob"),
                                      conversation("gone")});
    state.open_privates = {"Amy", "bob", "cid", "gone"};
    state.closed_privates = {"gone"};

    EXPECT_EQ(collect_private_chat_names(state), (std::vector<std::string>{"Bob", "amy", "bob"}));
    // Equal names but for case keep their order: snapshot first, then opened.
    EXPECT_EQ(private_chat_names(state), (std::vector<std::string>{"amy", "Amy", "Bob", "bob", "cid"}));
}

TEST(RemoveOpenPrivate, RemovesEveryExactEntry) {
    AppState state;
    state.open_privates = {"bob", "Bob", "bob", "cid"};
    remove_open_private(state, "bob");
    EXPECT_EQ(state.open_privates, (std::vector<std::string>{"Bob", "cid"}));
}

}  // namespace
}  // namespace velorin::gui
