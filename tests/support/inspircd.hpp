#pragma once

// A real InspIRCd server on 127.0.0.1 for integration tests, configured from
// scratch in a temporary folder, plus a plain-socket client to act as a second
// user. Every wait is bounded. The server sends each new client a PING that
// must be answered before registration completes.

#include "support/test_certificates.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velorin::test {

using namespace std::chrono_literals;

class InspircdServer {
public:
    InspircdServer() = default;
    ~InspircdServer();
    InspircdServer(const InspircdServer&) = delete;
    InspircdServer& operator=(const InspircdServer&) = delete;

    // Starts the server and waits until every listener accepts; an empty
    // result on success, otherwise what went wrong (with the server's log).
    [[nodiscard]] std::optional<std::string> start();
    // Stops the server when it runs and starts it again on the same ports, as
    // a server that went down and came back.
    [[nodiscard]] std::optional<std::string> restart();
    void stop();

    // Plain TCP, for the second-user helper.
    [[nodiscard]] std::uint16_t plain_port() const { return plain_port_; }
    // TLS with a certificate issued by the test CA.
    [[nodiscard]] std::uint16_t tls_port() const { return tls_port_; }
    // WebSocket over TLS, same certificate.
    [[nodiscard]] std::uint16_t wss_port() const { return wss_port_; }
    // TLS with a self-signed certificate nobody trusts.
    [[nodiscard]] std::uint16_t untrusted_tls_port() const { return untrusted_tls_port_; }

    [[nodiscard]] std::string log() const;

    // An operator account any client may log in to with OPER.
    static constexpr const char* oper_name = "tester";
    static constexpr const char* oper_password = "tester-password";

private:
    std::optional<std::string> launch(bool keep_ports);

    std::unique_ptr<TempFolder> folder_;
    pid_t pid_ = -1;
    std::uint16_t plain_port_ = 0;
    std::uint16_t tls_port_ = 0;
    std::uint16_t wss_port_ = 0;
    std::uint16_t untrusted_tls_port_ = 0;
};

// A second user on the plain listener: sends raw lines and reads until a
// pattern, answering server PINGs on the way.
class IrcTestClient {
public:
    explicit IrcTestClient(std::uint16_t port);
    ~IrcTestClient();
    IrcTestClient(const IrcTestClient&) = delete;
    IrcTestClient& operator=(const IrcTestClient&) = delete;

    [[nodiscard]] bool connected() const { return fd_ >= 0; }
    // Sends the line followed by CR LF.
    bool send_line(std::string_view line);
    // The first received line (without CR LF) that contains `pattern`; lines
    // before it are dropped. Nothing when the wait ends first.
    std::optional<std::string> read_until(std::string_view pattern, std::chrono::milliseconds wait = 10s);
    // NICK and USER, then waits for the welcome.
    bool register_as(std::string_view nick, std::chrono::milliseconds wait = 10s);

private:
    int fd_ = -1;
    std::string received_;
};

}  // namespace velorin::test
