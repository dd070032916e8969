/*
 * Turns transport errors into text, picks the transport for a server's kind, and splits WebSocket
 * messages into wire lines. connect_transport passes the settings on unchanged and widens the
 * concrete transport to a Transport pointer, keeping any failure as it is.
 */
#include "transport/transport.hpp"

namespace velorin::transport {

std::string format_transport_error(const TransportError& error) {
    switch (error.kind) {
        case TransportError::Kind::Io:
            return "io error: " + error.detail;
        case TransportError::Kind::Tls:
            return "tls error: " + error.detail;
        case TransportError::Kind::TlsHandshake:
            return "tls handshake error: " + error.detail;
        case TransportError::Kind::WebSocket:
            return "websocket error: " + error.detail;
        case TransportError::Kind::InvalidServerConfig:
            return "invalid server config";
        case TransportError::Kind::UnsupportedTlsOption:
            return "unsupported tls option: " + error.detail;
    }
    // Reached only for a kind outside the listed enumerators, which yields empty text.
    return {};
}

Result<std::unique_ptr<Transport>, TransportError> connect_transport(const config::ServerConfig& server,
                                                                     TransportSettings settings) {
    if (server.transport == config::TransportKind::SecureWebSocket) {
        return connect_wss(server, std::move(settings)).map([](auto transport) {
            return std::unique_ptr<Transport>(std::move(transport));
        });
    }
    // Every kind but secure WebSocket comes here; connect_tls_tcp itself fails with
    // invalid_server_config for kinds other than TlsTcp.
    return connect_tls_tcp(server, std::move(settings)).map([](auto transport) { return std::unique_ptr<Transport>(std::move(transport)); });
}

void queue_text_lines(std::deque<std::string>& queue, std::string_view text) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        // With no line feed left, the piece is the whole rest and the loop ends after it. Example:
        // "PING x\r\n\r\nA" queues "PING x\r\n", drops the empty middle line, then queues "A\r\n".
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Strips every trailing CR, so "a\r\r" becomes "a" and a line of only CRs is dropped.
        while (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
        if (!piece.empty()) {
            queue.push_back(std::string(piece) + "\r\n");
        }
    }
}

}  // namespace velorin::transport
