#include "transport/tls_common.hpp"
#include "transport/transport.hpp"
#include "util/text.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

namespace velorin::transport {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds receive_timeout = Transport::read_wait;
constexpr std::size_t read_chunk = 8192;

// What the socket BIO works on: the socket, and while a read or a write is
// under way the time by which it must give up. A read under a deadline also
// gives up when the wakeup's descriptor turns readable.
struct SocketBio {
    int fd = -1;
    int wake_fd = -1;
    std::optional<Clock::time_point> read_deadline;
    std::optional<Clock::time_point> write_deadline;
};

// Sets one of the socket's deadlines for as long as a call runs.
class ScopedDeadline {
public:
    ScopedDeadline(std::optional<Clock::time_point>& slot, Clock::time_point deadline) : slot_(slot) {
        slot_ = deadline;
    }
    ~ScopedDeadline() { slot_.reset(); }
    ScopedDeadline(const ScopedDeadline&) = delete;
    ScopedDeadline& operator=(const ScopedDeadline&) = delete;

private:
    std::optional<Clock::time_point>& slot_;
};

std::string errno_text(int code) {
    return std::system_category().message(code);
}

enum class Wait { Ready, TimedOut, Failed };

// Waits until the socket is ready for `events` or the deadline passes; a
// deadline already past still looks once. A readable `wake_fd` ends the wait
// as the deadline does; the socket goes first when both are ready.
Wait wait_until(int fd, short events, Clock::time_point deadline, int wake_fd = -1) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int wait_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        pollfd waiting[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
        const int ready = ::poll(waiting, wake_fd >= 0 ? 2 : 1, wait_ms);
        if (ready > 0 && waiting[0].revents != 0) {
            return Wait::Ready;
        }
        if (ready > 0) {
            return Wait::TimedOut;
        }
        if (ready < 0 && errno != EINTR) {
            return Wait::Failed;
        }
        if (ready == 0 && wait_ms == 0) {
            return Wait::TimedOut;
        }
    }
}

// A socket BIO that sends with MSG_NOSIGNAL: a server that hangs up must give
// us an error, not a SIGPIPE that ends the whole program. Under a write
// deadline it sends only what the socket takes at once, so that the deadline
// bounds a whole line however many sends its records need.
int bio_write(BIO* bio, const char* data, int size) {
    const auto& socket = *static_cast<const SocketBio*>(BIO_get_data(bio));
    const int fd = socket.fd;
    BIO_clear_retry_flags(bio);
    for (;;) {
        int flags = MSG_NOSIGNAL;
        if (socket.write_deadline) {
            const Wait waited = wait_until(fd, POLLOUT, *socket.write_deadline);
            if (waited == Wait::TimedOut) {
                BIO_set_retry_write(bio);
                return -1;
            }
            if (waited == Wait::Failed) {
                return -1;
            }
            flags |= MSG_DONTWAIT;
        }
        ssize_t sent = ::send(fd, data, static_cast<std::size_t>(size), flags);
        if (sent >= 0) {
            return static_cast<int>(sent);
        }
        if (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && socket.write_deadline)) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_write(bio);
        }
        return -1;
    }
}

// A read waits no longer than the socket's read deadline, also while a TLS
// record arrives byte by byte: each recv alone would start its time-out anew.
int bio_read(BIO* bio, char* data, int size) {
    const auto& socket = *static_cast<const SocketBio*>(BIO_get_data(bio));
    const int fd = socket.fd;
    BIO_clear_retry_flags(bio);
    for (;;) {
        if (socket.read_deadline) {
            const Wait waited = wait_until(fd, POLLIN, *socket.read_deadline, socket.wake_fd);
            if (waited == Wait::TimedOut) {
                BIO_set_retry_read(bio);
                return -1;
            }
            if (waited == Wait::Failed) {
                return -1;
            }
        }
        ssize_t received = ::recv(fd, data, static_cast<std::size_t>(size), 0);
        if (received >= 0) {
            return static_cast<int>(received);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_read(bio);
        }
        return -1;
    }
}

long bio_ctrl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* socket_method() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velorin socket");
        BIO_meth_set_write(m, bio_write);
        BIO_meth_set_read(m, bio_read);
        BIO_meth_set_ctrl(m, bio_ctrl);
        return m;
    }();
    return method;
}

timeval to_timeval(std::chrono::microseconds duration) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(duration.count() / 1000000);
    value.tv_usec = static_cast<suseconds_t>(duration.count() % 1000000);
    return value;
}

// Connects a blocking socket, giving up after `bound`; 0 or the errno. A port
// that drops packets would otherwise hold us for the system's own connect
// time-out, which is minutes.
int connect_within(int fd, const sockaddr* address, socklen_t size, std::chrono::milliseconds bound) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return errno;
    }
    // An interrupted non-blocking connect goes on by itself, as one in progress does.
    if (::connect(fd, address, size) != 0 && errno != EINPROGRESS && errno != EINTR) {
        return errno;
    }
    const Wait waited = wait_until(fd, POLLOUT, Clock::now() + bound);
    if (waited != Wait::Ready) {
        return waited == Wait::TimedOut ? ETIMEDOUT : errno;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    if (error != 0) {
        return error;
    }
    return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : errno;
}

// Tries each resolved address in order; the last failure is reported.
Result<int, TransportError> connect_tcp(const std::string& host, std::uint16_t port,
                                        std::chrono::milliseconds bound) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (status != 0) {
        return fail(TransportError::io(status == EAI_SYSTEM ? errno_text(errno) : gai_strerror(status)));
    }
    int last_error = ECONNREFUSED;
    int fd = -1;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) {
            last_error = errno;
            continue;
        }
        const int error = connect_within(fd, entry->ai_addr, entry->ai_addrlen, bound);
        if (error == 0) {
            break;
        }
        last_error = error;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        return fail(TransportError::io(errno_text(last_error)));
    }
    return fd;
}

}  // namespace

struct TlsTcpTransport::State {
    int fd = -1;
    // Outlives the BIO that points at it: the BIO goes with `ssl` below.
    SocketBio socket;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    // Bytes received and not yet handed out; a line cut by a time-out stays here.
    std::string pending;
    // Where the next line starts in `pending`: lines handed out are dropped
    // from its front only now and then, not by moving the rest at every line.
    std::size_t start = 0;
    // How much of `pending` is known to hold no line feed.
    std::size_t scanned = 0;
    TransportSettings settings;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (ssl != nullptr) {
            SSL_free(ssl);
        }
        if (context != nullptr) {
            SSL_CTX_free(context);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

TlsTcpTransport::TlsTcpTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}
TlsTcpTransport::~TlsTcpTransport() = default;

Result<std::unique_ptr<TlsTcpTransport>, TransportError> connect_tls_tcp(const config::ServerConfig& server,
                                                                       TransportSettings settings) {
    if (server.transport != config::TransportKind::TlsTcp) {
        return fail(TransportError::invalid_server_config());
    }
    auto fd = connect_tcp(server.host, server.port, settings.connect_bound);
    if (!fd) {
        return fail(fd.error());
    }
    // From here on the state owns the socket, so every failure closes it.
    auto state = std::make_unique<TlsTcpTransport::State>();
    state->fd = *fd;
    state->settings = std::move(settings);
    const auto send_timeout = state->settings.send_bound;

    timeval receive = to_timeval(receive_timeout);
    if (::setsockopt(state->fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0) {
        return fail(TransportError::io(errno_text(errno)));
    }
    timeval send = to_timeval(send_timeout);
    if (::setsockopt(state->fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0) {
        return fail(TransportError::io(errno_text(errno)));
    }

    const config::TlsConfig& tls = server.tls;
    if (tls.pinned_fingerprint) {
        return fail(TransportError::unsupported_tls_option("pinned_fingerprint"));
    }
    if (tls.client_certificate || tls.client_key) {
        return fail(TransportError::unsupported_tls_option("client certificates"));
    }

    bool verify = tls.verify_certificates && !tls.accept_invalid_certificates;
    auto context = detail::make_client_context(verify);
    if (!context) {
        return fail(context.error());
    }
    state->context = *context;
    state->ssl = SSL_new(state->context);
    if (state->ssl == nullptr) {
        return fail(TransportError::tls(detail::take_openssl_error("cannot create a TLS connection")));
    }
    if (auto prepared = detail::prepare_connection(state->ssl, server.host, verify); !prepared) {
        return fail(prepared.error());
    }
    BIO* bio = BIO_new(socket_method());
    if (bio == nullptr) {
        return fail(TransportError::tls(detail::take_openssl_error("cannot create a socket BIO")));
    }
    state->socket.fd = state->fd;
    if (state->settings.wakeup) state->socket.wake_fd = state->settings.wakeup->fd();
    BIO_set_data(bio, &state->socket);
    BIO_set_init(bio, 1);
    SSL_set_bio(state->ssl, bio, bio);

    // Each wait is bounded by the socket time-outs, and the whole by the handshake's bound.
    auto deadline = Clock::now() + state->settings.handshake_bound;
    ScopedDeadline write_bound(state->socket.write_deadline, deadline);
    for (;;) {
        ERR_clear_error();
        errno = 0;
        int result = SSL_connect(state->ssl);
        if (result == 1) {
            break;
        }
        int error = SSL_get_error(state->ssl, result);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && Clock::now() < deadline) {
            continue;
        }
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            return fail(TransportError::tls_handshake("the server did not complete the handshake in time"));
        }
        if (error == SSL_ERROR_SYSCALL && errno != 0 && ERR_peek_error() == 0) {
            return fail(TransportError::tls_handshake(errno_text(errno)));
        }
        return fail(TransportError::tls_handshake(detail::describe_handshake_failure(state->ssl)));
    }
    return std::make_unique<TlsTcpTransport>(std::move(state));
}

Result<ReadOutcome, TransportError> TlsTcpTransport::read_line(std::chrono::milliseconds max_wait) {
    State& s = *state_;
    auto deadline = Clock::now() + std::min(max_wait, receive_timeout);
    bool looked = false;
    ScopedDeadline read_bound(s.socket.read_deadline, deadline);
    // A read may have to send (a key update, say); that must not hold the caller either.
    ScopedDeadline write_bound(s.socket.write_deadline, deadline);
    for (;;) {
        std::size_t end = s.pending.find('\n', std::max(s.scanned, s.start));
        if (end != std::string::npos) {
            std::string line = s.pending.substr(s.start, end + 1 - s.start);
            s.start = end + 1;
            s.scanned = s.start;
            // Servers relay other clients' bytes as they are; one stray Latin-1
            // message must not cost every reader its connection.
            if (!is_valid_utf8(line)) line = to_valid_utf8(line);
            return ReadOutcome::make_line(std::move(line));
        }
        s.pending.erase(0, s.start);
        s.start = 0;
        s.scanned = s.pending.size();
        if (s.pending.size() >= max_incoming_line_bytes) {
            return fail(TransportError::io("line too long"));
        }
        // A trickle of bytes must not hold the caller longer than one time-out.
        if (looked && SSL_pending(s.ssl) == 0 && Clock::now() >= deadline) {
            return ReadOutcome::idle();
        }

        char chunk[read_chunk];
        ERR_clear_error();
        errno = 0;
        looked = true;
        int received = SSL_read(s.ssl, chunk, sizeof chunk);
        if (received > 0) {
            s.pending.append(chunk, static_cast<std::size_t>(received));
            continue;
        }
        int error = SSL_get_error(s.ssl, received);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            return ReadOutcome::idle();
        }
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0 && ERR_peek_error() == 0)) {
            // A line the end of the stream cut is not a message: its end
            // ("... NOT cancelled") may be what it was about.
            s.pending.clear();
            s.scanned = 0;
            return ReadOutcome::closed();
        }
        if (error == SSL_ERROR_SYSCALL && errno != 0) {
            return fail(TransportError::io(errno_text(errno)));
        }
        return fail(TransportError::io(detail::take_openssl_error("tls read failed")));
    }
}

Result<void, TransportError> TlsTcpTransport::write_line(std::string_view line) {
    State& s = *state_;
    // One bound for the whole line: a server that takes a few bytes now and
    // then must not stretch it send by send.
    auto deadline = Clock::now() + s.settings.send_bound;
    ScopedDeadline write_bound(s.socket.write_deadline, deadline);
    while (!line.empty()) {
        ERR_clear_error();
        errno = 0;
        int sent = SSL_write(s.ssl, line.data(), static_cast<int>(line.size()));
        if (sent > 0) {
            line.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        int error = SSL_get_error(s.ssl, sent);
        if (error == SSL_ERROR_WANT_WRITE) {
            return fail(TransportError::io("send timed out"));
        }
        if (error == SSL_ERROR_WANT_READ && Clock::now() < deadline) {
            continue;
        }
        if (error == SSL_ERROR_WANT_READ) {
            return fail(TransportError::io("send timed out"));
        }
        if (error == SSL_ERROR_ZERO_RETURN) {
            return fail(TransportError::io("write zero"));
        }
        if (error == SSL_ERROR_SYSCALL && errno != 0) {
            return fail(TransportError::io(errno_text(errno)));
        }
        return fail(TransportError::io(detail::take_openssl_error("tls write failed")));
    }
    return {};
}

}  // namespace velorin::transport
