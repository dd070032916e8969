// The server's answers as the window tells them: in the buffer they name
// when the sidebar lists it, else where the user is, else as a notice; a
// refused join ends its joining state and says why, in the interface language.

#include "app_test_support.hpp"
#include "bin/gui/activity.hpp"
#include "bin/gui/notices.hpp"
#include "bin/gui/update.hpp"
#include "support/isolated.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

using namespace testing;
namespace ev = client::event;
using client::LineEvent;

class Answers : public ::testing::Test {
protected:
    Answers() : worker(attach_fake_worker(state)) {
        state.snapshot = snapshot_of({channel("#room", {"me", "bob"}, 2)}, {}, "me");
        state.active_buffer = BufferKey::channel("#room");
        state.ui.language = Language::English;
    }

    void deliver(std::vector<client::ClientEvent> events) {
        worker.send(WorkerEvent::Events{std::move(events)});
        (void)worker.run(state, worker.tick());
    }

    // The lines the window told in the buffer, in the interface language.
    std::vector<std::string> told(const BufferKey& key) const {
        std::vector<std::string> out;
        for (const ToldLine& line : state.buffers.told_lines(key)) {
            out.push_back(test::without_isolates(answer_line_text(state.ui.language, line.line)));
        }
        return out;
    }

    AppState state;
    FakeWorker worker;
};

TEST_F(Answers, ARefusedJoinEndsItsJoiningAndSaysWhyWhereTheUserLooks) {
    const struct {
        Language language;
        const char* line;
    } cases[] = {
        {Language::English, "Cannot join #keyed (Cannot join channel (incorrect channel key))"},
        {Language::Spanish, "No se puede entrar en #keyed (Cannot join channel (incorrect channel key))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        state.ui.language = c.language;
        state.buffers.clear();
        // The user waits in the channel being joined: it goes, and the reason shows where they land.
        state.buffers.join_asked("#keyed");
        state.active_buffer = BufferKey::channel("#keyed");
        deliver({ev::JoinFailed{"#keyed", 475, "Cannot join channel (incorrect channel key)"}});
        EXPECT_TRUE(joining_channels(state).empty());
        EXPECT_FALSE(shows(state, BufferKey::channel("#keyed")));
        EXPECT_EQ(state.active_buffer, BufferKey::channel("#room"));
        EXPECT_EQ(told(BufferKey::channel("#room")), std::vector<std::string>{c.line});
    }
}

TEST_F(Answers, AreToldInTheBufferTheyNameElseWhereTheUserIs) {
    // A conversation the user opened, that the client state has no line of yet.
    state.buffers.open_private("ghost");
    deliver({
        ev::ServerError{401, "ERR_NOSUCHNICK", "Ghost", "No such nick/channel"},
        ev::UnknownCommand{"FOO", "Unknown command"},
        ev::ServerError{404, "ERR_CANNOTSENDTOCHAN", "#room-001", "Cannot send to channel"},
        ev::UserAway{"ghost", "Gone fishing"},
        ev::Invited{"bob", "#secret"},
        ev::ServerNotice{"irc.test", "*** Maintenance at noon"},
        // Told by the client state already, in its own buffer.
        ev::ServerError{482, "ERR_CHANOPRIVSNEEDED", "#room", "You're not channel operator", "#room"},
    });
    EXPECT_EQ(told(BufferKey::private_chat("ghost")),
              (std::vector<std::string>{"Ghost: No such nick/channel", "ghost is away: Gone fishing"}));
    // Told away from where the user looks, they count as unread there.
    EXPECT_EQ(state.buffers.activity_of(BufferKey::private_chat("ghost")), (Activity{2, 0}));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#room")), Activity{});
    EXPECT_EQ(told(BufferKey::channel("#room")),
              (std::vector<std::string>{"FOO: Unknown command", "#room-001: Cannot send to channel",
                                        "bob invites you to #secret", "-irc.test- *** Maintenance at noon"}));
    // A channel target opens no conversation, and a server's notice none either.
    EXPECT_FALSE(shows(state, BufferKey::private_chat("#room-001")));
    EXPECT_FALSE(shows(state, BufferKey::private_chat("irc.test")));
    // The server notice is a notice line.
    EXPECT_TRUE(state.buffers.told_lines(BufferKey::channel("#room")).back().line.notice);
}

TEST_F(Answers, WithNoBufferShownTheyAreANoticeUntilOneIs) {
    state.active_buffer.reset();
    state.snapshot = snapshot_of({}, {}, "me");
    deliver({ev::ServerNotice{"irc.test", "*** Looking up your hostname"}});
    const Notice* notice = newest_notice(state);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(test::without_isolates(notice_text(state.ui.language, *notice)), "-irc.test- *** Looking up your hostname");
    // Registered: what the server said while registering is over.
    worker.send(WorkerEvent::Status{client::ConnectionStatus::Registered});
    (void)worker.run(state, worker.tick());
    EXPECT_EQ(newest_notice(state), nullptr);
}

TEST_F(Answers, ToldLinesKeepTheirPlaceAmongTheLinesThatFollow) {
    deliver({ev::ServerError{481, "ERR_NOPRIVILEGES", std::nullopt, "Permission Denied"}});
    // Two more lines arrive after the answer.
    client::ChannelState room = channel("#room", {"me", "bob"}, 4);
    worker.send(WorkerEvent::Snapshot{snapshot_of({room}, {}, "me")});
    (void)worker.run(state, worker.tick());
    const auto& lines = state.buffers.told_lines(BufferKey::channel("#room"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].after, 2u);
}

TEST_F(Answers, CountLikeOtherLinesAndOwnEchoesNeverMention) {
    state.active_buffer = BufferKey::channel("#other");
    client::ChannelState room = channel("#room", {"me", "bob"}, 2);
    state.buffers.reconcile(snapshot_of({room, channel("#other")}, {}, "me"), state.active_buffer, "me");
    room.push_line(client::new_event_line(LineEvent::ServerReply, {}, "You're not channel operator", "0", "#room"));
    // The server's echo of the user's own line, naming the user.
    room.push_channel_message("me", "me again, hello", false, false, client::LineKind::Other, "0");
    state.buffers.reconcile(snapshot_of({room, channel("#other")}, {}, "me"), state.active_buffer, "me");
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#room")), (Activity{1, 0}));
    state.snapshot = snapshot_of({room}, {}, "me");
    EXPECT_FALSE(mentions_me(state, room.messages.back()));
    client::MessageEntry from_bob = room.messages.back();
    from_bob.sender = "bob";
    EXPECT_TRUE(mentions_me(state, from_bob));
}

}  // namespace
}  // namespace velorin::gui
