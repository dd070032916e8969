#include "transport/tls_common.hpp"
#include "transport/transport.hpp"
#include "util/text.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <unistd.h>

#include <chrono>
#include <optional>

namespace velorin::transport {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Stream = websocket::stream<asio::ssl::stream<tcp::socket>>;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds read_bound = Transport::read_wait;
constexpr int max_redirects = 3;

struct Endpoint {
    std::string host;
    std::uint16_t port = 443;
    std::string target = "/";
};

std::string bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Only "wss" redirects are followed: anything else would leave TLS or this
// transport's kind behind.
std::optional<Endpoint> parse_wss_url(std::string_view url) {
    constexpr std::string_view scheme = "wss://";
    if (url.size() < scheme.size() || to_ascii_lower(url.substr(0, scheme.size())) != scheme) {
        return std::nullopt;
    }
    url.remove_prefix(scheme.size());
    std::size_t path_start = url.find_first_of("/?");
    std::string_view authority = url.substr(0, path_start);
    Endpoint endpoint;
    if (path_start != std::string_view::npos) {
        endpoint.target = std::string(url.substr(path_start));
        if (endpoint.target.front() == '?') {
            endpoint.target.insert(0, "/");
        }
    }
    std::string_view port_text;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        endpoint.host = std::string(authority.substr(1, close - 1));
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port_text = rest.substr(1);
        }
    } else {
        std::size_t colon = authority.rfind(':');
        endpoint.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
        }
    }
    if (endpoint.host.empty() || endpoint.host.find('@') != std::string::npos) {
        return std::nullopt;
    }
    if (!port_text.empty()) {
        unsigned value = 0;
        for (char c : port_text) {
            if (c < '0' || c > '9' || (value = value * 10 + static_cast<unsigned>(c - '0')) > 65535) {
                return std::nullopt;
            }
        }
        if (value == 0) {
            return std::nullopt;
        }
        endpoint.port = static_cast<std::uint16_t>(value);
    }
    return endpoint;
}

// Where a redirect points, as the reason for not following it names it.
std::string address_text(const Endpoint& endpoint) {
    return to_valid_utf8(bracketed(endpoint.host) + ":" + std::to_string(endpoint.port));
}

// A redirect is followed only to the server the user named: the password and
// everything the user types go to whoever answers there. Host names compare
// as DNS names do, ignoring ASCII case. The port must stay too: another port
// may be another service of that host, which the user never chose to trust.
std::optional<std::string> refuse_redirect(const config::ServerConfig& server, const Endpoint& next) {
    if (to_ascii_lower(next.host) != to_ascii_lower(server.host)) {
        return "redirected to another host: " + address_text(next) + "; not followed";
    }
    if (next.port != server.port) {
        return "redirected to another port: " + address_text(next) + "; not followed";
    }
    return std::nullopt;
}

bool is_redirect(http::status status) {
    switch (status) {
        case http::status::moved_permanently:
        case http::status::found:
        case http::status::see_other:
        case http::status::temporary_redirect:
        case http::status::permanent_redirect:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct WssTransport::State {
    // Declared first so that it outlives the stream and the handlers it holds.
    asio::io_context io;
    // Keeps run_one_until waiting instead of returning at once when only the
    // pending read is left.
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    asio::ssl::context context;
    std::optional<Stream> ws;
    std::deque<std::string> queue;

    // One read stays pending across calls, so a message that arrives in parts
    // is never lost to the half-second bound. The buffer's own limit bounds a
    // message: Beast's message limit would fail the connection by a closing
    // handshake and report whatever that ends in, long after.
    beast::flat_buffer buffer{max_incoming_line_bytes};
    bool reading = false;
    bool read_done = false;
    beast::error_code read_error;
    bool control_seen = false;
    // Beast answers a close frame and then waits for the server to close TCP,
    // which it need not do; the close frame alone ends the connection for us.
    bool close_seen = false;
    TransportSettings settings;
    // The wakeup's descriptor (a copy of it, this one closed with the
    // transport), waited on beside the read, and whether it turned readable.
    std::optional<asio::posix::stream_descriptor> wake;
    bool wake_armed = false;
    bool woken = false;

    State(SSL_CTX* native, TransportSettings given) : context(native), settings(std::move(given)) {
        if (settings.wakeup && settings.wakeup->fd() >= 0) {
            const int copy = ::dup(settings.wakeup->fd());
            if (copy >= 0) wake.emplace(io, copy);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ~State() {
        beast::error_code ignored;
        if (wake) wake->close(ignored);
        if (ws) {
            beast::get_lowest_layer(*ws).close(ignored);
            // Let the cancelled operations finish while everything they touch still exists.
            guard.reset();
            io.restart();
            io.run_for(std::chrono::milliseconds(200));
        }
    }

    void start_read() {
        buffer.clear();
        reading = true;
        read_done = false;
        ws->async_read(buffer, [this](beast::error_code error, std::size_t) {
            reading = false;
            read_done = true;
            read_error = error;
        });
    }

    // Waits for the wakeup beside the read; once rung it stays readable until
    // its owner clears it, so each read waits for it anew.
    void arm_wake() {
        if (!wake || wake_armed) return;
        wake_armed = true;
        wake->async_wait(asio::posix::stream_descriptor::wait_read, [this](beast::error_code error) {
            wake_armed = false;
            if (!error) woken = true;
        });
    }
};

namespace {

// Runs one asynchronous step of the connection to its end. A server that
// stops answering or reading must not hold the worker for ever: at the
// deadline the socket is closed, which ends the step.
template <class Start>
beast::error_code run_step(WssTransport::State& s, Clock::time_point deadline, Start start) {
    bool done = false;
    beast::error_code result;
    start([&](beast::error_code error, auto&&...) {
        done = true;
        result = error;
    });
    while (!done && Clock::now() < deadline) {
        s.io.run_one_until(deadline);
    }
    if (done) {
        return result;
    }
    beast::error_code ignored;
    beast::get_lowest_layer(*s.ws).close(ignored);
    while (!done) {
        s.io.run_one();
    }
    return beast::error::timeout;
}

TransportError handshake_error(const beast::error_code& error) {
    if (error == beast::error::timeout) {
        return TransportError::websocket("the server did not complete the handshake in time");
    }
    return TransportError::websocket(error.message());
}

// A refused certificate is named as the TLS transport names it; Asio's own
// text only says that verification failed.
TransportError tls_handshake_error(const beast::error_code& error, Stream& ws) {
    SSL* ssl = ws.next_layer().native_handle();
    if (error != beast::error::timeout && SSL_get_verify_result(ssl) != X509_V_OK) {
        return TransportError::websocket(detail::describe_handshake_failure(ssl));
    }
    return handshake_error(error);
}

// Tries each address in order, each for at most the connect bound (a port that
// drops packets would otherwise hold us for the system's own connect
// time-out, which is minutes); the last failure is reported.
beast::error_code connect_each(WssTransport::State& s, const tcp::resolver::results_type& addresses) {
    beast::error_code last = asio::error::host_not_found;
    auto& socket = beast::get_lowest_layer(*s.ws);
    for (const auto& address : addresses) {
        beast::error_code ignored;
        socket.close(ignored);
        last = run_step(s, Clock::now() + s.settings.connect_bound, [&](auto handler) {
            socket.async_connect(address.endpoint(), std::move(handler));
        });
        if (!last) {
            return {};
        }
        if (last == beast::error::timeout) {
            last = asio::error::timed_out;
        }
    }
    return last;
}

}  // namespace

WssTransport::WssTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}
WssTransport::~WssTransport() = default;

Result<std::unique_ptr<WssTransport>, TransportError> connect_wss(const config::ServerConfig& server,
                                                                TransportSettings settings) {
    if (server.transport != config::TransportKind::SecureWebSocket) {
        return fail(TransportError::invalid_server_config());
    }
    const config::TlsConfig& tls = server.tls;
    if (!tls.verify_certificates || tls.accept_invalid_certificates) {
        return fail(TransportError::unsupported_tls_option("custom WSS certificate validation"));
    }
    if (tls.pinned_fingerprint) {
        return fail(TransportError::unsupported_tls_option("WSS pinned_fingerprint"));
    }
    if (tls.client_certificate || tls.client_key) {
        return fail(TransportError::unsupported_tls_option("WSS client certificates"));
    }

    auto native = detail::make_client_context(true);
    if (!native) {
        return fail(native.error());
    }
    auto state = std::make_unique<WssTransport::State>(*native, std::move(settings));

    Endpoint endpoint{server.host, server.port, "/"};
    for (int redirects = 0;; ++redirects) {
        beast::error_code error;
        state->ws.reset();
        state->ws.emplace(state->io, state->context);
        Stream& ws = *state->ws;

        tcp::resolver resolver(state->io);
        auto addresses = resolver.resolve(endpoint.host, std::to_string(endpoint.port), error);
        if (error) {
            return fail(TransportError::websocket(error.message()));
        }
        error = connect_each(*state, addresses);
        if (error) {
            return fail(TransportError::websocket(error.message()));
        }
        if (auto prepared = detail::prepare_connection(ws.next_layer().native_handle(), endpoint.host, true);
            !prepared) {
            return fail(TransportError::websocket(prepared.error().detail));
        }
        const auto deadline = Clock::now() + state->settings.handshake_bound;
        error = run_step(*state, deadline, [&](auto handler) {
            ws.next_layer().async_handshake(asio::ssl::stream_base::client, std::move(handler));
        });
        if (error) {
            return fail(tls_handshake_error(error, ws));
        }

        // InspIRCd refuses a handshake without an Origin; none of our own
        // subprotocols is asked for.
        std::string origin = "https://" + bracketed(endpoint.host);
        ws.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
        // No limit of Beast's own: the read buffer's limit is the one.
        ws.read_message_max(0);
        ws.control_callback([raw = state.get()](websocket::frame_type kind, beast::string_view) {
            // Beast answers a ping with a pong of the same payload by itself.
            if (kind == websocket::frame_type::close) {
                raw->close_seen = true;
            } else {
                raw->control_seen = true;
            }
        });

        std::string host_header = bracketed(endpoint.host);
        if (endpoint.port != 443) {
            host_header += ":" + std::to_string(endpoint.port);
        }
        websocket::response_type response;
        error = run_step(*state, deadline, [&](auto handler) {
            ws.async_handshake(response, host_header, endpoint.target, std::move(handler));
        });
        if (!error) {
            break;
        }
        if (error != websocket::error::upgrade_declined || !is_redirect(response.result()) ||
            response.find(http::field::location) == response.end()) {
            return fail(handshake_error(error));
        }
        if (redirects == max_redirects) {
            return fail(TransportError::websocket("too many redirects"));
        }
        auto next = parse_wss_url(std::string_view(response[http::field::location]));
        if (!next) {
            return fail(TransportError::websocket("redirect to a URL that is not wss"));
        }
        // Checked before anything is opened there.
        if (auto refused = refuse_redirect(server, *next)) {
            return fail(TransportError::websocket(std::move(*refused)));
        }
        endpoint = std::move(*next);
    }
    state->ws->text(true);
    return std::make_unique<WssTransport>(std::move(state));
}

Result<ReadOutcome, TransportError> WssTransport::read_line(std::chrono::milliseconds max_wait) {
    State& s = *state_;
    if (!s.queue.empty()) {
        std::string line = std::move(s.queue.front());
        s.queue.pop_front();
        return ReadOutcome::make_line(std::move(line));
    }
    auto deadline = Clock::now() + std::min(max_wait, read_bound);
    for (;;) {
        if (!s.reading && !s.read_done) {
            s.start_read();
        }
        s.arm_wake();
        // What has arrived is taken even when the caller does not wait.
        s.io.poll();
        while (!s.read_done && !s.control_seen && !s.close_seen && !s.woken && Clock::now() < deadline) {
            s.io.run_one_until(deadline);
        }
        if (s.close_seen) {
            // Let the answer to the close leave; the rest goes with the transport.
            s.io.poll();
            return ReadOutcome::closed();
        }
        if (s.control_seen) {
            s.control_seen = false;
            // Give the pong its chance to leave now rather than at the next call.
            s.io.poll();
            return ReadOutcome::idle();
        }
        if (!s.read_done) {
            s.woken = false;
            return ReadOutcome::idle();
        }
        s.read_done = false;
        if (s.read_error == websocket::error::closed) {
            return ReadOutcome::closed();
        }
        if (s.read_error == websocket::error::buffer_overflow) {
            return fail(TransportError::websocket("message too big"));
        }
        if (s.read_error) {
            return fail(TransportError::websocket(s.read_error.message()));
        }
        std::string text = beast::buffers_to_string(s.buffer.data());
        s.buffer.clear();
        queue_text_lines(s.queue, s.ws->got_text() ? text : to_valid_utf8(text));
        if (!s.queue.empty()) {
            std::string line = std::move(s.queue.front());
            s.queue.pop_front();
            return ReadOutcome::make_line(std::move(line));
        }
        if (Clock::now() >= deadline) {
            return ReadOutcome::idle();
        }
    }
}

Result<void, TransportError> WssTransport::write_line(std::string_view line) {
    State& s = *state_;
    // The pending read goes on while this runs; its result waits for the next read.
    const beast::error_code error = run_step(s, Clock::now() + s.settings.send_bound, [&](auto handler) {
        s.ws->async_write(asio::buffer(line.data(), line.size()), std::move(handler));
    });
    if (error == beast::error::timeout) {
        return fail(TransportError::websocket("send timed out"));
    }
    if (error) {
        return fail(TransportError::websocket(error.message()));
    }
    return {};
}

}  // namespace velorin::transport
