#pragma once

// One client connection: the TLS handshake, the operator's login, then any
// number of look-ups and requests until the client leaves, stays silent
// past the idle time, is slow past the read time, or sends a frame we
// cannot read.

#include <chrono>

#include "server/core/ResetService.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace zelvane::server {

struct ConnectionTimeouts {
    std::chrono::milliseconds idle{60000};  // between frames
    std::chrono::milliseconds read{10000};  // handshake, login, rest of a frame, each write
};

// Serves the connected socket fd (and closes it). Returns when the connection
// ends or cancelFd becomes readable.
void ServeConnection(int fd, SSL_CTX* context, ResetService& service, ConnectionTimeouts timeouts,
                     int cancelFd);

}  // namespace zelvane::server
