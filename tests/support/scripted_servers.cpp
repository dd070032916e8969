/*
 * Implements the loopback servers declared in the paired header. ScriptedTlsServer uses OpenSSL on
 * blocking sockets with 100 ms receive time-outs, on its own thread, running the script once per
 * accepted connection after a full handshake. ScriptedWssServer drives one Boost.Asio io_context
 * from its thread, using bounded run loops. It answers redirects first, then does the TLS
 * handshake, HTTP read and WebSocket accept before the script runs. Both hand the script a peer
 * that refers to a State living on the serving thread's stack, so a peer is valid only while its
 * script runs. QuietListener leaves connections queued; DroppingListener fills its accept queue
 * and later closes it.
 */
#include "support/scripted_servers.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace velorin::test {

namespace {

using Clock = std::chrono::steady_clock;

// Setup failures end the whole test process with errno's message rather than returning an error
// the caller could ignore.
[[noreturn]] void die(const char* what) {
    std::perror(what);
    std::abort();
}

// Port 0 leaves the choice to the kernel at bind time; address and port are stored in network byte
// order.
sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Callers always get a listening descriptor: any failure aborts. `port` is written only on
// success.
int listen_on_loopback(std::uint16_t& port, int backlog = 4) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        die("socket");
    }
    sockaddr_in address = loopback_address(0);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        die("listen on loopback");
    }
    // getsockname reports the port the kernel picked for port 0, in network order.
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

// ---------------------------------------------------------------- TLS

struct TlsPeer::State {
    // ssl is owned and freed by the serving thread. received holds bytes read but not yet returned
    // by read_until. failed is sticky: once set, every later call gives up at once.
    SSL* ssl = nullptr;
    std::string received;
    bool failed = false;
};

// SSL_write may take only part of the bytes, so the sent prefix is dropped and the rest retried. A
// zero or negative result marks the connection failed for good.
bool TlsPeer::send(std::string_view bytes) {
    while (!bytes.empty() && !state_.failed) {
        int sent = SSL_write(state_.ssl, bytes.data(), static_cast<int>(bytes.size()));
        if (sent <= 0) {
            state_.failed = true;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return !state_.failed;
}

bool TlsPeer::send_trickled(std::string_view bytes, std::chrono::milliseconds gap) {
    if (state_.failed) {
        return false;
    }
    // Encrypt into memory, then put the record on the socket ourselves.
    BIO* socket = SSL_get_wbio(state_.ssl);
    // SSL_set0_wbio drops the reference to the BIO it replaces, so an extra reference keeps the
    // socket BIO alive while the memory BIO stands in for it.
    BIO_up_ref(socket);
    BIO* memory = BIO_new(BIO_s_mem());
    SSL_set0_wbio(state_.ssl, memory);
    // Encrypting into memory never blocks, so anything short of the full length counts as failure.
    const bool encrypted = SSL_write(state_.ssl, bytes.data(), static_cast<int>(bytes.size())) ==
                           static_cast<int>(bytes.size());
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    // The bytes are copied out first because setting the socket BIO back releases the memory BIO
    // and its buffer.
    std::string record(data, static_cast<std::size_t>(size > 0 ? size : 0));
    SSL_set0_wbio(state_.ssl, socket);
    if (!encrypted) {
        state_.failed = true;
        return false;
    }
    const int fd = SSL_get_fd(state_.ssl);
    // Each byte goes out in its own send, so a 40-byte record with a 10 ms gap takes about 400 ms.
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    for (char byte : record) {
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
            state_.failed = true;
            return false;
        }
        std::this_thread::sleep_for(gap);
    }
    return true;
}

// Buffered bytes are searched before any read, so data left over from an earlier call is served
// first. Example: with "A\r\nB\r\n" buffered and pattern "\r\n", this returns "A\r\n" and keeps
// "B\r\n".
std::optional<std::string> TlsPeer::read_until(std::string_view pattern, std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    for (;;) {
        std::size_t found = state_.received.find(pattern);
        if (found != std::string::npos) {
            std::string head = state_.received.substr(0, found + pattern.size());
            state_.received.erase(0, head.size());
            return head;
        }
        if (state_.failed || Clock::now() >= deadline) {
            return std::nullopt;
        }
        char chunk[4096];
        // With the 100 ms receive time-out, a quiet peer makes SSL_read return WANT_READ rather
        // than block, so the deadline is checked again about that often. A clean close or any
        // other error sets failed.
        int received = SSL_read(state_.ssl, chunk, sizeof chunk);
        if (received > 0) {
            state_.received.append(chunk, static_cast<std::size_t>(received));
            continue;
        }
        int error = SSL_get_error(state_.ssl, received);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            state_.failed = true;
        }
    }
}

// Reads at most what is still owed and at most one buffer, e.g. 20000 bytes go as 16384 and then
// 3616. Running out of time with bytes left still returns true; only a failure gives false.
bool TlsPeer::discard(std::size_t size, std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    while (size > 0 && !state_.failed && Clock::now() < deadline) {
        char chunk[16384];
        int received = SSL_read(state_.ssl, chunk, static_cast<int>(std::min(size, sizeof chunk)));
        if (received > 0) {
            size -= static_cast<std::size_t>(received);
            continue;
        }
        int error = SSL_get_error(state_.ssl, received);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            state_.failed = true;
        }
    }
    return !state_.failed;
}

bool TlsPeer::open() const { return !state_.failed; }

// close_notify is sent only on a connection still thought healthy. The descriptor is shut down
// rather than closed because the serving thread closes it after the script.
void TlsPeer::close() {
    if (!state_.failed) {
        SSL_shutdown(state_.ssl);
    }
    state_.failed = true;
    ::shutdown(SSL_get_fd(state_.ssl), SHUT_RDWR);
}

// No close_notify is sent, so the client sees the TCP connection end without a TLS close.
void TlsPeer::hang_up() {
    state_.failed = true;
    ::shutdown(SSL_get_fd(state_.ssl), SHUT_RDWR);
}

// The listener is bound before the thread starts, so port() is valid as soon as the constructor
// returns. A bad certificate or key aborts.
ScriptedTlsServer::ScriptedTlsServer(const KeyPair& identity, Script script, int connections) {
    listener_ = listen_on_loopback(port_);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, identity.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, identity.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        die("scripted TLS server: certificate");
    }
    // The thread owns the SSL context and frees it when done. It stops early when no client
    // arrives within 10 s or accept fails, so join cannot hang.
    thread_ = std::thread([this, context, script = std::move(script), connections] {
        for (int served = 0; served < connections; ++served) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 10000) != 1) break;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) break;
            // Short receive time-outs keep every read of the script bounded.
            timeval timeout{0, 100000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            TlsPeer::State state;
            state.ssl = SSL_new(context);
            SSL_set_fd(state.ssl, fd);
            // Receive time-outs surface here as WANT_READ and are retried until 5 s have passed.
            // The script runs only when the handshake completed.
            auto deadline = Clock::now() + 5s;
            int result;
            while ((result = SSL_accept(state.ssl)) != 1) {
                int error = SSL_get_error(state.ssl, result);
                if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || Clock::now() >= deadline) {
                    break;
                }
            }
            if (result == 1) {
                // The peer refers to this loop's local State, so the script must not keep it
                // beyond its own return.
                TlsPeer peer(state);
                script(peer);
            }
            // OpenSSL's error queue is per thread; clearing it keeps one connection's errors from
            // showing up while the next is served.
            ERR_clear_error();
            SSL_free(state.ssl);
            ::close(fd);
        }
        SSL_CTX_free(context);
    });
}

// Safe to call twice; the destructor calls it again.
void ScriptedTlsServer::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Joins first because the thread still polls and accepts on the listener being closed.
ScriptedTlsServer::~ScriptedTlsServer() {
    join();
    ::close(listener_);
}

// ---------------------------------------------------------------- WebSocket

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using WsStream = websocket::stream<asio::ssl::stream<tcp::socket>>;

namespace {

// FIN and opcode 8 (close), unmasked, two bytes of payload: code 1000.
constexpr unsigned char close_frame[] = {0x88, 0x02, 0x03, 0xE8};

// Runs the io_context until `done` or the deadline.
void run_until(asio::io_context& io, const bool& done, Clock::time_point deadline) {
    // run_one_until returns after one handler or at the deadline, so `done` is rechecked after
    // every handler.
    while (!done && Clock::now() < deadline) {
        io.run_one_until(deadline);
    }
}

}  // namespace

// request holds the upgrade request for request_field and request_target. events is filled both by
// next's read handler and by the control callback. reading marks an outstanding async_read: a read
// left running by a timed-out next carries over, and no second read starts.
struct WsPeer::State {
    asio::io_context& io;
    WsStream ws;
    http::request<http::string_body> request;
    std::deque<WsEvent> events;
    beast::flat_buffer buffer;
    bool reading = false;

    State(asio::io_context& io, tcp::socket socket, asio::ssl::context& context)
        : io(io), ws(std::move(socket), context) {}

    // Runs one operation to its end; true when it succeeded within `wait`. One
    // that outlasts the wait is ended by closing the connection, since its
    // handler refers to this call's locals.
    template <class Start>
    bool step(std::chrono::milliseconds wait, Start start) {
        // The handler captures these locals by reference. On time-out, closing the socket makes
        // the pending operation complete with an error, and run_one runs until its handler has
        // fired, before the locals go away.
        bool done = false;
        beast::error_code error;
        start([&](beast::error_code e, auto&&...) {
            done = true;
            error = e;
        });
        run_until(io, done, Clock::now() + wait);
        if (done) {
            return !error;
        }
        beast::error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
        while (!done) {
            io.run_one();
        }
        return false;
    }

    // The text flag chooses the opcode of the message that follows, text or binary.
    bool write(std::string_view bytes, bool text) {
        ws.text(text);
        return step(5s, [&](auto handler) { ws.async_write(asio::buffer(bytes.data(), bytes.size()), handler); });
    }
};

bool WsPeer::send_text(std::string_view text) { return state_.write(text, true); }
bool WsPeer::send_binary(std::string_view bytes) { return state_.write(bytes, false); }

// `last` becomes the frame's FIN bit, so calls with last=false followed by one with last=true make
// one fragmented text message.
bool WsPeer::send_text_part(std::string_view text, bool last) {
    state_.ws.text(true);
    return state_.step(5s, [&](auto handler) {
        state_.ws.async_write_some(last, asio::buffer(text.data(), text.size()), handler);
    });
}

bool WsPeer::ping(std::string_view payload) {
    return state_.step(5s, [&](auto handler) {
        state_.ws.async_ping(websocket::ping_data(payload.data(), payload.size()), handler);
    });
}

// Any failure or time-out is ignored; in that case step has closed the socket.
void WsPeer::close() {
    state_.step(2s, [&](auto handler) { state_.ws.async_close(websocket::close_code::normal, handler); });
}

bool WsPeer::send_close_frame() {
    // Written past Beast, which would wait for the answer and then close the
    // connection itself.
    return state_.step(5s, [&](auto handler) {
        asio::async_write(state_.ws.next_layer(), asio::buffer(close_frame), handler);
    });
}

// The handler captures the State by reference. Ping and pong events pushed by the control callback
// while a read is outstanding end this loop early. They are returned before that read's message,
// and the read stays pending for the next call.
std::optional<WsEvent> WsPeer::next(std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    State& s = state_;
    while (s.events.empty() && Clock::now() < deadline) {
        if (!s.reading) {
            s.reading = true;
            // The buffer is cleared only when a new read starts, never under a read still in
            // progress.
            s.buffer.clear();
            s.ws.async_read(s.buffer, [&s](beast::error_code error, std::size_t) {
                s.reading = false;
                if (error == websocket::error::closed) {
                    s.events.push_back({WsEvent::Kind::Closed, {}});
                } else if (error) {
                    s.events.push_back({WsEvent::Kind::Error, error.message()});
                } else {
                    s.events.push_back({s.ws.got_text() ? WsEvent::Kind::Text : WsEvent::Kind::Binary,
                                        beast::buffers_to_string(s.buffer.data())});
                }
            });
        }
        s.io.run_one_until(deadline);
    }
    if (s.events.empty()) {
        return std::nullopt;
    }
    WsEvent event = std::move(s.events.front());
    s.events.pop_front();
    return event;
}

// Beast compares field names case-insensitively; a missing field gives an empty string.
std::string WsPeer::request_field(std::string_view name) const {
    auto found = state_.request.find(beast::string_view(name.data(), name.size()));
    return found == state_.request.end() ? std::string() : std::string(found->value());
}

std::string WsPeer::request_target() const { return std::string(state_.request.target()); }

// Members are built in order: the io_context first, then the work guard that keeps run_one_until
// waiting instead of returning when no work is queued, and the acceptor on a kernel-chosen
// loopback port whose number is read last.
struct ScriptedWssServer::Impl {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    asio::ssl::context context{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::uint16_t port = acceptor.local_endpoint().port();
    std::thread thread;

    // Accepts one connection and answers its upgrade request with a redirect
    // to `path` here; false when no client came or the exchange failed.
    bool redirect(const std::string& path) {
        tcp::socket socket(io);
        bool done = false;
        beast::error_code error;
        acceptor.async_accept(socket, [&](beast::error_code e) {
            done = true;
            error = e;
        });
        // The accept is allowed 10 s for a client to arrive.
        run_until(io, done, Clock::now() + 10s);
        if (!done) {
            // No client came: the accept ends here, while its handler's locals exist.
            acceptor.close(error);
            while (!done) io.run_one();
            return false;
        }
        if (error) return false;
        asio::ssl::stream<tcp::socket> stream(std::move(socket), context);
        // Reuses done and error for each stage; the && below starts a stage only when the one
        // before succeeded within its 5 s.
        const auto step = [&](auto start) {
            done = false;
            start([&](beast::error_code e, auto&&...) {
                done = true;
                error = e;
            });
            run_until(io, done, Clock::now() + 5s);
            return done && !error;
        };
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        // A 302 Found response in HTTP/1.1. Location names localhost on this server's own port, so
        // a client that follows it connects here again.
        http::response<http::empty_body> response{http::status::found, 11};
        response.set(http::field::location, "wss://localhost:" + std::to_string(port) + path);
        response.prepare_payload();
        const bool answered =
            step([&](auto handler) { stream.async_handshake(asio::ssl::stream_base::server, handler); }) &&
            step([&](auto handler) { http::async_read(stream, buffer, request, handler); }) &&
            step([&](auto handler) { http::async_write(stream, response, handler); });
        // Closing makes any operation still pending after a time-out complete with an error, so
        // the wait below ends.
        beast::get_lowest_layer(stream).close(error);
        // Let an operation cut short finish while what it refers to exists.
        while (!done) io.run_one();
        return answered;
    }

    // Each redirect takes its own connection, in the order given. After a failure the acceptor is
    // closed and handlers ended by the close get 100 ms to run.
    void serve(const Script& script, const std::vector<std::string>& redirect_paths) {
        for (const std::string& path : redirect_paths) {
            if (!redirect(path)) {
                acceptor.close();
                io.run_for(100ms);
                return;
            }
        }
        if (!script) return;
        auto deadline = Clock::now() + 10s;
        tcp::socket socket(io);
        bool accepted = false;
        beast::error_code error;
        acceptor.async_accept(socket, [&](beast::error_code e) {
            accepted = true;
            error = e;
        });
        // The scripted connection has 10 s to arrive after the redirects.
        run_until(io, accepted, deadline);
        if (!accepted || error) {
            acceptor.close();
            io.run_for(100ms);
            return;
        }
        WsPeer::State state(io, std::move(socket), context);
        bool done = false;
        // The TLS handshake, the raw HTTP read of the upgrade request into state.request, and the
        // WebSocket accept of that same request each get 5 s. The script runs only if all three
        // succeed.
        state.ws.next_layer().async_handshake(asio::ssl::stream_base::server, [&](beast::error_code e) {
            done = true;
            error = e;
        });
        run_until(io, done, Clock::now() + 5s);
        if (done && !error) {
            done = false;
            http::async_read(state.ws.next_layer(), state.buffer, state.request,
                             [&](beast::error_code e, std::size_t) {
                                 done = true;
                                 error = e;
                             });
            run_until(io, done, Clock::now() + 5s);
        }
        if (done && !error) {
            done = false;
            state.buffer.clear();
            state.ws.async_accept(state.request, [&](beast::error_code e) {
                done = true;
                error = e;
            });
            run_until(io, done, Clock::now() + 5s);
        }
        if (done && !error) {
            // Ping and pong frames become events here; a close frame is not recorded here but
            // appears as a Closed event from next's read.
            state.ws.control_callback([&state](websocket::frame_type kind, beast::string_view payload) {
                if (kind == websocket::frame_type::ping) {
                    state.events.push_back({WsEvent::Kind::Ping, std::string(payload)});
                } else if (kind == websocket::frame_type::pong) {
                    state.events.push_back({WsEvent::Kind::Pong, std::string(payload)});
                }
            });
            WsPeer peer(state);
            script(peer);
        }
        // Dropping the guard lets the io_context run out of work. restart lets it run again after
        // an earlier run returned, and the 200 ms run lets handlers cut short by the close finish.
        beast::get_lowest_layer(state.ws).close(error);
        guard.reset();
        io.restart();
        io.run_for(200ms);
    }
};

// Asio throws when the certificate or key cannot be loaded, before any thread starts. The thread
// holds a raw Impl pointer, so the destructor joins before impl_ is freed.
ScriptedWssServer::ScriptedWssServer(const KeyPair& identity, Script script, std::vector<std::string> redirect_paths)
    : impl_(std::make_unique<Impl>()) {
    impl_->context.use_certificate_chain_file(identity.certificate.string());
    impl_->context.use_private_key_file(identity.key.string(), asio::ssl::context::pem);
    impl_->thread = std::thread([impl = impl_.get(), script = std::move(script), paths = std::move(redirect_paths)] {
        impl->serve(script, paths);
    });
}

std::uint16_t ScriptedWssServer::port() const { return impl_->port; }

void ScriptedWssServer::join() {
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

ScriptedWssServer::~ScriptedWssServer() { join(); }

// ---------------------------------------------------------------- Quiet listener

QuietListener::QuietListener(const std::string& address) {
    // The address must be IPv4 text; the port stays 0 so the system picks one.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    socklen_t size = sizeof where;
    if (listener_ < 0 || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&where), size) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        // Any failure aborts, so a constructed listener always has a bound port.
        die("quiet listener");
    }
    port_ = ntohs(where.sin_port);
}

QuietListener::~QuietListener() { ::close(listener_); }

// Never blocks: POLLIN on a listening socket means a connection waits in its queue. Nothing ever
// accepts it, so once true this stays true.
bool QuietListener::dialled() const {
    pollfd waiting{listener_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
}

// ---------------------------------------------------------------- Dropping port

struct DroppingListener::Impl {
    // fillers are the client sockets that occupy the accept queue. The mutex, condition variable
    // and stopping flag let the destructor end the hold early.
    int listener = -1;
    std::vector<int> fillers;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

DroppingListener::DroppingListener(std::chrono::milliseconds hold) : impl_(std::make_unique<Impl>()) {
    // A backlog of 0 still queues one connection; the second connect makes sure.
    impl_->listener = listen_on_loopback(port_, 0);
    const sockaddr_in address = loopback_address(port_);
    // The first connect must complete within 5 s, so it is known to sit in the queue. The second
    // may stay in progress with its SYN dropped, which is enough.
    for (int i = 0; i < 2; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            die("socket");
        }
        impl_->fillers.push_back(fd);
        // These sockets are non-blocking, so EINPROGRESS is the normal result of connect.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            die("connect to fill the accept queue");
        }
        pollfd waiting{fd, POLLOUT, 0};
        if (i == 0 && ::poll(&waiting, 1, 5000) != 1) {
            die("fill the accept queue");
        }
    }
    // Waits out the hold, or until the destructor sets stopping. Closing the listener and the
    // fillers then makes further connects get a reset.
    impl_->thread = std::thread([impl = impl_.get(), hold] {
        std::unique_lock lock(impl->mutex);
        impl->wake.wait_for(lock, hold, [impl] { return impl->stopping; });
        // Without a listener the system answers a SYN with a reset.
        ::close(impl->listener);
        for (int fd : impl->fillers) {
            ::close(fd);
        }
    });
}

// Wakes the thread early and joins it, so the descriptors are closed before Impl is freed.
DroppingListener::~DroppingListener() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->thread.join();
}

}  // namespace velorin::test
