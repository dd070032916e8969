#pragma once

// A transport the test scripts: reads come from a queue, writes are recorded.

#include "client/session.hpp"
#include "transport/transport.hpp"

#include <chrono>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velorin::client::test {

struct Wire {
    std::deque<Result<transport::ReadOutcome, transport::TransportError>> reads;
    std::vector<std::string> written;
    // How long each read was allowed to wait.
    std::vector<std::chrono::milliseconds> waits;
    bool fail_writes = false;
};

class ScriptedTransport final : public transport::Transport {
public:
    explicit ScriptedTransport(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}

    [[nodiscard]] config::TransportKind kind() const override { return config::TransportKind::TlsTcp; }

    using transport::Transport::read_line;
    [[nodiscard]] Result<transport::ReadOutcome, transport::TransportError> read_line(
        std::chrono::milliseconds max_wait) override {
        wire_->waits.push_back(max_wait);
        if (wire_->reads.empty()) {
            return transport::ReadOutcome::idle();
        }
        auto next = std::move(wire_->reads.front());
        wire_->reads.pop_front();
        return next;
    }

    [[nodiscard]] Result<void, transport::TransportError> write_line(std::string_view line) override {
        if (wire_->fail_writes) {
            return fail(transport::TransportError::io("Broken pipe"));
        }
        wire_->written.emplace_back(line);
        return {};
    }

private:
    std::shared_ptr<Wire> wire_;
};

inline config::NetworkConfig test_network() {
    config::NetworkConfig network("Test", config::IdentityConfig("user", "user", "Test User"));
    network.servers.emplace_back("irc.example.net", 6697, config::TransportKind::TlsTcp);
    network.auto_join = {"#a", "#b"};
    network.preferred_capabilities = {"server-time", "message-tags", "multi-prefix", "echo-message"};
    return network;
}

// A session over a scripted transport, with helpers to feed it lines.
struct ScriptedSession {
    std::shared_ptr<Wire> wire = std::make_shared<Wire>();
    ClientSession session;

    explicit ScriptedSession(config::NetworkConfig network = test_network(), SessionSetup setup = {})
        : session(std::make_unique<ScriptedTransport>(wire), std::move(network), std::move(setup)) {}

    // Hands one line (CR LF added) to the next poll and runs it.
    Result<PollOutcome, ClientError> receive(std::string_view line) {
        wire->reads.push_back(transport::ReadOutcome::make_line(std::string(line) + "\r\n"));
        return session.poll();
    }

    // The lines written since the last call, CR LF included.
    std::vector<std::string> take_written() { return std::exchange(wire->written, {}); }
};

inline std::string describe(const std::vector<ClientEvent>& events) {
    std::ostringstream text;
    for (const auto& event : events) {
        text << "\n  " << format_client_event(event);
    }
    return text.str();
}

}  // namespace velorin::client::test
