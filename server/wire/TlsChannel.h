#pragma once

// One TLS connection over a non-blocking socket, with a deadline on every
// step: a peer that stops sending, or never starts, costs us no more than
// the time we allow. Both ends of the reset service's channel use it.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "server/wire/Frame.h"

typedef struct ssl_st SSL;

namespace zelvane::server::wire {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

enum class IoStatus {
    kOk,
    kTimeout,    // the deadline passed
    kClosed,     // the peer closed the connection
    kFailed,     // a TLS or socket error (LastError says which)
    kCancelled,  // the cancel descriptor became readable (the service is stopping)
};

class TlsChannel {
public:
    // Takes both: the connected socket (made non-blocking here) and an SSL
    // object set up for its side (client or server) but not yet bound to a
    // socket. cancelFd, if not -1, is watched while waiting.
    TlsChannel(int fd, SSL* ssl, int cancelFd = -1);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    IoStatus Handshake(Deadline deadline);
    IoStatus ReadExact(void* data, std::size_t size, Deadline deadline);
    IoStatus WriteAll(const void* data, std::size_t size, Deadline deadline);

    // True when the peer has closed its side or the connection is broken;
    // does not wait.
    bool PeerHasClosed();

    // Sends the TLS close notice if the socket takes it at once, and closes.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    SSL* Ssl() const { return ssl_; }
    // Why the latest step failed, in words (no secrets: only TLS and socket
    // errors).
    const std::string& LastError() const { return lastError_; }

private:
    enum class Want { kRead, kWrite };
    IoStatus Wait(Want want, Deadline deadline);
    // Turns SSL_get_error's answer into a wait or a final status.
    IoStatus Settle(int ret, Deadline deadline, bool* retry);

    int fd_;
    SSL* ssl_;
    int cancelFd_;
    std::string lastError_;
};

enum class FrameStatus {
    kOk,
    kIdle,     // no frame began before the first deadline
    kTimeout,  // a frame began and was not finished in time
    kClosed,
    kFailed,
    kCancelled,
    kBadHeader,  // see FrameRead::fault; nothing of the payload was read
};

struct FrameRead {
    FrameStatus status = FrameStatus::kFailed;
    HeaderFault fault = HeaderFault::kNone;
    Frame frame;
};

// Waits for a frame's first byte until firstByte, then allows rest for the
// remainder of the frame.
FrameRead ReadFrame(TlsChannel& channel, Deadline firstByte, std::chrono::milliseconds rest);

// Writes one frame; kFailed for a payload too long for its type.
IoStatus WriteFrame(TlsChannel& channel, FrameType type, const std::vector<unsigned char>& payload,
                    Deadline deadline);

}  // namespace zelvane::server::wire
