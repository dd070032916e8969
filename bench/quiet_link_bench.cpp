// A line sent on a quiet link, from the moment the window hands it to the
// connection worker (what Enter does) to the moment a local TLS server reads
// it: the real worker, session and transport, nothing arriving meanwhile. The
// worker is then waiting on the server, and must not let the line wait for
// that wait to end. Prints the figures; exits non-zero when a target is missed.
#include "config/records.hpp"
#include "connection/worker.hpp"
#include "flood_client.hpp"
#include "support/test_certificates.hpp"

#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace bench = velorin::bench;
namespace client = velorin::client;
namespace config = velorin::config;
namespace connection = velorin::connection;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int samples = 40;
// Long enough that the worker is back in its wait on the server when the line comes.
constexpr auto quiet_gap = 150ms;
// The pace stays on; it is set so that no line of this bench waits for it.
constexpr client::SendPace pace{100ms, 500ms};
constexpr auto target_p90 = 10ms;

// When each numbered line reached the server.
struct Arrivals {
    std::mutex mutex;
    std::map<int, Clock::time_point> at;
};

void serve(bench::Listener listener, const velorin::test::KeyPair& identity, Arrivals& arrivals,
           std::atomic<bool>& done) {
    std::string seen;
    SSL* ssl = bench::accept_client(listener.fd, identity, seen);
    if (!bench::read_until(ssl, seen, "\r\n")) {
        std::fprintf(stderr, "quiet_link_bench: the client did not register\n");
        _exit(2);
    }
    bench::write_all(ssl, ":bench.local 001 quiet :Welcome\r\n");
    seen.clear();
    const std::string marker = "PRIVMSG #quiet :";
    char buffer[4096];
    while (!done) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0) break;
        const auto now = Clock::now();
        seen.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = seen.find("\r\n")) != std::string::npos) {
            const std::string line = seen.substr(0, end);
            seen.erase(0, end + 2);
            if (line.starts_with(marker)) {
                std::lock_guard lock(arrivals.mutex);
                arrivals.at[std::stoi(line.substr(marker.size()))] = now;
            }
        }
    }
    const int fd = SSL_get_fd(ssl);
    SSL_free(ssl);
    ::close(fd);
}

}  // namespace

int main() {
    const auto& certificates = velorin::test::test_certificates();
    velorin::test::trust_test_ca();
    const bench::Listener listener = bench::listen_on_loopback();
    Arrivals arrivals;
    std::atomic<bool> done{false};
    std::thread server(serve, listener, certificates.server, std::ref(arrivals), std::ref(done));

    config::NetworkConfig network("Quiet", config::IdentityConfig("quiet", "quiet", "Velorin Bench"));
    network.servers.emplace_back("127.0.0.1", listener.port, config::TransportKind::TlsTcp);
    connection::SessionHandle handle =
        connection::spawn_session(network, 120, connection::WorkerTiming{.send_pace = pace});
    // The reports are taken as the window takes them, on a thread of their own.
    std::atomic<bool> registered{false};
    std::thread reader([&] {
        while (true) {
            auto report = handle.events.recv_timeout(50ms);
            if (!report) {
                if (report.error() == velorin::RecvError::Disconnected) return;
                continue;
            }
            if (const auto* status = std::get_if<connection::WorkerEvent::Status>(&report->value)) {
                if (status->status == client::ConnectionStatus::Registered) registered = true;
            }
            if (std::holds_alternative<connection::WorkerEvent::Finished>(report->value)) return;
        }
    });
    const auto give_up = Clock::now() + 10s;
    while (!registered && Clock::now() < give_up) std::this_thread::sleep_for(5ms);
    if (!registered) {
        std::fprintf(stderr, "quiet_link_bench: no registration\n");
        return 2;
    }

    std::vector<double> waits_ms;
    for (int n = 0; n < samples; ++n) {
        std::this_thread::sleep_for(quiet_gap);
        const auto sent_at = Clock::now();
        (void)handle.send(client::SessionCommand::ChannelMessage{"#quiet", std::to_string(n)});
        const auto deadline = sent_at + 2s;
        std::optional<Clock::time_point> arrived;
        while (!arrived && Clock::now() < deadline) {
            {
                std::lock_guard lock(arrivals.mutex);
                if (auto found = arrivals.at.find(n); found != arrivals.at.end()) arrived = found->second;
            }
            if (!arrived) std::this_thread::sleep_for(100us);
        }
        waits_ms.push_back(arrived ? std::chrono::duration<double, std::milli>(*arrived - sent_at).count() : 2000.0);
    }

    (void)handle.disconnect();
    done = true;
    reader.join();
    server.join();

    std::vector<double> sorted = waits_ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double fraction) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(sorted.size())))];
    };
    const double p90 = at(0.9);
    std::printf("quiet link, handed to the worker to read by the server, %d lines:\n", samples);
    std::printf("  median %.2f ms, 90th %.2f ms, worst %.2f ms (target: 90th within %lld ms)\n", at(0.5), p90,
                sorted.back(), static_cast<long long>(target_p90.count()));
    const bool met = p90 <= std::chrono::duration<double, std::milli>(target_p90).count();
    std::printf("  %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
