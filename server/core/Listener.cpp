/*
 * Opens a listening TCP socket on the first resolved address that binds, then runs an accept loop
 * that gives each accepted connection to ServeConnection on a thread of its own. Run keeps each
 * thread with a shared done flag that the thread sets when ServeConnection returns, so the loop
 * can join finished threads without blocking. Run returns only after the cancel descriptor fires
 * or poll fails, and only after it has joined every thread.
 */
#include "server/core/Listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <stdexcept>
#include <thread>

namespace zelvane::server {

Listener::Listener(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // AI_NUMERICSERV is set because the service is the port's decimal text, so no service-name
    // lookup happens.
    const int resolved = getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0)
        throw std::runtime_error("cannot resolve " + address + ": " + gai_strerror(resolved));
    std::string why = "no address";
    // Each resolved address is tried in order, and the first that both binds and listens is kept.
    // why holds the error of the last one that failed, or "no address" if none even got a socket.
    for (addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC,
                                candidate->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        // This lets a restarted service bind the port while earlier connections linger in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
            fd_ = fd;
            break;
        }
        why = std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    if (fd_ < 0)
        throw std::runtime_error("cannot listen on " + address + ":" + service + ": " + why);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // The port is read back so that a request for port 0 reports the port the kernel chose.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // The socket is non-blocking so that accept4 after poll returns at once, rather than hanging,
    // when the pending connection went away in between.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
}

Listener::~Listener() {
    if (fd_ >= 0) ::close(fd_);
}

void Listener::Run(SSL_CTX* context, ResetService& service, ConnectionTimeouts timeouts,
                   int maxConnections, int cancelFd) {
    // Connection threads are joined, not detached: a thread's own cleanup
    // (OpenSSL's per-thread state among it) must be over before the
    // service frees what the connections used and exits.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers;
    auto reap = [&workers] {
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    };
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        // Wakes now and then to join the connections that have ended.
        const int ready = ::poll(fds, 2, 1000);
        // Reaping before the cap check below keeps threads that have already finished from
        // counting against maxConnections.
        reap();
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A hang-up on the cancel descriptor stops the loop, just as data on it does.
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) break;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;  // EAGAIN, or a connection that went away
        // Example: with maxConnections 2 and two live workers, a third client is accepted and
        // closed at once.
        if (static_cast<int>(workers.size()) >= maxConnections) {
            ::close(client);
            continue;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The thread gets its own copies of the client descriptor, context pointer, timeouts and
        // done flag. Only service is shared by reference, so it must outlive these threads, and
        // they all end before Run returns.
        workers.push_back(Worker{std::thread([=, &service] {
                                     ServeConnection(client, context, service, timeouts, cancelFd);
                                     done->store(true);
                                 }),
                                 done});
    }
    // Run blocks here until every ServeConnection still running has returned.
    for (Worker& worker : workers) worker.thread.join();
}

}  // namespace zelvane::server
