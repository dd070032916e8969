/*
 * Checks both transports against a real InspIRCd server started for each test: a client connects,
 * registers with NICK and USER, waits for the 001 welcome and quits. The fixture trusts the test
 * CA and starts the server in SetUp, so every test begins with a running server or stops at the
 * failed assertion with the server's message. read_until is the shared reader for both tests and
 * replies to PINGs while it searches.
 */
#include "support/inspircd.hpp"
#include "support/test_certificates.hpp"
#include "transport/transport.hpp"

#include <gtest/gtest.h>

namespace velorin::transport {
namespace {

using config::ServerConfig;
using config::TransportKind;

class InspircdTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::trust_test_ca();
        auto failure = server.start();
        // start returns an optional failure text; the streamed message is evaluated only when the
        // assertion fails, that is when it holds a value.
        ASSERT_FALSE(failure) << *failure;
    }

    // Reads lines until one contains `pattern`, within a bounded number of
    // polls, answering the server's PINGs.
    static std::optional<std::string> read_until(Transport& transport, std::string_view pattern) {
        // 40 polls bound the search: each read either yields a line or returns Idle, so a reply
        // that never comes ends in nullopt instead of a hang.
        for (int i = 0; i < 40; ++i) {
            auto outcome = transport.read_line();
            // An error or Closed ends the search at once with nullopt.
            if (!outcome || outcome->kind == ReadOutcome::Kind::Closed) {
                return std::nullopt;
            }
            // The PONG echoes everything after "PING ", terminator included: "PING :abc\r\n" gets
            // "PONG :abc\r\n"; the write's result is discarded.
            if (outcome->line.starts_with("PING ")) {
                (void)transport.write_line("PONG " + outcome->line.substr(5));
            }
            if (outcome->line.find(pattern) != std::string::npos) {
                return outcome->line;
            }
        }
        return std::nullopt;
    }

    test::InspircdServer server;
};

TEST_F(InspircdTransportTest, BothTransportsRegisterWithTheServer) {
    // The same registration runs over plain TLS and over secure WebSocket, each on its own port;
    // the trace names which one failed.
    for (auto [kind, port] : {std::pair{TransportKind::TlsTcp, server.tls_port()},
                              std::pair{TransportKind::SecureWebSocket, server.wss_port()}}) {
        SCOPED_TRACE(kind == TransportKind::TlsTcp ? "tls" : "wss");
        auto transport = connect_transport(ServerConfig("127.0.0.1", port, kind));
        ASSERT_TRUE(transport) << format_transport_error(transport.error());
        ASSERT_TRUE((*transport)->write_line("NICK tester\r\n"));
        ASSERT_TRUE((*transport)->write_line("USER tester 0 * :Tester\r\n"));
        auto welcome = read_until(**transport, " 001 tester ");
        ASSERT_TRUE(welcome) << server.log();
        // Lines come back with their CRLF ending over both transports.
        EXPECT_EQ(welcome->substr(welcome->size() - 2), "\r\n");
        ASSERT_TRUE((*transport)->write_line("QUIT :done\r\n"));
        EXPECT_TRUE(read_until(**transport, "ERROR"));
    }
}

TEST_F(InspircdTransportTest, AnUntrustedCertificateIsRefusedUnlessVerificationIsOff) {
    ServerConfig config("127.0.0.1", server.untrusted_tls_port(), TransportKind::TlsTcp);
    // Verification is on by default, so the self-signed certificate on that port fails in the
    // handshake.
    auto refused = connect_tls_tcp(config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, TransportError::Kind::TlsHandshake);

    // With verification off the same port is accepted and registration reaches the welcome.
    config.tls.verify_certificates = false;
    auto accepted = connect_tls_tcp(config);
    ASSERT_TRUE(accepted) << format_transport_error(accepted.error());
    ASSERT_TRUE((*accepted)->write_line("NICK tester\r\n"));
    ASSERT_TRUE((*accepted)->write_line("USER tester 0 * :Tester\r\n"));
    EXPECT_TRUE(read_until(**accepted, " 001 tester ")) << server.log();
}

}  // namespace
}  // namespace velorin::transport
