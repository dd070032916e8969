#pragma once

#include "config/records.hpp"
#include "util/result.hpp"
#include "util/wakeup.hpp"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace velorin::transport {

// A transport failure: one kind plus the underlying library's or system's text.
struct TransportError {
    enum class Kind { Io, Tls, TlsHandshake, WebSocket, InvalidServerConfig, UnsupportedTlsOption };

    Kind kind = Kind::Io;
    std::string detail;

    static TransportError io(std::string detail) { return {Kind::Io, std::move(detail)}; }
    static TransportError tls(std::string detail) { return {Kind::Tls, std::move(detail)}; }
    static TransportError tls_handshake(std::string detail) { return {Kind::TlsHandshake, std::move(detail)}; }
    static TransportError websocket(std::string detail) { return {Kind::WebSocket, std::move(detail)}; }
    static TransportError invalid_server_config() { return {Kind::InvalidServerConfig, {}}; }
    static TransportError unsupported_tls_option(std::string option) {
        return {Kind::UnsupportedTlsOption, std::move(option)};
    }

    bool operator==(const TransportError&) const = default;
};

// "io error: ...", "invalid server config", ...
[[nodiscard]] std::string format_transport_error(const TransportError& error);

// The result of one successful read.
struct ReadOutcome {
    enum class Kind { Line, Idle, Closed };

    Kind kind = Kind::Idle;
    // The line with its terminator still attached; empty unless kind is Line.
    std::string line;

    static ReadOutcome make_line(std::string text) { return {Kind::Line, std::move(text)}; }
    static ReadOutcome idle() { return {Kind::Idle, {}}; }
    static ReadOutcome closed() { return {Kind::Closed, {}}; }

    bool operator==(const ReadOutcome&) const = default;
};

// How long a transport may take over the steps that wait on the server, and
// what ends a read's wait early. The program uses the defaults; tests shorten them.
struct TransportSettings {
    // Connecting to one address.
    std::chrono::milliseconds connect_bound{10000};
    // The TLS and WebSocket handshakes.
    std::chrono::milliseconds handshake_bound{10000};
    // Sending one line.
    std::chrono::milliseconds send_bound{10000};
    // Rung when the owner has something to send: a read waiting for the
    // server then returns Idle at once (and keeps returning it until cleared).
    std::shared_ptr<Wakeup> wakeup = {};
};

// The longest line or WebSocket message accepted from a server; a server that
// never ends its line must not grow our memory without bound.
inline constexpr std::size_t max_incoming_line_bytes = 1024 * 1024;

// The connected line channel to one server. Reads return after at most half a
// second so that the owner can interleave its own writes with reading.
// Destroying a transport closes the connection without a goodbye.
class Transport {
public:
    // The longest a read waits for data.
    static constexpr std::chrono::milliseconds read_wait{500};

    virtual ~Transport() = default;

    [[nodiscard]] virtual config::TransportKind kind() const = 0;
    // One line, Idle when nothing complete arrived in time (or the wakeup
    // rang), or Closed. A wait shorter than read_wait (0 included) lets a
    // reader that has lines of its own to hand on take only what has already arrived.
    [[nodiscard]] virtual Result<ReadOutcome, TransportError> read_line(std::chrono::milliseconds max_wait) = 0;
    [[nodiscard]] Result<ReadOutcome, TransportError> read_line() { return read_line(read_wait); }
    // One complete wire line, CR LF included.
    [[nodiscard]] virtual Result<void, TransportError> write_line(std::string_view line) = 0;
};

// TLS over TCP. A read waits at most 0.5 s; connecting to one address, the
// handshake and sending one line give up after their settings' bounds.
class TlsTcpTransport final : public Transport {
public:
    struct State;
    explicit TlsTcpTransport(std::unique_ptr<State> state);
    ~TlsTcpTransport() override;

    [[nodiscard]] config::TransportKind kind() const override { return config::TransportKind::TlsTcp; }
    using Transport::read_line;
    [[nodiscard]] Result<ReadOutcome, TransportError> read_line(std::chrono::milliseconds max_wait) override;
    [[nodiscard]] Result<void, TransportError> write_line(std::string_view line) override;

private:
    std::unique_ptr<State> state_;
};

// IRC lines carried in WebSocket Secure messages.
class WssTransport final : public Transport {
public:
    struct State;
    explicit WssTransport(std::unique_ptr<State> state);
    ~WssTransport() override;

    [[nodiscard]] config::TransportKind kind() const override { return config::TransportKind::SecureWebSocket; }
    using Transport::read_line;
    [[nodiscard]] Result<ReadOutcome, TransportError> read_line(std::chrono::milliseconds max_wait) override;
    [[nodiscard]] Result<void, TransportError> write_line(std::string_view line) override;

private:
    std::unique_ptr<State> state_;
};

// Picks the transport by the server's kind.
[[nodiscard]] Result<std::unique_ptr<Transport>, TransportError> connect_transport(const config::ServerConfig& server,
                                                                                  TransportSettings settings = {});
[[nodiscard]] Result<std::unique_ptr<TlsTcpTransport>, TransportError> connect_tls_tcp(
    const config::ServerConfig& server, TransportSettings settings = {});
[[nodiscard]] Result<std::unique_ptr<WssTransport>, TransportError> connect_wss(const config::ServerConfig& server,
                                                                                TransportSettings settings = {});

// Frees what the TLS library keeps for the calling thread (its error queue);
// a thread that is done with transports calls it before it tells others it
// has ended, so nothing of it outlives that news.
void release_thread_state();

// Frees what the TLS library keeps for the calling thread. A thread that used
// a transport calls it before it tells anyone it is done, so that nothing of
// it outlives a process that ends without waiting for the thread.
void release_thread_state();

// Splits one received WebSocket message into lines ending in CR LF; the end of
// the message ends its last line, and empty lines are dropped.
void queue_text_lines(std::deque<std::string>& queue, std::string_view text);

}  // namespace velorin::transport
