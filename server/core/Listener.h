#pragma once

// The listening socket and the connections it accepts: each on a thread of
// its own, never more than the configured number at once. A connection
// over that number is closed as soon as it is accepted, so a flood costs
// the service a file descriptor for an instant, not a thread.

#include <string>

#include "server/core/ClientConnection.h"

namespace zelvane::server {

class Listener {
public:
    // Binds and listens; port 0 takes a free port. Raises
    // std::runtime_error when the address cannot be used.
    Listener(const std::string& address, int port);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const { return port_; }

    // Accepts until cancelFd becomes readable, then waits for every connection
    // to end.
    void Run(SSL_CTX* context, ResetService& service, ConnectionTimeouts timeouts,
             int maxConnections, int cancelFd);

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace zelvane::server
