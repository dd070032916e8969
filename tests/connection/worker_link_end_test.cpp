// The worker against scripted servers that refuse what the user gave them or
// end the link with their own words: which nickname goes next, what the
// window is told and whether the worker tries again.

#include "connection/worker.hpp"

#include "support/scripted_servers.hpp"
#include "support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velorin::connection {
namespace {

using namespace std::chrono_literals;

// The log a window of these tests shows.
constexpr std::size_t log_lines = 120;
using client::LinkEnding;
using Clock = std::chrono::steady_clock;
using test::ScriptedTlsServer;
using test::TlsPeer;
using Cause = LinkEnding::Cause;

// One TLS server on loopback at the given port. The nickname doubles as the username, and the
// alternates default to none.
config::NetworkConfig network_at(std::uint16_t port, std::string nick, std::vector<std::string> alternates = {}) {
    config::NetworkConfig network("Prueba", config::IdentityConfig(nick, nick, "Worker Test"));
    network.identity.alternate_nicknames = std::move(alternates);
    network.servers.emplace_back("127.0.0.1", port, config::TransportKind::TlsTcp);
    return network;
}

// Every report until the worker has ended (it let go of the report channel)
// or the wait runs out.
std::vector<WorkerEvent> reports_until_finished(SessionHandle& handle, std::chrono::milliseconds wait = 20s) {
    std::vector<WorkerEvent> taken;
    const auto deadline = Clock::now() + wait;
    // Polling in 100 ms steps lets the deadline be checked even when no report comes.
    while (Clock::now() < deadline) {
        auto event = handle.events.recv_timeout(100ms);
        if (!event) {
            if (event.error() == RecvError::Disconnected) {
                // The thread itself ends a moment later, and frees the TLS
                // library's per-thread state only then: a test that ended
                // first would have the leak checker count it.
                std::this_thread::sleep_for(200ms);
                return taken;
            }
            continue;
        }
        taken.push_back(std::move(*event));
    }
    // Reached only if the channel stayed open until the deadline; the failure is recorded, but
    // what was collected is still returned for the test to inspect.
    ADD_FAILURE() << "the worker did not end";
    return taken;
}

// The worker's own events of these reports, of one kind.
template <class T>
std::vector<T> events_of(const std::vector<WorkerEvent>& reports) {
    // Flattens the Events batches in order, skipping status, snapshot and finished reports.
    std::vector<T> found;
    for (const WorkerEvent& report : reports) {
        if (const auto* batch = std::get_if<WorkerEvent::Events>(&report.value)) {
            for (const client::ClientEvent& event : batch->events) {
                if (const auto* wanted = std::get_if<T>(&event)) found.push_back(*wanted);
            }
        }
    }
    return found;
}

std::vector<std::string> lines_sent(const std::vector<WorkerEvent>& reports) {
    std::vector<std::string> lines;
    // The text of each LineSent event, in the order the worker sent them.
    for (const auto& sent : events_of<client::event::LineSent>(reports)) lines.push_back(sent.line);
    return lines;
}

// Reads the client's registration up to its USER line.
bool read_registration(TlsPeer& peer) { return peer.read_until("USER ").has_value() && peer.read_until("\r\n"); }

class WorkerLinkEnd : public ::testing::Test {
protected:
    // Trusts the test CA once for the whole suite, so the worker accepts the scripted server's
    // certificate.
    static void SetUpTestSuite() { test::trust_test_ca(); }
    const test::TestCertificates& certs = test::test_certificates();
};

TEST_F(WorkerLinkEnd, AnErroneousNicknameAtRegistrationTriesTheNextAtOnce) {
    ScriptedTlsServer server(certs.server, [](TlsPeer& peer) {
        if (!read_registration(peer)) return;
        // The refusal answers the registration itself, and the worker must send the configured
        // alternate without waiting.
        peer.send(":irc.test 432 * 9hex :Erroneous Nickname\r\n");
        if (!peer.read_until("NICK hex\r\n")) return;
        peer.send(":irc.test 001 hex :Welcome\r\n");
        peer.read_until("QUIT", 10s);
    });
    SessionHandle handle = spawn_session(network_at(server.port(), "9hex", {"hex"}), log_lines);
    const auto registered = [](const WorkerEvent& e) {
        const auto* status = std::get_if<WorkerEvent::Status>(&e.value);
        return status && status->status == client::ConnectionStatus::Registered;
    };
    std::vector<WorkerEvent> reports;
    // Collects reports until the Registered status arrives, then stops; the worker is still
    // running at that point.
    for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
        auto event = handle.events.recv_timeout(100ms);
        if (!event) continue;
        reports.push_back(std::move(*event));
        if (registered(reports.back())) break;
    }
    ASSERT_TRUE(!reports.empty() && registered(reports.back())) << "not registered";
    const std::vector<std::string> sent = lines_sent(reports);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "NICK hex"), sent.end());

    // The worker is ended and drained so that no thread outlives the test.
    ASSERT_TRUE(handle.disconnect());
    reports_until_finished(handle);
}

// With no alternates configured, the worker derives 9hex2, 9hex3 and 9hex4 from the nickname.
// After the fourth refusal it sends QUIT instead of another NICK.
TEST_F(WorkerLinkEnd, EveryNicknameRefusedEndsTheAttemptAndTheWorkerSaysWhy) {
    ScriptedTlsServer server(certs.server, [](TlsPeer& peer) {
        if (!read_registration(peer)) return;
        // Each NICK is refused, the first by the answer to the registration.
        for (int refused = 0; refused < 4; ++refused) {
            peer.send(":irc.test 432 * x :Erroneous Nickname\r\n");
            // Four refusals answer the registration and three NICKs. After the last one no NICK
            // follows, so reading is skipped when refused is 3.
            if (refused < 3 && !peer.read_until("NICK ")) return;
        }
        if (!peer.read_until("QUIT")) return;
        peer.send("ERROR :Closing link: (9hex@127.0.0.1) [Client exited]\r\n");
        peer.close();
    });
    SessionHandle handle = spawn_session(network_at(server.port(), "9hex"), log_lines);
    const std::vector<WorkerEvent> reports = reports_until_finished(handle);

    const std::vector<std::string> sent = lines_sent(reports);
    const std::vector<std::string> nicks_and_quit = {"NICK 9hex", "NICK 9hex2", "NICK 9hex3", "NICK 9hex4", "QUIT"};
    std::vector<std::string> tried;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(tried),
                 [](const std::string& line) { return line.starts_with("NICK ") || line.starts_with("QUIT"); });
    EXPECT_EQ(tried, nicks_and_quit);

    const auto lost = events_of<client::event::Disconnected>(reports);
    ASSERT_EQ(lost.size(), 1u);
    // The cause names every nickname tried, joined by a comma and a space.
    EXPECT_EQ(lost.front().ending, (LinkEnding{Cause::NicknamesRefused, "9hex, 9hex2, 9hex3, 9hex4"}));
    // No further attempt: the worker ends and says why.
    EXPECT_TRUE(events_of<client::event::Reconnecting>(reports).empty());
    ASSERT_FALSE(reports.empty());
    // The last report is Finished, with the refusal as its reason.
    ASSERT_TRUE(std::holds_alternative<WorkerEvent::Finished>(reports.back().value));
    EXPECT_EQ(std::get<WorkerEvent::Finished>(reports.back().value).reason, "not reconnecting after the server's refusal");
}

TEST_F(WorkerLinkEnd, TheServersReasonIsToldAndARefusedPasswordIsNotTriedAgain) {
    struct Case {
        const char* name;
        std::string said;
        // Chooses close over hang_up; only the plain ERROR case ends the link with hang_up.
        bool close_notify;
        LinkEnding ending;
        // Whether one Reconnecting event follows the loss (ERROR) or the worker ends (464, 465).
        bool tries_again;
    };
    const Case cases[] = {
        {"ERROR with its text",
         "ERROR :Closing link: (ana@127.0.0.1) [Registration timeout]\r\n",
         false,
         {Cause::ServerError, "Closing link: (ana@127.0.0.1) [Registration timeout]"},
         true},
        {"wrong server password",
         ":irc.test 464 * :Password incorrect\r\nERROR :Closing link: (ana@127.0.0.1) [Invalid password]\r\n",
         true,
         {Cause::PasswordRefused, "Password incorrect"},
         false},
        {"banned",
         ":irc.test 465 * :You are banned from this server\r\nERROR :Closing link: (ana@127.0.0.1) [K-Lined]\r\n",
         true,
         {Cause::Banned, "You are banned from this server"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One server per case; the script reads the case by reference, which outlives the server.
        ScriptedTlsServer server(certs.server, [&](TlsPeer& peer) {
            if (!read_registration(peer)) return;
            peer.send(c.said);
            if (c.close_notify) {
                peer.close();
            } else {
                peer.hang_up();
            }
        });
        SessionHandle handle = spawn_session(network_at(server.port(), "ana"), log_lines);
        std::vector<WorkerEvent> reports;
        // Stops at Finished or at a Reconnecting status, so the reports cover one link's end
        // whichever way the worker goes.
        for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
            auto event = handle.events.recv_timeout(100ms);
            if (!event) {
                if (event.error() == RecvError::Disconnected) break;
                continue;
            }
            reports.push_back(std::move(*event));
            const auto* status = std::get_if<WorkerEvent::Status>(&reports.back().value);
            if (std::holds_alternative<WorkerEvent::Finished>(reports.back().value) ||
                (status && status->status == client::ConnectionStatus::Reconnecting)) {
                break;
            }
        }
        const auto lost = events_of<client::event::Disconnected>(reports);
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost.front().ending, c.ending);
        // The reason text is exactly what format_link_ending makes of the expected ending.
        EXPECT_EQ(lost.front().reason, client::format_link_ending(c.ending));
        EXPECT_EQ(events_of<client::event::Reconnecting>(reports).size(), c.tries_again ? 1u : 0u);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(std::holds_alternative<WorkerEvent::Finished>(reports.back().value), !c.tries_again);
        (void)handle.disconnect();
        reports_until_finished(handle);
    }
}

}  // namespace
}  // namespace velorin::connection
