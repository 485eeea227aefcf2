/*
 * Builds an OpenSSL server context from a PEM certificate chain and key. At the first step that
 * fails, it returns null with an explanation in *error. The unique_ptr deleter frees the context
 * on each early return.
 */
#include "server/core/TlsServerContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace zelvane::server {

namespace {

std::string LastOpenSslError() {
    // Takes the earliest queued error and clears the rest, so a later message does not report what
    // is left over from this failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

void SslContextFree::operator()(SSL_CTX* context) const {
    SSL_CTX_free(context);
}

SslContextPtr MakeServerContext(const std::string& certificateFile, const std::string& keyFile,
                                std::string* error) {
    SslContextPtr context(SSL_CTX_new(TLS_server_method()));
    if (!context) {
        *error = "cannot create a TLS context: " + LastOpenSslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(context.get(), SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                                           SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_use_certificate_chain_file(context.get(), certificateFile.c_str()) != 1) {
        *error = "cannot use the certificate " + certificateFile + ": " + LastOpenSslError();
        return nullptr;
    }
    if (SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        *error = "cannot use the key " + keyFile + ": " + LastOpenSslError();
        return nullptr;
    }
    // Loading both files can succeed with a key that belongs to another certificate, and this
    // check catches that mismatch.
    if (SSL_CTX_check_private_key(context.get()) != 1) {
        *error = "the key " + keyFile + " does not belong to the certificate " + certificateFile;
        return nullptr;
    }
    return context;
}

}  // namespace zelvane::server
