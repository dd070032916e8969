#pragma once

// Small servers on 127.0.0.1 that serve one connection by a script running on
// their own thread, for byte-exact transport cases. Every wait is bounded.

#include "support/test_certificates.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velorin::test {

using namespace std::chrono_literals;

// The server's end of one TLS connection.
class TlsPeer {
public:
    struct State;
    explicit TlsPeer(State& state) : state_(state) {}

    // Sends the bytes as they are; false when the connection failed.
    bool send(std::string_view bytes);
    // Sends the bytes as one TLS record whose encrypted bytes go out one at a
    // time, `gap` apart.
    bool send_trickled(std::string_view bytes, std::chrono::milliseconds gap);
    // Reads until everything received so far contains `pattern`; returns it all
    // or nothing when the wait ends first.
    std::optional<std::string> read_until(std::string_view pattern, std::chrono::milliseconds wait = 5s);
    // Reads and drops up to `size` bytes, waiting no longer than `wait`; false
    // when the connection failed.
    bool discard(std::size_t size, std::chrono::milliseconds wait = 1s);
    // False once the connection failed or the client closed it.
    [[nodiscard]] bool open() const;
    // Sends close_notify and closes the socket.
    void close();
    // Closes the socket without close_notify, as a server that went away.
    void hang_up();

private:
    State& state_;
};

class ScriptedTlsServer {
public:
    using Script = std::function<void(TlsPeer&)>;

    // Serves `connections` connections one after another, each by the script.
    ScriptedTlsServer(const KeyPair& identity, Script script, int connections = 1);
    ~ScriptedTlsServer();
    ScriptedTlsServer(const ScriptedTlsServer&) = delete;
    ScriptedTlsServer& operator=(const ScriptedTlsServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // Waits for the scripts to end (they end by themselves when no client comes).
    void join();

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// What the WebSocket server saw arrive.
struct WsEvent {
    enum class Kind { Text, Binary, Ping, Pong, Closed, Error };
    Kind kind = Kind::Error;
    std::string payload;

    bool operator==(const WsEvent&) const = default;
};

// The server's end of one WebSocket Secure connection.
class WsPeer {
public:
    struct State;
    explicit WsPeer(State& state) : state_(state) {}

    bool send_text(std::string_view text);
    bool send_binary(std::string_view bytes);
    // One frame of a fragmented text message; `last` ends the message.
    bool send_text_part(std::string_view text, bool last);
    bool ping(std::string_view payload);
    // Sends a close frame and waits for the client's answer or the wait's end.
    void close();
    // Sends a close frame and nothing more: the connection stays open and
    // nothing is read from it.
    bool send_close_frame();
    // The next message or control frame, or nothing when the wait ends first.
    std::optional<WsEvent> next(std::chrono::milliseconds wait = 5s);
    // The upgrade request's header field, empty when absent.
    [[nodiscard]] std::string request_field(std::string_view name) const;
    [[nodiscard]] std::string request_target() const;

private:
    State& state_;
};

class ScriptedWssServer {
public:
    using Script = std::function<void(WsPeer&)>;

    // Answers its first connections' upgrade requests with a redirect to each
    // of `redirect_paths` in turn on localhost and its own port, then serves
    // the script on the next connection; without a script it only redirects.
    ScriptedWssServer(const KeyPair& identity, Script script, std::vector<std::string> redirect_paths = {});
    ~ScriptedWssServer();
    ScriptedWssServer(const ScriptedWssServer&) = delete;
    ScriptedWssServer& operator=(const ScriptedWssServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    void join();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A listener that accepts nothing and tells whether anyone connected: a
// connection the client opened waits in its accept queue.
class QuietListener {
public:
    // On a port the system picks; aborts when the address cannot be bound.
    explicit QuietListener(const std::string& address);
    ~QuietListener();
    QuietListener(const QuietListener&) = delete;
    QuietListener& operator=(const QuietListener&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] bool dialled() const;

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that drops connection attempts as a firewalled port
// does: its accept queue is full, so the system drops each further SYN. After
// `hold` it refuses them instead, so that a client waiting on the system's own
// connect time-out (minutes) fails quickly, and differently.
class DroppingListener {
public:
    explicit DroppingListener(std::chrono::milliseconds hold = 30s);
    ~DroppingListener();
    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
};

}  // namespace velorin::test
