#include "connection/worker.hpp"

#include "support/inspircd.hpp"
#include "support/ports.hpp"
#include "support/scripted_servers.hpp"
#include "support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velorin::connection {
namespace {

using namespace std::chrono_literals;
using client::ConnectionStatus;
using Clock = std::chrono::steady_clock;
using client::SendQueue;

// A clock the test moves on itself: the worker's waits end when it says so,
// and take no real time.
class ManualClock : public std::enable_shared_from_this<ManualClock> {
public:
    [[nodiscard]] SendQueue::TimePoint now() const {
        std::lock_guard lock(mutex_);
        return now_;
    }

    void advance(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex_);
        now_ += by;
    }

    // Held by the worker's copies, so the worker may outlive the test.
    [[nodiscard]] WorkerClock worker_clock() {
        return {[self = shared_from_this()] { return self->now(); },
                [self = shared_from_this()](Receiver<client::SessionCommand>& commands, SendQueue::TimePoint until)
                    -> Result<client::SessionCommand, RecvError> {
                    // Looks at the channel often, in real time, until this clock reaches `until`.
                    while (true) {
                        auto command = commands.recv_timeout(2ms);
                        if (command || command.error() == RecvError::Disconnected) return command;
                        if (self->now() >= until) return fail(RecvError::Timeout);
                    }
                }};
    }

private:
    mutable std::mutex mutex_;
    SendQueue::TimePoint now_{std::chrono::hours(1)};
};


// The worker as a window with a log of this many lines starts it.
SessionHandle spawn(config::NetworkConfig network, WorkerTiming timing = {}) {
    constexpr std::size_t log_lines = 120;
    return spawn_session(std::move(network), log_lines, std::move(timing));
}

config::NetworkConfig network_at(std::uint16_t port, std::string nick, std::vector<std::string> auto_join = {}) {
    config::NetworkConfig network("Prueba", config::IdentityConfig(nick, nick, "Worker Test"));
    network.servers.emplace_back("127.0.0.1", port, config::TransportKind::TlsTcp);
    network.auto_join = std::move(auto_join);
    return network;
}

std::optional<WorkerEvent> next_event(SessionHandle& handle, std::chrono::milliseconds wait = 20s) {
    auto event = handle.events.recv_timeout(wait);
    if (!event) {
        return std::nullopt;
    }
    return std::move(*event);
}

template <class T>
const T* as(const std::optional<WorkerEvent>& event) {
    return event ? std::get_if<T>(&event->value) : nullptr;
}

std::optional<ConnectionStatus> status_of(const std::optional<WorkerEvent>& event) {
    const auto* status = as<WorkerEvent::Status>(event);
    return status ? std::optional(status->status) : std::nullopt;
}

// The one event of a batch of one, as the worker sends its own reports.
template <class T>
const T* single(const std::optional<WorkerEvent>& event) {
    const auto* batch = as<WorkerEvent::Events>(event);
    if (!batch || batch->events.size() != 1) {
        return nullptr;
    }
    return std::get_if<T>(&batch->events.front());
}

bool batch_sent(const WorkerEvent& event, std::string_view line) {
    const auto* batch = std::get_if<WorkerEvent::Events>(&event.value);
    return batch && std::any_of(batch->events.begin(), batch->events.end(), [&](const client::ClientEvent& e) {
               const auto* sent = std::get_if<client::event::LineSent>(&e);
               return sent && sent->line == line;
           });
}

// Takes reports until one satisfies `done`; all of them, that one last.
std::vector<WorkerEvent> take_until(SessionHandle& handle, const std::function<bool(const WorkerEvent&)>& done,
                                    std::chrono::milliseconds wait = 30s) {
    std::vector<WorkerEvent> taken;
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        auto event = handle.events.recv_timeout(100ms);
        if (!event) {
            if (event.error() == RecvError::Disconnected) {
                break;
            }
            continue;
        }
        taken.push_back(std::move(*event));
        if (done(taken.back())) {
            return taken;
        }
    }
    ADD_FAILURE() << "the awaited report did not arrive; " << taken.size() << " others did";
    return taken;
}

// The same, moving the clock past every reconnect wait on the way (and past
// the one the worker may be in already).
std::vector<WorkerEvent> take_until_reconnected(SessionHandle& handle, ManualClock& clock,
                                                const std::function<bool(const WorkerEvent&)>& done) {
    const auto longest_delay = 60s;
    clock.advance(longest_delay);
    return take_until(handle, [&](const WorkerEvent& event) {
        const auto* status = std::get_if<WorkerEvent::Status>(&event.value);
        if (status && status->status == ConnectionStatus::Reconnecting) clock.advance(longest_delay);
        return done(event);
    });
}

bool is_finished(const WorkerEvent& event) {
    return std::holds_alternative<WorkerEvent::Finished>(event.value);
}

// The worker has ended and released its end of the report channel.
void expect_worker_gone(SessionHandle& handle) {
    while (true) {
        auto event = handle.events.recv_timeout(20s);
        if (!event) {
            EXPECT_EQ(event.error(), RecvError::Disconnected);
            return;
        }
    }
}

// Checks the four reports of one failed attempt and its wait.
void expect_failed_attempt(SessionHandle& handle, std::uint64_t attempt, std::uint64_t delay) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Connected);
    const auto failed = next_event(handle);
    const auto* failure = single<client::event::ConnectionFailed>(failed);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->message.starts_with("transport error: ")) << failure->message;
    const auto waiting = next_event(handle);
    const auto* reconnecting = single<client::event::Reconnecting>(waiting);
    ASSERT_NE(reconnecting, nullptr);
    EXPECT_EQ(*reconnecting, (client::event::Reconnecting{attempt, delay}));
    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Reconnecting);
}

TEST(WorkerRefused, ReportsTheFailureWaitsTwoSecondsAndRefusesCommandsMeanwhile) {
    const auto port = test::unused_loopback_port();
    ASSERT_NE(port, 0);
    auto clock = std::make_shared<ManualClock>();
    SessionHandle handle = spawn(network_at(port, "ana"), WorkerTiming{.clock = clock->worker_clock()});

    expect_failed_attempt(handle, 1, 2);

    // Still waiting just before the delay is over: a message is refused.
    clock->advance(1999ms);
    ASSERT_TRUE(handle.send(client::SessionCommand::ChannelMessage{"#a", "hola"}));
    const auto refused = next_event(handle);
    ASSERT_NE(as<WorkerEvent::CommandFailed>(refused), nullptr);
    EXPECT_EQ(as<WorkerEvent::CommandFailed>(refused)->text, "esperando reconexión");

    // The next attempt comes when the delay is over (and the refused message is not replayed).
    clock->advance(1ms);
    const auto again = next_event(handle, 10s);
    EXPECT_EQ(status_of(again), ConnectionStatus::Connected);
    const auto failed = next_event(handle);
    ASSERT_NE(single<client::event::ConnectionFailed>(failed), nullptr);
    const auto second_wait = next_event(handle);
    const auto* second = single<client::event::Reconnecting>(second_wait);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, (client::event::Reconnecting{2, 5}));
    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Reconnecting);

    // Disconnect ends the five-second wait at once: nothing else comes first.
    ASSERT_TRUE(handle.disconnect());
    const auto finished = next_event(handle, 2s);
    ASSERT_NE(as<WorkerEvent::Finished>(finished), nullptr);
    EXPECT_EQ(as<WorkerEvent::Finished>(finished)->reason, "disconnect requested");
    expect_worker_gone(handle);

    auto late = handle.send(client::SessionCommand::List{});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "sending on a closed channel");
    EXPECT_EQ(handle.disconnect().error(), "sending on a closed channel");
}

TEST(WorkerRefused, FollowsTheDelayScheduleAndEndsWhenTheCommandChannelCloses) {
    const auto port = test::unused_loopback_port();
    ASSERT_NE(port, 0);
    auto clock = std::make_shared<ManualClock>();
    SessionHandle handle = spawn(network_at(port, "ana"), WorkerTiming{.clock = clock->worker_clock()});
    const std::uint64_t delays[] = {2, 5, 15, 30, 60, 60};
    for (std::uint64_t attempt = 1; attempt <= 6; ++attempt) {
        expect_failed_attempt(handle, attempt, delays[attempt - 1]);
        if (HasFatalFailure()) {
            return;
        }
        // The last wait is left to the closed channel.
        if (attempt < 6) clock->advance(std::chrono::seconds(delays[attempt - 1]));
    }

    { auto gone = std::move(handle.commands); }
    const auto finished = take_until(handle, is_finished);
    ASSERT_FALSE(finished.empty());
    EXPECT_EQ(std::get<WorkerEvent::Finished>(finished.back().value).reason, "disconnect requested");
    expect_worker_gone(handle);
}

TEST(WorkerConnecting, ServesDisconnectWhileTheServerNeverAnswers) {
    // Connecting there hangs as on a firewalled port.
    test::DroppingListener listener;
    SessionHandle handle = spawn(network_at(listener.port(), "ana"));
    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Connected);

    // A command waits for the attempt; Disconnect does not.
    ASSERT_TRUE(handle.send(client::SessionCommand::Join{{{"#a"}}}));
    ASSERT_TRUE(handle.disconnect());
    const auto finished = next_event(handle, 2s);
    ASSERT_NE(as<WorkerEvent::Finished>(finished), nullptr);
    EXPECT_EQ(as<WorkerEvent::Finished>(finished)->reason, "disconnect requested");
    expect_worker_gone(handle);
}

TEST(WorkerThread, DoesNotKeepTheProcessFromEnding) {
    // A listener that never answers: the worker sits in the TLS handshake.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const auto port = ntohs(address.sin_port);

    // The child process runs this test alone. A thread still running at exit
    // cannot be stopped by LeakSanitizer here, which would then take the
    // worker's memory for leaks; the child only has to end, so it skips that check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* previous = std::getenv("ASAN_OPTIONS");
    const std::string restore = previous ? previous : "";
    ::setenv("ASAN_OPTIONS", (restore + ":detect_leaks=0").c_str(), 1);
    EXPECT_EXIT(
        {
            SessionHandle handle = spawn(network_at(port, "ana"));
            (void)handle.events.recv_timeout(5s);
            // What closing the window does: the program ends with the worker still busy.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    if (previous) {
        ::setenv("ASAN_OPTIONS", restore.c_str(), 1);
    } else {
        ::unsetenv("ASAN_OPTIONS");
    }
    ::close(listener);
}

// The server's side of a connection, whatever carries it.
struct ServerLines {
    std::function<std::optional<std::string>(std::chrono::milliseconds)> next;
    std::function<bool(std::string_view)> send;
    // False once the client has closed the connection.
    std::function<bool()> open;
};

struct Arrival {
    SendQueue::TimePoint at;
    std::string line;
};

// What reached the server, when by the test's clock; filled on the server's thread.
struct Arrivals {
    mutable std::mutex mutex;
    std::vector<Arrival> lines;

    [[nodiscard]] std::vector<Arrival> taken() const {
        std::lock_guard lock(mutex);
        return lines;
    }
};

std::size_t count_privmsgs(const std::vector<Arrival>& lines) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [](const Arrival& a) { return a.line.starts_with("PRIVMSG #pace :"); }));
}

// Registers the client, then records what arrives until the client closes the
// connection: after the sixth PRIVMSG it sends a PING.
void pace_script(const ServerLines& server, Arrivals& arrivals, const ManualClock& clock) {
    int privmsgs = 0;
    const auto give_up = Clock::now() + 30s;
    while (server.open() && Clock::now() < give_up) {
        auto line = server.next(100ms);
        if (!line) continue;
        while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
        {
            std::lock_guard lock(arrivals.mutex);
            arrivals.lines.push_back({clock.now(), *line});
        }
        if (line->starts_with("USER ")) server.send(":irc.test 001 velp :Welcome\r\n");
        if (line->starts_with("PRIVMSG ") && ++privmsgs == 6) server.send("PING :mid\r\n");
    }
}

TEST(WorkerPace, ALongMessageGoesOutPacedWhilePingsAreAnsweredAtOnceAndDisconnectDropsTheRest) {
    test::trust_test_ca();
    const auto& certs = test::test_certificates();
    const client::SendPace pace{500ms, 2500ms};  // five at once, then two a second
    std::string text;
    while (text.size() < 12 * 400) text += "palabra ";

    for (config::TransportKind kind : {config::TransportKind::TlsTcp, config::TransportKind::SecureWebSocket}) {
        SCOPED_TRACE(kind == config::TransportKind::TlsTcp ? "TLS" : "WSS");
        auto clock = std::make_shared<ManualClock>();
        Arrivals arrivals;
        std::optional<test::ScriptedTlsServer> tls;
        std::optional<test::ScriptedWssServer> wss;
        if (kind == config::TransportKind::TlsTcp) {
            tls.emplace(certs.server, [&](test::TlsPeer& peer) {
                pace_script({[&](auto wait) { return peer.read_until("\r\n", wait); },
                             [&](std::string_view bytes) { return peer.send(bytes); }, [&] { return peer.open(); }},
                            arrivals, *clock);
            });
        } else {
            wss.emplace(certs.server, [&](test::WsPeer& peer) {
                bool open = true;
                pace_script({[&](auto wait) -> std::optional<std::string> {
                                 auto event = peer.next(wait);
                                 if (event && (event->kind == test::WsEvent::Kind::Closed ||
                                               event->kind == test::WsEvent::Kind::Error)) {
                                     open = false;
                                 }
                                 if (!event || event->kind != test::WsEvent::Kind::Text) return std::nullopt;
                                 return event->payload;
                             },
                             [&](std::string_view line) { return peer.send_text(line); }, [&] { return open; }},
                            arrivals, *clock);
            });
        }
        config::NetworkConfig network = network_at(tls ? tls->port() : wss->port(), "velp");
        network.servers.front().transport = kind;
        SessionHandle handle =
            spawn(network, WorkerTiming{.send_pace = pace, .clock = clock->worker_clock()});
        ASSERT_TRUE(handle.send(client::SessionCommand::ChannelMessage{"#pace", text}));

        // What the status bar would show, snapshot by snapshot, while the text drains.
        std::vector<std::size_t> unsent;
        const auto note = [&](const WorkerEvent& event) {
            if (const auto* snapshot = std::get_if<WorkerEvent::Snapshot>(&event.value)) {
                unsent.push_back(snapshot->snapshot.unsent_lines);
            }
        };
        // Takes the reports, as the window does, until the server has seen what `done` asks.
        const auto await = [&](const std::function<bool(const std::vector<Arrival>&)>& done) {
            const auto give_up = Clock::now() + 10s;
            while (!done(arrivals.taken())) {
                if (Clock::now() > give_up) return false;
                if (auto event = handle.events.recv_timeout(5ms)) note(*event);
            }
            return true;
        };
        const auto privmsgs_reach = [](std::size_t n) {
            return [n](const std::vector<Arrival>& lines) { return count_privmsgs(lines) >= n; };
        };

        // The burst; then each line once its time has come, the PING after the
        // sixth answered with the clock standing still.
        ASSERT_TRUE(await(privmsgs_reach(5)));
        clock->advance(pace.cost);
        ASSERT_TRUE(await(privmsgs_reach(6)));
        ASSERT_TRUE(await([](const std::vector<Arrival>& lines) {
            return std::any_of(lines.begin(), lines.end(), [](const Arrival& a) { return a.line == "PONG :mid"; });
        }));
        for (std::size_t n = 7; n <= 8; ++n) {
            clock->advance(pace.cost);
            ASSERT_TRUE(await(privmsgs_reach(n)));
        }
        ASSERT_TRUE(handle.disconnect());
        auto ending = take_until(handle, is_finished);
        for (const auto& event : ending) note(event);
        EXPECT_EQ(std::get<WorkerEvent::Finished>(ending.back().value).reason, "disconnect requested");
        if (tls) tls->join();
        if (wss) wss->join();

        const std::vector<Arrival> lines = arrivals.taken();
        std::vector<SendQueue::TimePoint> privmsg_at;
        std::optional<std::size_t> pong, quit;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].line.starts_with("PRIVMSG #pace :")) {
                EXPECT_FALSE(quit) << "a line went after the QUIT";
                privmsg_at.push_back(lines[i].at);
            }
            if (lines[i].line == "PONG :mid") pong = privmsg_at.size();
            if (lines[i].line == "QUIT :VelorinIRC GUI closing") quit = i;
        }
        // Five at once, then one per cost; the rest was dropped at Disconnect.
        ASSERT_EQ(privmsg_at.size(), 8u);
        for (std::size_t i = 0; i < privmsg_at.size(); ++i) {
            const auto step = i < 5 ? std::chrono::milliseconds(0) : pace.cost * static_cast<int>(i - 4);
            EXPECT_EQ(privmsg_at[i] - privmsg_at[0], step) << "line " << i + 1;
        }
        // Answered between the sixth and the seventh line, and the QUIT last.
        EXPECT_EQ(pong, 6u);
        EXPECT_EQ(quit, lines.size() - 1);

        // The count the window shows follows the drain and ends at nothing.
        ASSERT_FALSE(unsent.empty());
        const auto first_waiting = std::find_if(unsent.begin(), unsent.end(), [](std::size_t n) { return n > 0; });
        ASSERT_NE(first_waiting, unsent.end());
        EXPECT_TRUE(std::is_sorted(first_waiting, unsent.end(), std::greater<>()));
        EXPECT_GT(*first_waiting, unsent[unsent.size() - 2]) << "the count was not kept current";
        EXPECT_EQ(unsent.back(), 0u);
    }
}


// Registers the client and then answers only what `answer` lets through,
// recording every line; ends when the client closes the connection.
void quiet_script(test::TlsPeer& peer, Arrivals& arrivals, const ManualClock& clock,
                  const std::function<std::optional<std::string>(std::string_view)>& answer) {
    const auto give_up = Clock::now() + 30s;
    while (peer.open() && Clock::now() < give_up) {
        auto line = peer.read_until("\r\n", 100ms);
        if (!line) continue;
        while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
        {
            std::lock_guard lock(arrivals.mutex);
            arrivals.lines.push_back({clock.now(), *line});
        }
        if (line->starts_with("USER ")) peer.send(":irc.test 001 velk :Welcome\r\n");
        if (auto reply = answer(*line)) peer.send(*reply);
    }
}

std::size_t count_lines(const Arrivals& arrivals, std::string_view line) {
    const auto lines = arrivals.taken();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const Arrival& a) { return a.line == line; }));
}

bool status_is(const WorkerEvent& event, ConnectionStatus wanted) {
    const auto* status = std::get_if<WorkerEvent::Status>(&event.value);
    return status && status->status == wanted;
}

TEST(WorkerKeepalive, AsksAQuietLinkWithAPingAndCountsItLostWhenNothingAnswers) {
    test::trust_test_ca();
    auto clock = std::make_shared<ManualClock>();
    const WorkerTiming timing{.clock = clock->worker_clock()};
    Arrivals arrivals;
    std::atomic<int> pings{0};
    // The first connection answers the first PING only; the second is the reconnection.
    test::ScriptedTlsServer server(
        test::test_certificates().server,
        [&](test::TlsPeer& peer) {
            quiet_script(peer, arrivals, *clock, [&](std::string_view line) -> std::optional<std::string> {
                if (line.starts_with("PING ") && ++pings == 1) return ":irc.test PONG irc.test :velorin\r\n";
                return std::nullopt;
            });
        },
        2);
    SessionHandle handle = spawn(network_at(server.port(), "velk"), timing);
    take_until(handle, [](const WorkerEvent& e) { return status_is(e, ConnectionStatus::Registered); });
    const auto received = [](std::string_view text) {
        return [text](const WorkerEvent& e) {
            const auto* batch = std::get_if<WorkerEvent::Events>(&e.value);
            return batch && std::any_of(batch->events.begin(), batch->events.end(), [&](const client::ClientEvent& c) {
                       const auto* line = std::get_if<client::event::LineReceived>(&c);
                       return line && line->line.find(text) != std::string::npos;
                   });
        };
    };

    // Silent for the usual time: a PING, which the server answers.
    clock->advance(timing.ping_after);
    take_until(handle, received("PONG"));
    EXPECT_EQ(count_lines(arrivals, "PING :velorin"), 1u);
    // The answer counts as news: the next PING comes a whole silence later, and
    // the one unanswered for its time ends the link.
    clock->advance(timing.ping_after);
    take_until(handle, [](const WorkerEvent& e) { return batch_sent(e, "PING :velorin"); });
    clock->advance(timing.ping_answer);
    auto lost = take_until(handle, [](const WorkerEvent& e) { return status_is(e, ConnectionStatus::Reconnecting); });
    std::optional<client::event::Disconnected> told;
    std::optional<client::event::Reconnecting> waited;
    for (const WorkerEvent& report : lost) {
        const auto* batch = std::get_if<WorkerEvent::Events>(&report.value);
        for (const auto& event : batch ? batch->events : std::vector<client::ClientEvent>{}) {
            if (const auto* d = std::get_if<client::event::Disconnected>(&event)) told = *d;
            if (const auto* r = std::get_if<client::event::Reconnecting>(&event)) waited = *r;
        }
    }
    ASSERT_TRUE(told);
    EXPECT_EQ(told->reason, "ping timeout");
    // The connection had lasted: the schedule starts from its first delay.
    EXPECT_EQ(waited, (client::event::Reconnecting{1, 2}));

    // And the worker connects again when the delay is over.
    clock->advance(2s);
    take_until(handle, [](const WorkerEvent& e) { return status_is(e, ConnectionStatus::Registered); });
    ASSERT_TRUE(handle.disconnect());
    take_until(handle, is_finished);
    expect_worker_gone(handle);
    server.join();
}


// The delay told after a loss, from the reports up to the wait.
std::optional<client::event::Reconnecting> delay_told(SessionHandle& handle) {
    auto lost = take_until(handle, [](const WorkerEvent& e) { return status_is(e, ConnectionStatus::Reconnecting); });
    for (const WorkerEvent& report : lost) {
        const auto* batch = std::get_if<WorkerEvent::Events>(&report.value);
        if (!batch) continue;
        for (const auto& event : batch->events) {
            if (const auto* step = std::get_if<client::event::Reconnecting>(&event)) return *step;
        }
    }
    return std::nullopt;
}

TEST(WorkerBackoff, StartsAgainAfterARegistrationThatLastedAboutTenSeconds) {
    test::trust_test_ca();
    auto clock = std::make_shared<ManualClock>();
    const WorkerTiming timing{.clock = clock->worker_clock()};
    ASSERT_GE(timing.stable_after, 9s);
    ASSERT_LE(timing.stable_after, 11s);
    // Each connection registers and is dropped when the test says so.
    std::atomic<int> drops{0};
    std::atomic<int> served{0};
    test::ScriptedTlsServer server(
        test::test_certificates().server,
        [&](test::TlsPeer& peer) {
            const int mine = served++;
            bool registered = false;
            const auto give_up = Clock::now() + 30s;
            while (peer.open() && drops <= mine && Clock::now() < give_up) {
                auto line = peer.read_until("\r\n", 20ms);
                if (!registered && line && line->find("USER ") != std::string::npos) {
                    registered = peer.send(":irc.test 001 velb :Welcome\r\n");
                }
            }
            peer.close();
        },
        3);
    SessionHandle handle = spawn(network_at(server.port(), "velb"), timing);
    const auto registered = [&] {
        take_until(handle, [](const WorkerEvent& e) { return status_is(e, ConnectionStatus::Registered); });
    };

    // Dropped at once: the schedule's first delay.
    registered();
    ++drops;
    EXPECT_EQ(delay_told(handle), (client::event::Reconnecting{1, 2}));
    // Dropped just before it lasted: the schedule goes on.
    clock->advance(2s);
    registered();
    clock->advance(timing.stable_after - 1ms);
    ++drops;
    EXPECT_EQ(delay_told(handle), (client::event::Reconnecting{2, 5}));
    // A registration that lasted starts it again.
    clock->advance(5s);
    registered();
    clock->advance(timing.stable_after);
    ++drops;
    EXPECT_EQ(delay_told(handle), (client::event::Reconnecting{1, 2}));

    ASSERT_TRUE(handle.disconnect());
    take_until(handle, is_finished);
    expect_worker_gone(handle);
    server.join();
}

class WorkerSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::trust_test_ca(); }

    void SetUp() override {
        if (auto problem = server_.start()) {
            GTEST_SKIP() << "InspIRCd did not start: " << *problem;
        }
        watcher_.emplace(server_.plain_port());
        ASSERT_TRUE(watcher_->register_as("watcher"));
        ASSERT_TRUE(watcher_->send_line("JOIN #velorin"));
        ASSERT_TRUE(watcher_->read_until("366"));
    }

    void TearDown() override {
        watcher_.reset();
        server_.stop();
    }

    // Waits until the snapshot shows the worker's user in #velorin.
    static void wait_until_joined(SessionHandle& handle, std::string_view nick) {
        take_until(handle, [&](const WorkerEvent& event) {
            const auto* snapshot = std::get_if<WorkerEvent::Snapshot>(&event.value);
            if (!snapshot) {
                return false;
            }
            for (const auto& channel : snapshot->snapshot.channels) {
                if (channel.name == "#velorin" && channel.has_user(nick)) {
                    return true;
                }
            }
            return false;
        });
    }

    test::InspircdServer server_;
    std::optional<test::IrcTestClient> watcher_;
};

TEST_F(WorkerSession, RegistersCarriesOutCommandsAndSendsQuitOnDisconnect) {
    SessionHandle handle = spawn(network_at(server_.tls_port(), "velw", {"#velorin"}));

    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Connected);
    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Connected);
    const auto registration = next_event(handle);
    ASSERT_NE(as<WorkerEvent::Events>(registration), nullptr);
    EXPECT_TRUE(batch_sent(*registration, "NICK velw"));
    EXPECT_EQ(status_of(next_event(handle)), ConnectionStatus::Registering);
    // Its snapshot, unless the next burst's replaced it while it waited.
    take_until(handle, [](const WorkerEvent& e) { return std::holds_alternative<WorkerEvent::Snapshot>(e.value); });

    wait_until_joined(handle, "velw");
    ASSERT_TRUE(watcher_->read_until("JOIN"));

    // A command: its batch, the status and a snapshot; the line reaches the channel.
    ASSERT_TRUE(handle.send(client::SessionCommand::ChannelMessage{"#velorin", "hola desde el worker"}));
    auto sent = take_until(handle, [](const WorkerEvent& e) { return batch_sent(e, "PRIVMSG #velorin :hola desde el worker"); });
    EXPECT_NE(status_of(next_event(handle)), std::nullopt);
    EXPECT_NE(as<WorkerEvent::Snapshot>(next_event(handle)), nullptr);
    EXPECT_TRUE(watcher_->read_until("hola desde el worker"));

    // A command the session refuses is reported and the connection goes on.
    ASSERT_TRUE(handle.send(client::SessionCommand::ChannelMessage{"#velorin", "   "}));
    auto refused = take_until(handle, [](const WorkerEvent& e) {
        return std::holds_alternative<WorkerEvent::CommandFailed>(e.value);
    });
    EXPECT_EQ(std::get<WorkerEvent::CommandFailed>(refused.back().value).text,
              "invalid input: message cannot be empty");

    // What the server sends arrives in a snapshot.
    ASSERT_TRUE(watcher_->send_line("PRIVMSG #velorin :hola velw"));
    take_until(handle, [](const WorkerEvent& e) {
        const auto* snapshot = std::get_if<WorkerEvent::Snapshot>(&e.value);
        if (!snapshot) {
            return false;
        }
        for (const auto& channel : snapshot->snapshot.channels) {
            for (const auto& line : channel.messages) {
                if (line.text == "hola velw" && line.sender == "watcher") {
                    return true;
                }
            }
        }
        return false;
    });

    ASSERT_TRUE(handle.disconnect());
    auto ending = take_until(handle, is_finished);
    ASSERT_GE(ending.size(), 4u);
    const auto tail = ending.end() - 4;
    EXPECT_TRUE(batch_sent(tail[0], "QUIT :VelorinIRC GUI closing"));
    ASSERT_TRUE(std::holds_alternative<WorkerEvent::Status>(tail[1].value));
    EXPECT_EQ(std::get<WorkerEvent::Status>(tail[1].value).status, ConnectionStatus::Disconnecting);
    EXPECT_TRUE(std::holds_alternative<WorkerEvent::Snapshot>(tail[2].value));
    EXPECT_EQ(std::get<WorkerEvent::Finished>(tail[3].value).reason, "disconnect requested");
    expect_worker_gone(handle);

    const auto quit = watcher_->read_until("QUIT");
    ASSERT_TRUE(quit);
    EXPECT_NE(quit->find("VelorinIRC GUI closing"), std::string::npos) << *quit;
}

TEST_F(WorkerSession, EndsWithoutQuitWhenTheGuiDropsItsEnd) {
    SessionHandle handle = spawn(network_at(server_.tls_port(), "velu", {"#velorin"}));
    wait_until_joined(handle, "velu");
    ASSERT_TRUE(watcher_->read_until("JOIN"));

    { auto gone = std::move(handle.commands); }
    auto ending = take_until(handle, is_finished);
    ASSERT_FALSE(ending.empty());
    EXPECT_EQ(std::get<WorkerEvent::Finished>(ending.back().value).reason, "ui closed");
    for (const auto& event : ending) {
        EXPECT_FALSE(batch_sent(event, "QUIT :VelorinIRC GUI closing"));
    }
    expect_worker_gone(handle);

    const auto quit = watcher_->read_until("QUIT");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->find("VelorinIRC GUI closing"), std::string::npos) << *quit;
}

TEST_F(WorkerSession, AQuitTypedByTheUserEndsTheWorkerAsDisconnectDoes) {
    SessionHandle handle = spawn(network_at(server_.tls_port(), "velq", {"#velorin"}));
    wait_until_joined(handle, "velq");
    ASSERT_TRUE(watcher_->read_until("JOIN"));

    ASSERT_TRUE(handle.send(client::SessionCommand::Quit{"see you"}));
    auto ending = take_until(handle, is_finished);
    ASSERT_FALSE(ending.empty());
    EXPECT_TRUE(std::any_of(ending.begin(), ending.end(), [](const WorkerEvent& e) { return batch_sent(e, "QUIT :see you"); }));
    EXPECT_EQ(std::get<WorkerEvent::Finished>(ending.back().value).reason, "quit requested");
    // No further attempt: the worker is gone.
    expect_worker_gone(handle);

    const auto quit = watcher_->read_until("QUIT");
    ASSERT_TRUE(quit);
    EXPECT_NE(quit->find("see you"), std::string::npos) << *quit;
}

// The channel of that name in a snapshot report, or null.
const client::ChannelState* channel_in(const WorkerEvent& event, std::string_view name) {
    const auto* snapshot = std::get_if<WorkerEvent::Snapshot>(&event.value);
    return snapshot ? client::find_channel(snapshot->snapshot, name) : nullptr;
}

bool joined_in(const WorkerEvent& event, std::string_view name) {
    const client::ChannelState* channel = channel_in(event, name);
    return channel && channel->joined;
}

std::vector<client::LineEvent> events_of(const client::ChannelState& channel) {
    std::vector<client::LineEvent> out;
    for (const auto& line : channel.messages) out.push_back(line.event);
    return out;
}

TEST_F(WorkerSession, KeepsTheBuffersAcrossAnOutageAndJoinsAgainWhatTheUserWasIn) {
    // #keyed needs its key; the user joins it by hand.
    ASSERT_TRUE(watcher_->send_line("JOIN #keyed"));
    ASSERT_TRUE(watcher_->read_until("366"));
    ASSERT_TRUE(watcher_->send_line("MODE #keyed +k sesame"));
    ASSERT_TRUE(watcher_->read_until("MODE #keyed"));
    auto clock = std::make_shared<ManualClock>();
    SessionHandle handle =
        spawn(network_at(server_.tls_port(), "velk", {"#velorin"}), WorkerTiming{.clock = clock->worker_clock()});
    wait_until_joined(handle, "velk");
    ASSERT_TRUE(handle.send(client::SessionCommand::Join{{{"#keyed", "sesame"}}}));
    take_until(handle, [](const WorkerEvent& e) { return joined_in(e, "#keyed"); });
    ASSERT_TRUE(watcher_->send_line("PRIVMSG #keyed :said before the outage"));
    take_until(handle, [](const WorkerEvent& e) {
        const client::ChannelState* keyed = channel_in(e, "#keyed");
        return keyed && !keyed->messages.empty() && keyed->messages.back().text == "said before the outage";
    });

    // Down: the state stays, every channel waits to be joined again, a line tells the loss.
    server_.stop();
    auto lost = take_until(handle, [](const WorkerEvent& e) {
        const client::ChannelState* keyed = channel_in(e, "#keyed");
        return keyed && !keyed->joined;
    });
    const client::ChannelState& waiting = *channel_in(lost.back(), "#keyed");
    EXPECT_TRUE(waiting.rejoin);
    EXPECT_TRUE(waiting.users.empty());
    // In the server's own words: it said why it closed the link.
    EXPECT_EQ(waiting.messages.back().event, client::LineEvent::LinkClosedByServer);
    EXPECT_TRUE(channel_in(lost.back(), "#velorin")->rejoin);

    // Meanwhile a message is refused; closing #velorin is carried out on the
    // kept state, and a join is asked for at the return.
    ASSERT_TRUE(handle.send(client::SessionCommand::ChannelMessage{"#keyed", "lost?"}));
    auto refused = take_until(handle, [](const WorkerEvent& e) {
        return std::holds_alternative<WorkerEvent::CommandFailed>(e.value);
    });
    EXPECT_EQ(std::get<WorkerEvent::CommandFailed>(refused.back().value).text, "esperando reconexión");
    ASSERT_TRUE(handle.send(client::SessionCommand::Part{"#velorin", std::nullopt}));
    auto closed = take_until(handle, [](const WorkerEvent& e) {
        return std::holds_alternative<WorkerEvent::Snapshot>(e.value) && !channel_in(e, "#velorin");
    });
    ASSERT_NE(channel_in(closed.back(), "#keyed"), nullptr);
    ASSERT_TRUE(handle.send(client::SessionCommand::Join{{{"#later"}}}));

    // Up again: joined again with the key (the configured #velorin too), the history kept.
    if (auto problem = server_.restart()) GTEST_FAIL() << *problem;
    auto back = take_until_reconnected(handle, *clock, [](const WorkerEvent& e) {
        return joined_in(e, "#keyed") && joined_in(e, "#later");
    });
    EXPECT_TRUE(std::any_of(back.begin(), back.end(),
                            [](const WorkerEvent& e) { return batch_sent(e, "JOIN #keyed,#velorin,#later sesame"); }));
    const client::ChannelState& keyed = *channel_in(back.back(), "#keyed");
    EXPECT_EQ(keyed.key, "sesame");
    // ..., what was said, the loss, the return, the user's join.
    const std::vector<client::LineEvent> told = events_of(keyed);
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(keyed.messages[told.size() - 4].text, "said before the outage");
    EXPECT_EQ(std::vector<client::LineEvent>(told.end() - 3, told.end()),
              (std::vector<client::LineEvent>{client::LineEvent::LinkClosedByServer, client::LineEvent::ConnectionBack,
                                              client::LineEvent::Join}));

    ASSERT_TRUE(handle.disconnect());
    take_until(handle, is_finished);
    expect_worker_gone(handle);
}

// The delay that follows the loss the server causes by going down and up again.
std::optional<client::event::Reconnecting> delay_after_outage(SessionHandle& handle, test::InspircdServer& server) {
    if (auto problem = server.restart()) {
        ADD_FAILURE() << *problem;
        return std::nullopt;
    }
    auto lost = take_until(handle, [](const WorkerEvent& e) {
        const auto* batch = std::get_if<WorkerEvent::Events>(&e.value);
        return batch && std::any_of(batch->events.begin(), batch->events.end(), [](const client::ClientEvent& c) {
                   return std::holds_alternative<client::event::Reconnecting>(c);
               });
    });
    if (lost.empty()) return std::nullopt;
    for (const auto& event : std::get<WorkerEvent::Events>(lost.back().value).events) {
        if (const auto* step = std::get_if<client::event::Reconnecting>(&event)) return *step;
    }
    return std::nullopt;
}

TEST_F(WorkerSession, StartsTheScheduleAgainOnlyAfterAConnectionThatLasted) {
    auto clock = std::make_shared<ManualClock>();
    const WorkerTiming timing{.clock = clock->worker_clock()};
    SessionHandle handle = spawn(network_at(server_.tls_port(), "velr", {"#velorin"}), timing);

    wait_until_joined(handle, "velr");
    EXPECT_EQ(delay_after_outage(handle, server_), (client::event::Reconnecting{1, 2}));
    // Registered again, but lost just before it lasted: the schedule goes on.
    clock->advance(2s);
    wait_until_joined(handle, "velr");
    clock->advance(timing.stable_after - 1ms);
    EXPECT_EQ(delay_after_outage(handle, server_), (client::event::Reconnecting{2, 5}));
    // A connection that lasts starts it again at the first delay.
    clock->advance(5s);
    wait_until_joined(handle, "velr");
    clock->advance(timing.stable_after);
    EXPECT_EQ(delay_after_outage(handle, server_), (client::event::Reconnecting{1, 2}));

    ASSERT_TRUE(handle.disconnect());
    auto ending = take_until(handle, is_finished);
    ASSERT_FALSE(ending.empty());
    EXPECT_EQ(std::get<WorkerEvent::Finished>(ending.back().value).reason, "disconnect requested");
    expect_worker_gone(handle);
}

}  // namespace
}  // namespace velorin::connection
