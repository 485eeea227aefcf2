#pragma once

// The service's TLS settings: its certificate chain and key, TLS 1.2 or
// later, no renegotiation, no compression.

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace zelvane::server {

struct SslContextFree {
    void operator()(SSL_CTX* context) const;
};
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextFree>;

// Null with *error set when the files cannot be used (or the key does not
// match the certificate).
SslContextPtr MakeServerContext(const std::string& certificateFile, const std::string& keyFile,
                                std::string* error);

}  // namespace zelvane::server
