#pragma once

// What the benchmarks that run the whole client against a local flooding
// server share: the server's writes and reads, the client's folder, the
// Connect button it presses and the composer it types in.

#include "bin/gui/app_state.hpp"
#include "bin/gui/views/callbacks.hpp"
#include "bin/gui/views/layout.hpp"
#include "config/store.hpp"
#include "support/test_certificates.hpp"
#include "ui/element.hpp"
#include "ui/qt/widgets.hpp"
#include "ui/qt/window.hpp"

#include <QLineEdit>
#include <QString>

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velorin::bench {

// The flood the latency benchmarks play: 100,000 messages over 50 channels.
inline constexpr int flood_channels = 50;
inline constexpr int flood_lines = 100000;

inline std::string channel_name(int i) { return "#channel-" + std::to_string(i); }

inline std::string flood_bytes() {
    std::string out;
    for (int i = 0; i < flood_lines; ++i) {
        out += ":talker" + std::to_string(i % 37) + "!u@flood.test PRIVMSG " + channel_name(i % flood_channels) +
               " :line " + std::to_string(i) + " of the flood, with a few words as people write them\r\n";
    }
    return out;
}

inline bool write_all(SSL* ssl, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - at, 16384));
        const int sent = SSL_write(ssl, bytes.data() + at, chunk);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

inline bool read_until(SSL* ssl, std::string& seen, const std::string& pattern) {
    char buffer[4096];
    while (seen.find(pattern) == std::string::npos) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// The server's side of one client: accepted on `listener` over TLS as
// `identity`, and read (into `seen`) up to its USER line; the process ends
// when the client does not register.
inline SSL* accept_client(int listener, const test::KeyPair& identity, std::string& seen) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context, identity.certificate.c_str());
    SSL_CTX_use_PrivateKey_file(context, identity.key.c_str(), SSL_FILETYPE_PEM);
    const int fd = ::accept(listener, nullptr, nullptr);
    SSL* ssl = SSL_new(context);
    // The connection holds the context from here on.
    SSL_CTX_free(context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1 || !read_until(ssl, seen, "USER ")) {
        std::fprintf(stderr, "bench server: the client did not register\n");
        _exit(2);
    }
    return ssl;
}

// A socket listening on a free loopback port, and the port; the process ends
// when there is none.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
};

inline Listener listen_on_loopback() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        _exit(1);
    }
    return {fd, ntohs(address.sin_port)};
}

// A configuration with the one network "Flood" on the local server, asking
// for `capabilities`, written where the client will read it.
inline void write_flood_config(const std::filesystem::path& file, const std::string& nick, std::uint16_t port,
                               std::vector<std::string> capabilities = {}) {
    config::AppConfig app_config;
    config::NetworkConfig network("Flood", config::IdentityConfig(nick, nick, "Velorin Bench"));
    network.preferred_capabilities = std::move(capabilities);
    network.servers.emplace_back("127.0.0.1", port, config::TransportKind::TlsTcp);
    app_config.networks.push_back(network);
    app_config.active_network = "Flood";
    if (!config::write_config_file(file, app_config)) std::abort();
}

// The handler of the button that sends Connect, or none.
inline std::uint32_t connect_handler(const gui::AppState& state) {
    ui::Element<gui::UiMessage> tree = gui::view(state);
    for (const ui::Node* button : ui::find_all(tree.node(), ui::NodeKind::Button)) {
        const ui::Handler<gui::UiMessage>* h = tree.handler(*button);
        if (h && h->press && *h->press == gui::UiMessage(gui::UiMessage::Connect{})) return button->handler;
    }
    return ui::kNoHandler;
}

// Presses Connect in the window, as the user would; a view without the button ends the run.
inline void press_connect(ui::qt::Window& window, const gui::AppState& state) {
    const std::uint32_t connect = connect_handler(state);
    if (connect == ui::kNoHandler) {
        std::fprintf(stderr, "no Connect button\n");
        std::abort();
    }
    window.deliver(ui::ButtonPressed{connect});
}

// The composer, as the view names it: its handler, and the line edit that shows
// it (the input whose placeholder is the composer's).
inline std::uint32_t composer_handler(const gui::AppState& state) {
    ui::Element<gui::UiMessage> tree = gui::view(state);
    for (const ui::Node* input : ui::find_all(tree.node(), ui::NodeKind::TextInput)) {
        const ui::Handler<gui::UiMessage>* h = tree.handler(*input);
        if (h && h->input == &gui::msg_input_changed) return input->handler;
    }
    return ui::kNoHandler;
}

inline QLineEdit* composer_edit(const gui::AppState& state, QWidget* window) {
    ui::Element<gui::UiMessage> tree = gui::view(state);
    for (const ui::Node* input : ui::find_all(tree.node(), ui::NodeKind::TextInput)) {
        const ui::Handler<gui::UiMessage>* h = tree.handler(*input);
        if (!h || h->input != &gui::msg_input_changed) continue;
        const QString placeholder = QString::fromStdString(input->as<ui::TextInputProps>().placeholder);
        for (auto* view : window->findChildren<ui::qt::InputView*>()) {
            if (view->line_edit()->placeholderText() == placeholder) return view->line_edit();
        }
    }
    return nullptr;
}

}  // namespace velorin::bench
