/*
 * Tests the TLS and secure WebSocket transports against scripted servers: connecting, certificate
 * checks, reading and splitting lines, write bounds, close handling, message size limits and
 * WebSocket redirects. Each scripted server runs its script for one client apart from the test,
 * and join waits for it to end before variables the script set are read. TransportTest trusts the
 * test CA in SetUp and uses the certificates made once per process. short_bounds shortens the
 * connect, handshake and send limits so cases that must hit one finish in about a second, and
 * read_past_idle absorbs the Idle outcomes of reads that return before data arrives.
 */
#include "support/scripted_servers.hpp"
#include "support/test_certificates.hpp"
#include "transport/transport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <type_traits>
#include <thread>
#include <vector>

namespace velorin::transport {

// A failing comparison shows the outcome or the error's text, not raw bytes.
inline void PrintTo(const ReadOutcome& outcome, std::ostream* os) {
    // Indexed by the enum's value, so the order must follow ReadOutcome::Kind: Line, Idle, Closed.
    static constexpr const char* kinds[] = {"Line", "Idle", "Closed"};
    *os << kinds[static_cast<int>(outcome.kind)];
    if (outcome.kind == ReadOutcome::Kind::Line) *os << ' ' << ::testing::PrintToString(outcome.line);
}
inline void PrintTo(const TransportError& error, std::ostream* os) { *os << format_transport_error(error); }

}  // namespace velorin::transport

namespace tl {
// Lets gtest print a failed expected by its error or value instead of raw bytes; the void branch
// needs if constexpr because *result has nothing to print then.
template <class T, class E>
void PrintTo(const expected<T, E>& result, std::ostream* os) {
    if (!result) {
        *os << "error: " << ::testing::PrintToString(result.error());
    } else if constexpr (std::is_void_v<T>) {
        *os << "success";
    } else {
        *os << ::testing::PrintToString(*result);
    }
}
}  // namespace tl

namespace velorin::transport {
namespace {

using namespace std::chrono_literals;
using config::ServerConfig;
using config::TransportKind;
using Clock = std::chrono::steady_clock;
using test::ScriptedTlsServer;
using test::ScriptedWssServer;

// The bounds of the steps that wait on the server, short enough that a case
// which must run into one is over in a second.
const TransportSettings short_bounds{.connect_bound = 1s, .handshake_bound = 1s, .send_bound = 1s};
using test::TlsPeer;
using test::WsEvent;
using test::WsPeer;
using Kind = TransportError::Kind;

// Nothing listens there: a transport that tried to connect would fail with Io.
constexpr std::uint16_t closed_port = 1;

// The host defaults to the loopback address that the test certificates name.
ServerConfig server_at(std::uint16_t port, TransportKind kind, std::string host = "127.0.0.1") {
    return ServerConfig(std::move(host), port, kind);
}

// Reads past Idle outcomes, within a bounded number of polls.
Result<ReadOutcome, TransportError> read_past_idle(Transport& transport) {
    // 20 polls bound the wait so a server that never sends ends the case with Idle instead of
    // hanging.
    for (int i = 0; i < 20; ++i) {
        auto outcome = transport.read_line();
        if (!outcome || outcome->kind != ReadOutcome::Kind::Idle) {
            return outcome;
        }
    }
    // After 20 Idle reads the result is Idle itself, which fails any comparison with a line.
    return ReadOutcome::idle();
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { test::trust_test_ca(); }
    // Initialised for every fixture instance, but test_certificates makes the files only on its
    // first call.
    const test::TestCertificates& certs = test::test_certificates();
};

TEST(FormatTransportError, GivesEachKindItsText) {
    // Each kind has a fixed prefix followed by ": " and the detail; invalid_server_config has no
    // detail, and unsupported_tls_option's detail is the option's name.
    const std::pair<TransportError, std::string> cases[] = {
        {TransportError::io("Connection refused"), "io error: Connection refused"},
        {TransportError::tls("no context"), "tls error: no context"},
        {TransportError::tls_handshake("bad cert"), "tls handshake error: bad cert"},
        {TransportError::websocket("closed"), "websocket error: closed"},
        {TransportError::invalid_server_config(), "invalid server config"},
        {TransportError::unsupported_tls_option("pinned_fingerprint"), "unsupported tls option: pinned_fingerprint"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(format_transport_error(error), text);
    }
}

TEST(QueueTextLines, SplitsOneMessageIntoLines) {
    struct Case {
        const char* name;
        std::string_view text;
        std::deque<std::string> lines;
    };
    // Any run of CRs before an LF counts as one terminator, empty lines are dropped, and a last
    // line without a terminator still gets CRLF: "A\r\r\n" gives "A\r\n", "PING :x" gives "PING
    // :x\r\n".
    const Case cases[] = {
        {"mixed terminators and an empty line", "A\r\nB\r\n\r\nC", {"A\r\n", "B\r\n", "C\r\n"}},
        {"terminator alone", "\r\n", {}},
        {"no line feed at all", "PING :x", {"PING :x\r\n"}},
        {"bare line feeds", "A\nB\n", {"A\r\n", "B\r\n"}},
        {"several carriage returns", "A\r\r\n", {"A\r\n"}},
        {"empty message", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue starts with OLD so each case also shows that new lines go after existing ones
        // and nothing is cleared.
        std::deque<std::string> queue{"OLD\r\n"};
        queue_text_lines(queue, c.text);
        std::deque<std::string> expected = c.lines;
        expected.push_front("OLD\r\n");
        EXPECT_EQ(queue, expected);
    }
}

TEST(ConnectTransport, RefusesAServerOfTheOtherKindWithoutConnecting) {
    // An attempt to connect to closed_port would fail with Io, so getting invalid_server_config
    // shows the kind was checked first.
    auto tls = connect_tls_tcp(server_at(closed_port, TransportKind::SecureWebSocket));
    ASSERT_FALSE(tls);
    EXPECT_EQ(tls.error(), TransportError::invalid_server_config());

    auto wss = connect_wss(server_at(closed_port, TransportKind::TlsTcp));
    ASSERT_FALSE(wss);
    EXPECT_EQ(wss.error(), TransportError::invalid_server_config());
}

TEST(ConnectTransport, ReportsARefusedConnectionAsIo) {
    auto result = connect_transport(server_at(closed_port, TransportKind::TlsTcp));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::Io);
}

TEST(ConnectTransport, GivesUpOnAnAddressThatNeverAnswers) {
    struct Case {
        const char* name;
        TransportKind kind;
        TransportError error;
    };
    const Case cases[] = {
        {"TLS", TransportKind::TlsTcp, TransportError::io("Connection timed out")},
        {"WSS", TransportKind::SecureWebSocket, TransportError::websocket("Connection timed out")},
    };
    // With short_bounds the connect gives up after 1 s; TLS reports the timeout as Io, WSS as a
    // WebSocket error, both with the same text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::DroppingListener port;
        auto transport = connect_transport(server_at(port.port(), c.kind), short_bounds);
        ASSERT_FALSE(transport);
        EXPECT_EQ(transport.error(), c.error);
    }
}

TEST(ConnectWss, RefusesTlsOptionsBeforeOpeningAnything) {
    struct Case {
        const char* name;
        config::TlsConfig tls;
        std::string option;
    };
    // The cases fix the order of the checks: verification off is reported before a pinned
    // fingerprint, a fingerprint before a client certificate, and a client key alone counts as a
    // client certificate.
    config::TlsConfig unverified;
    unverified.verify_certificates = false;
    unverified.pinned_fingerprint = "AB:CD";
    config::TlsConfig accepting;
    accepting.accept_invalid_certificates = true;
    config::TlsConfig pinned;
    pinned.pinned_fingerprint = "AB:CD";
    pinned.client_certificate = "client.pem";
    config::TlsConfig keyed;
    keyed.client_key = "client.key";
    const Case cases[] = {
        {"verification off comes first", unverified, "custom WSS certificate validation"},
        {"invalid certificates accepted", accepting, "custom WSS certificate validation"},
        {"fingerprint before client certificate", pinned, "WSS pinned_fingerprint"},
        {"client key alone", keyed, "WSS client certificates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On closed_port any error other than Io shows the refusal came before a connection was
        // tried.
        ServerConfig server = server_at(closed_port, TransportKind::SecureWebSocket);
        server.tls = c.tls;
        auto result = connect_transport(server);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), TransportError::unsupported_tls_option(c.option));
    }
}

TEST_F(TransportTest, TlsRefusesTlsOptionsAfterConnecting) {
    struct Case {
        const char* name;
        config::TlsConfig tls;
        std::string option;
    };
    // Same order as for WSS, but reported under names without the WSS prefix, and only once the
    // server is reached.
    config::TlsConfig both;
    both.pinned_fingerprint = "AB:CD";
    both.client_certificate = "client.pem";
    config::TlsConfig keyed;
    keyed.client_key = "client.key";
    const Case cases[] = {
        {"fingerprint comes first", both, "pinned_fingerprint"},
        {"client key alone", keyed, "client certificates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool handshake_started = false;
        ScriptedTlsServer server(certs.server, [&](TlsPeer&) { handshake_started = true; });
        ServerConfig config = server_at(server.port(), TransportKind::TlsTcp);
        config.tls = c.tls;
        auto result = connect_tls_tcp(config);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), TransportError::unsupported_tls_option(c.option));
        // The flag is set only if the script runs; after join it must still be false.
        server.join();
        EXPECT_FALSE(handshake_started);
    }
}

TEST_F(TransportTest, TlsVerifiesCertificatesUnlessTurnedOff) {
    struct Case {
        const char* name;
        const test::KeyPair* identity;
        bool verify_certificates;
        bool accept_invalid_certificates;
        bool connects;
    };
    // accept_invalid_certificates lets a failed verification through even while
    // verify_certificates stays true, both for an unknown issuer and for a host name mismatch.
    const Case cases[] = {
        {"trusted and matching", &certs.server, true, false, true},
        {"self-signed", &certs.untrusted, true, false, false},
        {"host name does not match", &certs.wrong_name, true, false, false},
        {"self-signed, verification off", &certs.untrusted, false, false, true},
        {"self-signed, invalid accepted", &certs.untrusted, true, true, true},
        {"host name does not match, invalid accepted", &certs.wrong_name, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTlsServer server(*c.identity, [](TlsPeer& peer) { peer.send("PING :hello\r\n"); });
        ServerConfig config = server_at(server.port(), TransportKind::TlsTcp);
        config.tls.verify_certificates = c.verify_certificates;
        config.tls.accept_invalid_certificates = c.accept_invalid_certificates;
        auto transport = connect_tls_tcp(config);
        if (c.connects) {
            ASSERT_TRUE(transport) << format_transport_error(transport.error());
            // Reading the script's PING proves the connection carries data after the handshake.
            EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PING :hello\r\n"));
        } else {
            ASSERT_FALSE(transport);
            EXPECT_EQ(transport.error().kind, Kind::TlsHandshake);
            // Only a substring of the detail is checked here; the full reasons are compared in
            // BothTransportsSayWhyTheyRefuseACertificate.
            EXPECT_NE(transport.error().detail.find("certificate verify failed"), std::string::npos)
                << transport.error().detail;
        }
    }
}

TEST_F(TransportTest, TlsKeepsALineCutByTheReadTimeout) {
    // The CR and the LF arrive 1.5 s apart, so the first read_line returns Idle with "PING :x\r"
    // held back; the next reads must join it with the LF rather than cut the line at the CR.
    ScriptedTlsServer server(certs.server, [](TlsPeer& peer) {
        peer.send("PING :x\r");
        std::this_thread::sleep_for(1500ms);
        peer.send("\nNEXT\r\n");
        // Keeps the connection open until the client writes DONE, so no close reaches the client
        // during the reads.
        peer.read_until("DONE", 5s);
    });
    auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
    ASSERT_TRUE(transport);
    EXPECT_EQ((*transport)->read_line(), ReadOutcome::idle());
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PING :x\r\n"));
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("NEXT\r\n"));
    ASSERT_TRUE((*transport)->write_line("DONE\r\n"));
}

TEST_F(TransportTest, TlsReadGivesUpWhileARecordTricklesIn) {
    ScriptedTlsServer server(certs.server, [](TlsPeer& peer) {
        // Waiting for GO makes the trickle begin only once the client is connected and about to
        // read.
        if (peer.read_until("GO\r\n")) {
            // About thirty encrypted bytes, 50 ms apart: far longer than one read may wait.
            peer.send_trickled("PING :slow\r\n", 50ms);
            peer.read_until("DONE", 5s);
        }
    });
    auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
    ASSERT_TRUE(transport);
    ASSERT_TRUE((*transport)->write_line("GO\r\n"));
    // The first read returns Idle instead of blocking until the trickled record is whole; a later
    // read hands out the complete line.
    EXPECT_EQ((*transport)->read_line(), ReadOutcome::idle());
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PING :slow\r\n"));
    ASSERT_TRUE((*transport)->write_line("DONE\r\n"));
}

TEST_F(TransportTest, TlsReadsLinesUntilTheServerClosesAndDropsTheLineItCut) {
    struct Case {
        const char* name;
        void (*end)(TlsPeer&);
    };
    // close sends close_notify and hang_up drops the connection without it; both must end in
    // Closed.
    const Case cases[] = {
        {"with close_notify", [](TlsPeer& peer) { peer.close(); }},
        {"without close_notify", [](TlsPeer& peer) { peer.hang_up(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTlsServer server(certs.server, [&](TlsPeer& peer) {
            peer.send("A\r\nB\n:bob!b@h PRIVMSG #a :the meeting is NOT cancel");
            c.end(peer);
        });
        auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
        ASSERT_TRUE(transport);
        EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("A\r\n"));
        // A lone LF also ends a line, and the line is handed out as received, without turning LF
        // into CRLF.
        EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("B\n"));
        // A line without its end is no message.
        EXPECT_EQ(read_past_idle(**transport), ReadOutcome::closed());
    }
}

TEST_F(TransportTest, TlsFailsOnBadInput) {
    struct Case {
        const char* name;
        std::string sent;
        std::string detail;
    };
    // One byte more than max_incoming_line_bytes with no terminator makes the read fail with Io
    // instead of buffering without limit.
    const Case cases[] = {
        {"a line that never ends", std::string(max_incoming_line_bytes + 1, 'a'), "line too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTlsServer server(certs.server, [&](TlsPeer& peer) {
            peer.send(c.sent);
            // Holds the connection open for 2 s so the failure comes from the length check, not
            // from a close.
            peer.read_until("never", 2s);
        });
        auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
        ASSERT_TRUE(transport);
        auto outcome = read_past_idle(**transport);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), TransportError::io(c.detail));
    }
}

TEST_F(TransportTest, TlsReplacesBytesThatAreNotUtf8AndKeepsReading) {
    ScriptedTlsServer server(certs.server, [&](TlsPeer& peer) {
        // Each byte that is not valid UTF-8, here 0xE9 and 0xFF, becomes U+FFFD, and the following
        // line is read normally.
        peer.send("PRIVMSG #a :caf\xE9 \xFF!\r\nPING :x\r\n");
        peer.read_until("never", 2s);
    });
    auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
    ASSERT_TRUE(transport);
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PRIVMSG #a :caf\uFFFD \uFFFD!\r\n"));
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PING :x\r\n"));
}

TEST_F(TransportTest, TlsWritesTheWholeLine) {
    std::optional<std::string> received;
    // The script reads up to the first CRLF, so received holds exactly what one write_line put on
    // the wire.
    ScriptedTlsServer server(certs.server, [&](TlsPeer& peer) { received = peer.read_until("\r\n"); });
    auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
    ASSERT_TRUE(transport);
    ASSERT_TRUE((*transport)->write_line("JOIN #chan\r\n"));
    // join waits for the script so received is written before it is compared.
    server.join();
    EXPECT_EQ(received, "JOIN #chan\r\n");
}

TEST_F(TransportTest, TlsWriteAfterTheServerLeftFailsWithIo) {
    ScriptedTlsServer server(certs.server, [](TlsPeer& peer) { peer.close(); });
    auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp));
    ASSERT_TRUE(transport);
    server.join();
    // The first write may still be taken by the kernel; a later one must fail, without SIGPIPE.
    Result<void, TransportError> written;
    // Loops while writes still succeed, at most 10 tries 20 ms apart, so the client has time to
    // learn of the peer's close.
    for (int i = 0; i < 10 && written; ++i) {
        written = (*transport)->write_line("PING :x\r\n");
        std::this_thread::sleep_for(20ms);
    }
    // SIGPIPE would kill the test process, so reaching this assertion shows the broken pipe came
    // back as an error.
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, Kind::Io);
}

TEST_F(TransportTest, TlsWriteGivesUpOnAServerThatTakesTooLittle) {
    struct Case {
        const char* name;
        std::size_t taken_per_step;
    };
    // At most 256 KiB per step of about 350 ms, 100 ms to discard and 250 ms of sleep, is roughly
    // 768 KiB within the 1 s bound, far below 64 MiB.
    const Case cases[] = {
        {"never reads", 0},
        // Every single send gets somewhere; the line as a whole does not.
        {"reads a little now and then", 256 * 1024},
    };
    // Far more than the socket buffers of both ends hold, or than the server takes in the bound.
    const std::string line = std::string(64 * 1024 * 1024, 'a') + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> finished = false;
        ScriptedTlsServer server(certs.server, [&](TlsPeer& peer) {
            // Far longer than the bound: only the bound can end the write.
            for (auto until = Clock::now() + 40s; !finished && Clock::now() < until;) {
                // discard takes up to taken_per_step bytes within 100 ms; 0 means the script never
                // reads.
                if (c.taken_per_step > 0) peer.discard(c.taken_per_step, 100ms);
                std::this_thread::sleep_for(250ms);
            }
        });
        auto transport = connect_tls_tcp(server_at(server.port(), TransportKind::TlsTcp), short_bounds);
        ASSERT_TRUE(transport);
        auto written = (*transport)->write_line(line);
        // Set as soon as the write returns, so the script's loop ends and the server can stop
        // instead of waiting out 40 s.
        finished = true;
        ASSERT_FALSE(written);
        // The failure is Io with the fixed text "send timed out", the same for a stalled and a
        // slow reader.
        EXPECT_EQ(written.error(), TransportError::io("send timed out"));
    }
}

TEST_F(TransportTest, WssSendsEachLineAsOneTextMessageWhileTheServerIsSilent) {
    std::optional<WsEvent> received;
    std::string origin, protocol, target;
    ScriptedWssServer server(certs.server, [&](WsPeer& peer) {
        origin = peer.request_field("Origin");
        protocol = peer.request_field("Sec-WebSocket-Protocol");
        target = peer.request_target();
        // Silent until the client speaks: a read that waited for the server would never let it.
        received = peer.next(5s);
        peer.send_text("DONE");
    });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
    ASSERT_TRUE(transport) << format_transport_error(transport.error());
    // The first read must return Idle while the server is silent, not block.
    EXPECT_EQ((*transport)->read_line(), ReadOutcome::idle());
    ASSERT_TRUE((*transport)->write_line("JOIN #chan\r\n"));
    // The server's "DONE" has no terminator; the transport appends CRLF.
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("DONE\r\n"));
    server.join();
    // The written line goes out unchanged, CRLF included, as one text message.
    EXPECT_EQ(received, (WsEvent{WsEvent::Kind::Text, "JOIN #chan\r\n"}));
    EXPECT_EQ(origin, "https://127.0.0.1");
    EXPECT_EQ(protocol, "");
    EXPECT_EQ(target, "/");
}

TEST_F(TransportTest, WssHandsOutTheLinesOfEachMessage) {
    ScriptedWssServer server(certs.server, [](WsPeer& peer) {
        // Empty lines and a message of only CRLF yield nothing; a binary message is read as text
        // too, its invalid byte replaced by U+FFFD (EF BF BD in UTF-8).
        peer.send_text("A\r\nB\r\n\r\nC");
        peer.send_text("\r\n");
        peer.send_binary("bin\xFF" "ary");
        peer.next(5s);
    });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
    ASSERT_TRUE(transport);
    for (const char* line : {"A\r\n", "B\r\n", "C\r\n", "bin\xEF\xBF\xBD" "ary\r\n"}) {
        EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line(line));
    }
    // Once the queued lines are used up, the next read is Idle.
    EXPECT_EQ((*transport)->read_line(), ReadOutcome::idle());
    ASSERT_TRUE((*transport)->write_line("QUIT\r\n"));
}

TEST_F(TransportTest, WssKeepsAMessageThatArrivesInParts) {
    ScriptedWssServer server(certs.server, [](WsPeer& peer) {
        // Two fragments of one text message 1.5 s apart: the first read is Idle, then the joined
        // message comes out as one line, never "first " alone.
        peer.send_text_part("PRIVMSG #a :first ", false);
        std::this_thread::sleep_for(1500ms);
        peer.send_text_part("second\r\n", true);
        peer.next(5s);
    });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
    ASSERT_TRUE(transport);
    EXPECT_EQ((*transport)->read_line(), ReadOutcome::idle());
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PRIVMSG #a :first second\r\n"));
    ASSERT_TRUE((*transport)->write_line("QUIT\r\n"));
}

TEST_F(TransportTest, WssDropsAMessageCutByTheEndOfTheConnection) {
    struct Case {
        const char* name;
        // False when the read may end in an error rather than Closed.
        bool closes_cleanly;
        void (*end)(WsPeer&);
    };
    // In both cases the unfinished fragment is never handed out as a line.
    const Case cases[] = {
        {"by a close frame", true, [](WsPeer& peer) { peer.send_close_frame(); }},
        // The server's end of the connection goes with the script.
        {"by the connection's end", false, [](WsPeer&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWssServer server(certs.server, [&](WsPeer& peer) {
            peer.send_text("PING :whole");
            peer.send_text_part(":bob!b@h PRIVMSG #a :the meeting is NOT cancel", false);
            std::this_thread::sleep_for(200ms);
            c.end(peer);
        });
        auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
        ASSERT_TRUE(transport);
        EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("PING :whole\r\n"));
        const auto outcome = read_past_idle(**transport);
        // Any successful outcome must be Closed; only a failure in the case without a close frame
        // is accepted, and checked by kind alone.
        if (c.closes_cleanly || outcome) {
            EXPECT_EQ(outcome, ReadOutcome::closed());
        } else {
            EXPECT_EQ(outcome.error().kind, Kind::WebSocket);
        }
        transport->reset();
        server.join();
    }
}

TEST_F(TransportTest, WssAnswersAPingAndReportsTheClose) {
    std::optional<WsEvent> answer;
    ScriptedWssServer server(certs.server, [&](WsPeer& peer) {
        // The client answers the ping on its own during reads: the first read is Idle while the
        // reply goes out, and the server then closes.
        peer.ping("p");
        answer = peer.next(5s);
        peer.close();
    });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
    ASSERT_TRUE(transport);
    EXPECT_EQ((*transport)->read_line(), ReadOutcome::idle());
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::closed());
    // As the session does after Closed; the server need not wait for the rest of the goodbye.
    transport->reset();
    server.join();
    // The Pong carries the ping's payload back.
    EXPECT_EQ(answer, (WsEvent{WsEvent::Kind::Pong, "p"}));
}

TEST_F(TransportTest, WssCloseFrameEndsTheConnectionWhileTheServerKeepsTcpOpen) {
    std::atomic<bool> finished = false;
    // The server sends the close frame but keeps TCP open until finished, so Closed must come from
    // the frame alone.
    ScriptedWssServer server(certs.server, [&](WsPeer& peer) {
        peer.send_text("BYE");
        peer.send_close_frame();
        for (auto until = Clock::now() + 30s; !finished && Clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
        }
    });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
    ASSERT_TRUE(transport);
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("BYE\r\n"));
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::closed());
    // Dropped while the server still holds the connection open.
    transport->reset();
    // Lets the script leave its wait loop instead of running for up to 30 s.
    finished = true;
}

TEST_F(TransportTest, WssTakesAMessageUpToTheLimitAndCallsALargerOneTooBig) {
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        Result<ReadOutcome, TransportError> outcome;
    };
    // full is exactly max_incoming_line_bytes including its CRLF and is accepted; half plus half
    // plus "a" is one byte over, so the limit applies to the joined message, not to each frame.
    const std::string full = std::string(max_incoming_line_bytes - 2, 'a') + "\r\n";
    const std::string half(max_incoming_line_bytes / 2, 'a');
    const auto too_big = fail(TransportError::websocket("message too big"));
    const Case cases[] = {
        {"exactly the limit", {full}, ReadOutcome::make_line(full)},
        {"one frame of 10 MB", {std::string(10 * 1024 * 1024, 'a')}, too_big},
        {"frames one byte over together", {half, half + "a"}, too_big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWssServer server(certs.server, [&](WsPeer& peer) {
            for (std::size_t i = 0; i < c.frames.size(); ++i) {
                // Only the last frame carries the final flag, so the frames form one message.
                peer.send_text_part(c.frames[i], i + 1 == c.frames.size());
            }
            peer.next(3s);
        });
        auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
        ASSERT_TRUE(transport);
        EXPECT_EQ(read_past_idle(**transport), c.outcome);
    }
}

TEST_F(TransportTest, BothTransportsSayWhyTheyRefuseACertificate) {
    struct Case {
        const char* name;
        const test::KeyPair* identity;
        std::string reason;
    };
    const Case cases[] = {
        {"self-signed", &certs.untrusted, "certificate verify failed: self-signed certificate"},
        {"host name does not match", &certs.wrong_name, "certificate verify failed: IP address mismatch"},
        {"expired", &certs.expired, "certificate verify failed: certificate has expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTlsServer tls_server(*c.identity, [](TlsPeer&) {});
        auto tls = connect_tls_tcp(server_at(tls_server.port(), TransportKind::TlsTcp));
        ASSERT_FALSE(tls);
        EXPECT_EQ(tls.error(), TransportError::tls_handshake(c.reason));

        ScriptedWssServer wss_server(*c.identity, [](WsPeer&) {});
        auto wss = connect_wss(server_at(wss_server.port(), TransportKind::SecureWebSocket));
        ASSERT_FALSE(wss);
        EXPECT_EQ(wss.error(), TransportError::websocket(c.reason));
    }
}

TEST_F(TransportTest, WssWriteGivesUpOnAServerThatStopsReading) {
    std::atomic<bool> finished = false;
    ScriptedWssServer server(certs.server, [&](WsPeer&) {
        // The script never reads and stays open for up to 20 s, so only the 1 s send bound can end
        // the write.
        for (auto until = std::chrono::steady_clock::now() + 20s; !finished && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
        }
    });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket), short_bounds);
    ASSERT_TRUE(transport);
    // Far more than the socket buffers of both ends hold, and nobody reads it.
    const std::string line = std::string(16 * 1024 * 1024, 'a') + "\r\n";
    // The WSS send timeout comes back as a WebSocket error, not as Io as on TLS.
    EXPECT_EQ((*transport)->write_line(line), fail(TransportError::websocket("send timed out")));
    finished = true;
}

TEST_F(TransportTest, WssGivesUpOnAServerThatNeverAnswersTheUpgrade) {
    // A plain TLS server that takes the upgrade request and never replies; the 1 s handshake bound
    // ends the wait with this text.
    ScriptedTlsServer server(certs.server, [](TlsPeer& peer) { peer.read_until("never", 30s); });
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket), short_bounds);
    ASSERT_FALSE(transport);
    EXPECT_EQ(transport.error(), TransportError::websocket("the server did not complete the handshake in time"));
}

// A TLS server that answers the upgrade request with a redirect.
ScriptedTlsServer::Script redirect_to(std::string location) {
    // location is captured by value because the returned script runs after redirect_to has
    // returned; the reply is a 302 naming it, and the connection stays open for 1 s.
    return [location](TlsPeer& peer) {
        if (peer.read_until("\r\n\r\n")) {
            peer.send("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
            peer.read_until("never", 1s);
        }
    };
}

TEST_F(TransportTest, WssFollowsUpToThreeRedirectsWithinTheServer) {
    std::string target;
    // Each listed path is one redirect before the WebSocket is served, so the script sees the last
    // target, /irc.
    ScriptedWssServer server(
        certs.server,
        [&](WsPeer& peer) {
            target = peer.request_target();
            peer.send_text("HELLO");
            peer.next(5s);
        },
        {"/one", "/two?x=1", "/irc"});
    // The host as the user wrote it, in another case than the redirects'.
    auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket, "LOCALHOST"));
    ASSERT_TRUE(transport) << format_transport_error(transport.error());
    EXPECT_EQ(read_past_idle(**transport), ReadOutcome::make_line("HELLO\r\n"));
    ASSERT_TRUE((*transport)->write_line("QUIT\r\n"));
    server.join();
    EXPECT_EQ(target, "/irc");

    // Four redirects are one more than the three followed, so the client stops with "too many
    // redirects".
    ScriptedWssServer looping(certs.server, nullptr, {"/a", "/b", "/c", "/d"});
    auto refused = connect_wss(server_at(looping.port(), TransportKind::SecureWebSocket, "localhost"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), TransportError::websocket("too many redirects"));
}

TEST_F(TransportTest, WssRefusesARedirectToAnotherHostOrPortWithoutOpeningAConnectionThere) {
    // Another address of this machine, and another port of the server's own.
    test::QuietListener other_address("127.0.0.2");
    test::QuietListener other_port("127.0.0.1");
    const std::string elsewhere = "127.0.0.2:" + std::to_string(other_address.port());
    const std::string next_door = "127.0.0.1:" + std::to_string(other_port.port());
    const std::pair<std::string, std::string> cases[] = {
        {"wss://" + elsewhere + "/", "redirected to another host: " + elsewhere + "; not followed"},
        {"wss://irc.elsewhere.example:6697/irc", "redirected to another host: irc.elsewhere.example:6697; not followed"},
        {"wss://[::1]:6697/", "redirected to another host: [::1]:6697; not followed"},
        {"wss://" + next_door + "/irc", "redirected to another port: " + next_door + "; not followed"},
        {"wss://127.0.0.1/", "redirected to another port: 127.0.0.1:443; not followed"},
    };
    for (const auto& [location, reason] : cases) {
        SCOPED_TRACE(location);
        ScriptedTlsServer server(certs.server, redirect_to(location));
        auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
        ASSERT_FALSE(transport);
        EXPECT_EQ(format_transport_error(transport.error()), "websocket error: " + reason);
    }
    // The listeners note any connection, so these show no connection was opened to a refused
    // target.
    EXPECT_FALSE(other_address.dialled());
    EXPECT_FALSE(other_port.dialled());
}

TEST_F(TransportTest, WssRefusesRedirectsToOtherSchemes) {
    // Only wss URLs are followed: ws, https and even a relative path are refused with the same
    // error.
    for (const char* location : {"ws://127.0.0.1:1/", "https://127.0.0.1:1/", "/elsewhere"}) {
        SCOPED_TRACE(location);
        ScriptedTlsServer server(certs.server, redirect_to(location));
        auto transport = connect_wss(server_at(server.port(), TransportKind::SecureWebSocket));
        ASSERT_FALSE(transport);
        EXPECT_EQ(transport.error(), TransportError::websocket("redirect to a URL that is not wss"));
    }
}

}  // namespace
}  // namespace velorin::transport
