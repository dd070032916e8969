#pragma once

// OpenSSL set-up shared by the two transports. Only the transport sources
// include this; it names OpenSSL's types without pulling in its headers.

#include "transport/transport.hpp"

#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace velorin::transport::detail {

// A client context: TLS 1.2 or newer, the system's trusted roots, peer
// verification unless `verify` is false.
[[nodiscard]] Result<ssl_ctx_st*, TransportError> make_client_context(bool verify);

// Server name indication (names only; an address literal is sent none) and,
// when verifying, the check that the certificate names `host`.
[[nodiscard]] Result<void, TransportError> prepare_connection(ssl_st* ssl, const std::string& host, bool verify);

// Why a handshake on `ssl` failed, in OpenSSL's words.
[[nodiscard]] std::string describe_handshake_failure(ssl_st* ssl);

// The oldest queued OpenSSL error, or `fallback` when there is none; clears the queue.
[[nodiscard]] std::string take_openssl_error(std::string fallback);

[[nodiscard]] bool is_address_literal(const std::string& host);

}  // namespace velorin::transport::detail
