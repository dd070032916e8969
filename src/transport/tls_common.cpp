/*
 * Wraps OpenSSL set-up for client connections. make_client_context builds the context, and
 * prepare_connection configures each connection before its handshake. describe_handshake_failure
 * and take_openssl_error turn OpenSSL's error state into text and clear the queue, so a later call
 * does not report a stale error.
 */
#include "transport/tls_common.hpp"
#include "transport/transport.hpp"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace velorin::transport::detail {

bool is_address_literal(const std::string& host) {
    // Sized for either address family, since an IPv6 address is the larger of the two.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string take_openssl_error(std::string fallback) {
    // A zero code means the queue is empty.
    unsigned long code = ERR_get_error();
    if (code == 0) {
        return fallback;
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    // The rest of the queue is dropped too, so only the oldest error is reported.
    ERR_clear_error();
    return text;
}

Result<ssl_ctx_st*, TransportError> make_client_context(bool verify) {
    // Cleared first so the messages below name errors from this call, not earlier ones.
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        return fail(TransportError::tls(take_openssl_error("cannot create a TLS context")));
    }
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
        // Each failure frees the context it created; on success the caller owns it.
        SSL_CTX_free(context);
        return fail(TransportError::tls(take_openssl_error("cannot require TLS 1.2")));
    }
    // Servers often drop the connection without a close_notify; that is an end
    // of stream, not a failure.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (verify) {
        if (SSL_CTX_set_default_verify_paths(context) != 1) {
            SSL_CTX_free(context);
            return fail(TransportError::tls(take_openssl_error("cannot load the trusted roots")));
        }
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    }
    return context;
}

Result<void, TransportError> prepare_connection(ssl_st* ssl, const std::string& host, bool verify) {
    bool literal = is_address_literal(host);
    // Address literals get no SNI; a name that OpenSSL refuses fails here.
    if (!literal && SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) {
        return fail(TransportError::tls(take_openssl_error("cannot set the server name")));
    }
    if (!verify) {
        return {};
    }
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // Wildcards match only a whole label, so "*.example.org" can match but "w*.example.org"
    // cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address literal is checked as the expected IP address, and a name as the expected host
    // name.
    int ok = literal ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                     : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    if (ok != 1) {
        return fail(TransportError::tls(take_openssl_error("cannot set the expected host name")));
    }
    return {};
}

std::string describe_handshake_failure(ssl_st* ssl) {
    long verify = SSL_get_verify_result(ssl);
    // A rejected certificate is reported from the verify result, and the queue is cleared so its
    // entries do not reach a later call.
    if (verify != X509_V_OK) {
        ERR_clear_error();
        return std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify);
    }
    return take_openssl_error("the server ended the connection during the handshake");
}

}  // namespace velorin::transport::detail

namespace velorin::transport {

// Releases OpenSSL's per-thread state for the calling thread.
void release_thread_state() { OPENSSL_thread_stop(); }

}  // namespace velorin::transport
