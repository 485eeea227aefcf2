/*
 * Runs TLS over a connected socket in nonblocking mode, with deadlines and an optional cancel
 * descriptor. When an OpenSSL call cannot finish, Settle turns the outcome into an IoStatus; for
 * want-read or want-write it waits through Wait's poll and asks the caller to retry. SigpipeGuard
 * covers each TLS call. ReadFrame and WriteFrame move whole frames over ReadExact and WriteAll,
 * and DecodeHeader bounds a payload before it is read. The channel frees ssl in its destructor and
 * closes fd in Close.
 */
#include "server/wire/TlsChannel.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvane::server::wire {

namespace {

// Takes the oldest queued error and clears the rest, so the next call starts with an empty queue;
// returns empty when nothing was queued.
std::string OpenSslErrorText() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// A write to a connection the peer has closed raises SIGPIPE, which would
// end the whole program (the client is a library inside a GUI program that
// does not ignore it). For the span of one TLS call the signal is blocked
// on this thread, and one that the call raised is taken off again.
class SigpipeGuard {
public:
    // Notes whether SIGPIPE was already pending, so the destructor removes only a signal raised
    // during the guarded call.
    SigpipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
    }
    ~SigpipeGuard() {
        if (!wasPending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                const timespec none{0, 0};
                // A zero timeout takes the pending signal without waiting; the loop retries only
                // when interrupted.
                while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
                }
            }
        }
        // The old mask is restored only after the signal raised by the call has been taken off, so
        // unblocking does not deliver it.
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t saved_;
    bool wasPending_ = false;
};

}  // namespace

// A nonblocking socket makes OpenSSL return WANT_READ or WANT_WRITE instead of blocking, which
// lets Wait enforce the deadline. If F_GETFL fails, the socket stays as it was.
TlsChannel::TlsChannel(int fd, SSL* ssl, int cancelFd) : fd_(fd), ssl_(ssl), cancelFd_(cancelFd) {
    const int flags = fcntl(fd_, F_GETFL, 0);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    SSL_set_fd(ssl_, fd_);
}

TlsChannel::~TlsChannel() {
    Close();
    // ssl_ is freed after Close, because Close still uses it for SSL_shutdown.
    SSL_free(ssl_);
}

void TlsChannel::Close() {
    if (fd_ < 0) return;
    // Only after a finished handshake is there a TLS connection to close politely.
    if (SSL_is_init_finished(ssl_)) {
        const SigpipeGuard guard;
        SSL_shutdown(ssl_);
        // The shutdown result is ignored, and its errors are cleared so they do not show up in a
        // later OpenSslErrorText.
        ERR_clear_error();
    }
    ::close(fd_);
    // With fd_ at -1, Close does nothing on later calls, and reads, writes and handshakes return
    // kClosed.
    fd_ = -1;
}

IoStatus TlsChannel::Wait(Want want, Deadline deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The time left is recomputed on each pass, so retries after EINTR cannot overrun the
        // deadline.
        if (left.count() <= 0) return IoStatus::kTimeout;
        pollfd fds[2] = {{fd_, static_cast<short>(want == Want::kRead ? POLLIN : POLLOUT), 0},
                         {cancelFd_, POLLIN, 0}};
        const nfds_t count = cancelFd_ >= 0 ? 2 : 1;
        // The cap keeps the int timeout in range for distant deadlines; the loop checks the
        // deadline again after each minute.
        const int timeout = left.count() > 60000 ? 60000 : static_cast<int>(left.count());
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            lastError_ = std::strerror(errno);
            return IoStatus::kFailed;
        }
        // Cancellation is checked first, so it wins even when the socket is ready in the same
        // poll.
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) return IoStatus::kCancelled;
        // Any revents, including POLLERR or POLLHUP, count as ready, so the retried SSL call
        // reports the actual error.
        if (ready > 0 && fds[0].revents != 0) return IoStatus::kOk;
    }
}

IoStatus TlsChannel::Settle(int ret, Deadline deadline, bool* retry) {
    *retry = false;
    // ret must come from the SSL call just made on ssl_, with the error queue cleared before it,
    // as every caller does.
    const int error = SSL_get_error(ssl_, ret);
    switch (error) {
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE: {
            const IoStatus waited =
                Wait(error == SSL_ERROR_WANT_READ ? Want::kRead : Want::kWrite, deadline);
            *retry = waited == IoStatus::kOk;
            return waited;
        }
        case SSL_ERROR_ZERO_RETURN:
            return IoStatus::kClosed;
        case SSL_ERROR_SYSCALL:
            // An empty error queue here means EOF or a reset. Errno, zeroed by the callers before
            // the call, tells the two apart.
            if (ERR_peek_error() == 0) {
                // EOF or a reset connection without an OpenSSL error.
                lastError_ = errno != 0 ? std::strerror(errno) : "connection closed";
                return IoStatus::kClosed;
            }
            lastError_ = OpenSslErrorText();
            return IoStatus::kFailed;
        default: {
            const unsigned long code = ERR_peek_error();
            // OpenSSL may report a peer that closed without close_notify as this reason; it is
            // treated as a plain close.
            if (ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                ERR_clear_error();
                lastError_ = "connection closed";
                return IoStatus::kClosed;
            }
            lastError_ = OpenSslErrorText();
            const long verify = SSL_get_verify_result(ssl_);
            // A failed certificate check replaces the generic OpenSSL text, so the caller sees why
            // the peer was rejected.
            if (verify != X509_V_OK) {
                lastError_ = std::string("certificate verification failed: ") +
                             X509_verify_cert_error_string(verify);
            }
            return IoStatus::kFailed;
        }
    }
}

IoStatus TlsChannel::Handshake(Deadline deadline) {
    if (fd_ < 0) return IoStatus::kClosed;
    // One guard spans all the retries of the handshake.
    const SigpipeGuard guard;
    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int ret = SSL_do_handshake(ssl_);
        if (ret == 1) return IoStatus::kOk;
        bool retry = false;
        const IoStatus status = Settle(ret, deadline, &retry);
        if (!retry) {
            // A failed certificate check says so, whatever the socket did.
            if (status != IoStatus::kTimeout && status != IoStatus::kCancelled &&
                SSL_get_verify_result(ssl_) != X509_V_OK) {
                lastError_ = std::string("certificate verification failed: ") +
                             X509_verify_cert_error_string(SSL_get_verify_result(ssl_));
                return IoStatus::kFailed;
            }
            return status;
        }
    }
}

IoStatus TlsChannel::ReadExact(void* data, std::size_t size, Deadline deadline) {
    if (fd_ < 0) return IoStatus::kClosed;
    auto* bytes = static_cast<unsigned char*>(data);
    const SigpipeGuard guard;
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        ERR_clear_error();
        errno = 0;
        // A single read may return fewer bytes than asked; the loop continues until size bytes
        // have arrived, for example 1 + 3 header bytes.
        const int ret = SSL_read_ex(ssl_, bytes + done, size - done, &got);
        if (ret == 1) {
            done += got;
            continue;
        }
        bool retry = false;
        const IoStatus status = Settle(ret, deadline, &retry);
        if (!retry) return status;
    }
    return IoStatus::kOk;
}

IoStatus TlsChannel::WriteAll(const void* data, std::size_t size, Deadline deadline) {
    if (fd_ < 0) return IoStatus::kClosed;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const SigpipeGuard guard;
    std::size_t done = 0;
    while (done < size) {
        std::size_t written = 0;
        ERR_clear_error();
        errno = 0;
        const int ret = SSL_write_ex(ssl_, bytes + done, size - done, &written);
        if (ret == 1) {
            done += written;
            continue;
        }
        bool retry = false;
        const IoStatus status = Settle(ret, deadline, &retry);
        if (!retry) return status;
    }
    return IoStatus::kOk;
}

// Returns true on POLLERR or POLLNVAL, and on anything but a want-read or want-write from a
// one-byte peek. A socket with nothing to read counts as open.
bool TlsChannel::PeerHasClosed() {
    if (fd_ < 0) return true;
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 0);
    if (ready <= 0) return false;
    if ((pfd.revents & (POLLERR | POLLNVAL)) != 0) return true;
    unsigned char byte = 0;
    std::size_t got = 0;
    const SigpipeGuard guard;
    ERR_clear_error();
    // Peeking leaves the byte in place, so a frame that is already waiting stays whole for
    // ReadFrame.
    const int ret = SSL_peek_ex(ssl_, &byte, 1, &got);
    if (ret == 1) return false;  // data waiting: the connection lives
    const int error = SSL_get_error(ssl_, ret);
    ERR_clear_error();
    // WANT_READ means the readable bytes held no application data, so the connection is still
    // open; a close_notify, EOF or error counts as closed.
    return error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
}

// The first byte may wait until firstByte, and a timeout there counts as kIdle. The rest of the
// header and the payload share one deadline of rest from that byte's arrival. With rest at 5 s and
// a first byte at 30 s, the whole frame must arrive by 35 s, or the read ends as kTimeout.
FrameRead ReadFrame(TlsChannel& channel, Deadline firstByte, std::chrono::milliseconds rest) {
    FrameRead result;
    auto toFrameStatus = [](IoStatus status, bool started) {
        switch (status) {
            case IoStatus::kOk:
                return FrameStatus::kOk;
            case IoStatus::kTimeout:
                return started ? FrameStatus::kTimeout : FrameStatus::kIdle;
            case IoStatus::kClosed:
                return FrameStatus::kClosed;
            case IoStatus::kCancelled:
                return FrameStatus::kCancelled;
            case IoStatus::kFailed:
                break;
        }
        return FrameStatus::kFailed;
    };
    unsigned char header[kHeaderSize] = {};
    IoStatus status = channel.ReadExact(header, 1, firstByte);
    if (status != IoStatus::kOk) {
        result.status = toFrameStatus(status, false);
        return result;
    }
    const Deadline restDeadline = Clock::now() + rest;
    status = channel.ReadExact(header + 1, kHeaderSize - 1, restDeadline);
    if (status != IoStatus::kOk) {
        result.status = toFrameStatus(status, true);
        return result;
    }
    FrameHeader decoded;
    // The header is checked before the payload buffer is sized, so a peer cannot make it larger
    // than its type's limit.
    result.fault = DecodeHeader(header, &decoded);
    if (result.fault != HeaderFault::kNone) {
        result.status = FrameStatus::kBadHeader;
        return result;
    }
    result.frame.type = decoded.type;
    result.frame.payload.resize(decoded.length);
    if (decoded.length > 0) {
        status = channel.ReadExact(result.frame.payload.data(), decoded.length, restDeadline);
        if (status != IoStatus::kOk) {
            result.status = toFrameStatus(status, true);
            // The payload is cleared on failure, so the caller never gets part of a frame.
            result.frame.payload.clear();
            return result;
        }
    }
    result.status = FrameStatus::kOk;
    return result;
}

IoStatus WriteFrame(TlsChannel& channel, FrameType type, const std::vector<unsigned char>& payload,
                    Deadline deadline) {
    auto bytes = EncodeFrame(type, payload);
    // A payload over its type's limit fails here, before anything is written.
    if (!bytes) return IoStatus::kFailed;
    const IoStatus status = channel.WriteAll(bytes->data(), bytes->size(), deadline);
    // Logins and requests carry passwords: leave no copy behind.
    explicit_bzero(bytes->data(), bytes->size());
    return status;
}

}  // namespace zelvane::server::wire
