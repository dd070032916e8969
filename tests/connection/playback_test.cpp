// A bouncer plays back what it holds each time the client connects: through
// a lost link and through Disconnect then Connect, every line is stored once.

#include "connection/worker.hpp"

#include "support/scripted_servers.hpp"
#include "support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace velorin::connection {
namespace {

using namespace std::chrono_literals;

// The log a window of these tests shows.
constexpr std::size_t log_lines = 120;
using Clock = std::chrono::steady_clock;

const char* const base_playback[] = {
    "@time=2026-12-17T09:00:01.000Z;msgid=p1 :alice!a@bnc PRIVMSG #bnc :first",
    "@time=2026-12-17T09:00:02.000Z;msgid=p2 :bob!b@bnc PRIVMSG #bnc :second",
    "@time=2026-12-17T09:00:03.000Z :alice!a@bnc PRIVMSG #bnc :third, without a msgid",
    "@time=2026-12-17T09:00:04.000Z;msgid=q1 :alice!a@bnc PRIVMSG velb :in private",
};

std::string new_line(int round) {
    return "@time=2026-12-17T09:10:0" + std::to_string(round) + ".000Z;msgid=n" + std::to_string(round) +
           " :alice!a@bnc PRIVMSG #bnc :new in round " + std::to_string(round);
}

// One connection to the bouncer: registration, the join, then all it holds
// (the lines of the earlier rounds included) and one new line. The first
// round drops the link; the others wait for the client's QUIT.
void bouncer_round(test::TlsPeer& peer, int round) {
    if (!peer.read_until("USER ") || !peer.read_until("\r\n")) return;
    peer.send(":bnc CAP * LS :server-time message-tags\r\n");
    if (!peer.read_until("CAP REQ") || !peer.read_until("\r\n")) return;
    peer.send(":bnc CAP * ACK :server-time message-tags\r\n");
    if (!peer.read_until("CAP END\r\n")) return;
    peer.send(":bnc 001 velb :Welcome\r\n");
    if (!peer.read_until("JOIN #bnc")) return;
    std::string lines = ":velb!u@bnc JOIN #bnc\r\n";
    for (const char* line : base_playback) lines += std::string(line) + "\r\n";
    for (int earlier = 1; earlier < round; ++earlier) lines += new_line(earlier) + "\r\n";
    lines += new_line(round) + "\r\n";
    peer.send(lines);
    if (round == 1) {
        peer.close();
        return;
    }
    (void)peer.read_until("QUIT", 20s);
}

const client::ChannelState* bnc_in(const WorkerEvent& event) {
    const auto* snapshot = std::get_if<WorkerEvent::Snapshot>(&event.value);
    return snapshot ? client::find_channel(snapshot->snapshot, "#bnc") : nullptr;
}

// Reports until a snapshot shows the round's new line; that snapshot.
std::optional<client::StateSnapshot> until_round_shown(SessionHandle& handle, int round) {
    const std::string wanted = "new in round " + std::to_string(round);
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
        auto event = handle.events.recv_timeout(100ms);
        if (!event) continue;
        const client::ChannelState* bnc = bnc_in(*event);
        // (A later snapshot may have taken the place of the one that showed it first.)
        if (bnc && std::any_of(bnc->messages.begin(), bnc->messages.end(),
                               [&](const client::MessageEntry& line) { return line.text == wanted; })) {
            return std::get<WorkerEvent::Snapshot>(event->value).snapshot;
        }
    }
    return std::nullopt;
}

// The worker's last snapshot once it has ended.
client::StateSnapshot until_finished(SessionHandle& handle, client::StateSnapshot last) {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        auto event = handle.events.recv_timeout(100ms);
        if (!event) {
            if (event.error() == RecvError::Disconnected) break;
            continue;
        }
        if (auto* snapshot = std::get_if<WorkerEvent::Snapshot>(&event->value)) last = std::move(snapshot->snapshot);
        if (std::holds_alternative<WorkerEvent::Finished>(event->value)) break;
    }
    return last;
}

std::vector<std::string> received_texts(const client::MessageHistory& lines) {
    std::vector<std::string> texts;
    for (const client::MessageEntry& line : lines) {
        if (line.kind == client::LineKind::Other) texts.push_back(line.text);
    }
    return texts;
}

TEST(BouncerPlayback, EachLineIsStoredOnceAcrossAReconnectAndAConnectAgain) {
    test::trust_test_ca();
    std::atomic<int> round{0};
    test::ScriptedTlsServer bouncer(test::test_certificates().server,
                                    [&](test::TlsPeer& peer) { bouncer_round(peer, ++round); }, 3);
    config::NetworkConfig network("Bouncer", config::IdentityConfig("velb", "velb", "Playback Test"));
    network.servers.emplace_back("127.0.0.1", bouncer.port(), config::TransportKind::TlsTcp);
    network.auto_join = {"#bnc"};
    network.preferred_capabilities = {"server-time", "message-tags"};

    // The link drops after the first playback; the worker connects again by itself.
    SessionHandle first = spawn_session(network, log_lines);
    ASSERT_TRUE(until_round_shown(first, 1));
    auto second_round = until_round_shown(first, 2);
    ASSERT_TRUE(second_round);
    ASSERT_TRUE(first.disconnect());
    const client::StateSnapshot left = until_finished(first, *second_round);

    // Connect again, carrying on from what the window shows, as it does.
    client::ClientState kept = client::state_from_snapshot(left);
    client::mark_connection_lost(kept, "disconnect requested");
    SessionHandle again = spawn_session(network, log_lines, {}, std::move(kept));
    auto third_round = until_round_shown(again, 3);
    ASSERT_TRUE(third_round);
    ASSERT_TRUE(again.disconnect());
    (void)until_finished(again, *third_round);
    bouncer.join();

    const client::ChannelState* bnc = client::find_channel(*third_round, "#bnc");
    ASSERT_NE(bnc, nullptr);
    EXPECT_EQ(received_texts(bnc->messages),
              (std::vector<std::string>{"first", "second", "third, without a msgid", "new in round 1",
                                        "new in round 2", "new in round 3"}));
    // Nothing counted that was not stored: no unread line for a copy.
    EXPECT_EQ(bnc->total_lines, bnc->messages.size());
    const client::PrivateConversation* alice = client::find_private(*third_round, "alice");
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(received_texts(alice->messages), std::vector<std::string>{"in private"});
    EXPECT_EQ(alice->total_lines, alice->messages.size());
}

}  // namespace
}  // namespace velorin::connection
