/*
 * Runs the client end of the reset service's TLS channel. Open resolves and connects TCP within a
 * connect deadline, and wraps the socket and a host-checked SSL object in a TlsChannel. It then
 * completes the handshake and sends a login frame, and it returns the connection only if the login
 * reply's status is OK. LookUpExtension and Request each write one frame and read one answer under
 * a fresh reply deadline. Any transport or protocol failure goes through Fail, which closes the
 * channel, so later calls find it closed. The connection owns the SSL_CTX and frees it after the
 * channel.
 */
#include "netclient/transport/ResetServiceConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "server/wire/Frame.h"
#include "server/wire/TlsChannel.h"

namespace zelvane::netclient::transport {

namespace {

namespace wire = server::wire;
using wire::Clock;

// Chooses between an IP check and a host-name check on the certificate. The 16-byte buffer fits an
// IPv6 address, the larger of the two.
bool IsIpAddress(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// A TCP connection to host:port within the deadline; -1 with *why set.
int ConnectTcp(const std::string& host, int port, wire::Deadline deadline, std::string* why,
               bool* timedOut) {
    *timedOut = false;
    // AF_UNSPEC lets both IPv4 and IPv6 results be tried. AI_NUMERICSERV holds because the port is
    // always passed as a decimal string.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        *why = "cannot resolve " + host + ": " + gai_strerror(resolved);
        return -1;
    }
    // If the result list is empty, the "no address" text stays. Each failed candidate overwrites
    // it, so a failure reports the last address tried.
    int connected = -1;
    *why = "no address for " + host;
    // Tries the addresses in resolver order and stops at the first one that connects.
    for (addrinfo* candidate = found; candidate != nullptr && connected < 0;
         candidate = candidate->ai_next) {
        // The socket is non-blocking so that connect can be bounded by the deadline.
        const int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                     candidate->ai_protocol);
        // A socket that cannot be created is skipped and leaves *why as it was.
        if (fd < 0) continue;
        int result = ::connect(fd, candidate->ai_addr, candidate->ai_addrlen);
        // EINPROGRESS means the connect is still pending. Any other non-zero result goes straight
        // to the failure branch, with errno as connect left it.
        if (result != 0 && errno == EINPROGRESS) {
            for (;;) {
                // The remaining time is recomputed on every pass. A poll that is interrupted,
                // times out or fails just loops, and the deadline check decides when to stop.
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                // Once the deadline is used up, this marks a timeout and sets errno so that the
                // message below reads as a timeout.
                if (left.count() <= 0) {
                    *timedOut = true;
                    errno = ETIMEDOUT;
                    break;
                }
                pollfd pfd{fd, POLLOUT, 0};
                const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
                if (ready < 0 && errno == EINTR) continue;
                if (ready <= 0) continue;
                int error = 0;
                socklen_t length = sizeof error;
                // Once the socket is writable, SO_ERROR holds the connect outcome: 0 means
                // connected, and anything else becomes errno for the message.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                errno = error;
                result = error == 0 ? 0 : -1;
                break;
            }
        }
        // A success clears any timeout flag that an earlier candidate set.
        if (result == 0) {
            connected = fd;
            *timedOut = false;
        } else {
            *why = "cannot connect to " + host + ":" + service + ": " + std::strerror(errno);
            ::close(fd);
        }
    }
    // The list is freed on every path after resolution succeeded. The connected descriptor, if
    // there is one, goes to the caller.
    freeaddrinfo(found);
    return connected;
}

// A cancelled operation is reported like a closed connection, and a failed one becomes a protocol
// error.
CompletionCode CodeFor(wire::IoStatus status) {
    switch (status) {
        case wire::IoStatus::kOk:
            return kSuccess;
        case wire::IoStatus::kTimeout:
            return codes::kTimeout;
        case wire::IoStatus::kClosed:
        case wire::IoStatus::kCancelled:
            return codes::kConnectionClosed;
        case wire::IoStatus::kFailed:
            break;
    }
    return codes::kProtocolError;
}

// An idle read counts as a timeout, and a bad header counts as a protocol error.
CompletionCode CodeFor(wire::FrameStatus status) {
    switch (status) {
        case wire::FrameStatus::kOk:
            return kSuccess;
        case wire::FrameStatus::kIdle:
        case wire::FrameStatus::kTimeout:
            return codes::kTimeout;
        case wire::FrameStatus::kClosed:
        case wire::FrameStatus::kCancelled:
            return codes::kConnectionClosed;
        case wire::FrameStatus::kFailed:
        case wire::FrameStatus::kBadHeader:
            break;
    }
    return codes::kProtocolError;
}

// What went wrong with an answer that was not the one expected.
std::string Unexpected(const wire::FrameRead& read) {
    // The frame type matters only for a frame that was read OK. A refusal frame has its message
    // quoted, or "?" when the payload does not decode.
    if (read.status == wire::FrameStatus::kTimeout || read.status == wire::FrameStatus::kIdle)
        return "the reset service did not answer in time";
    if (read.status == wire::FrameStatus::kClosed) return "the reset service closed the connection";
    if (read.status != wire::FrameStatus::kOk) return "the reset service sent an unreadable answer";
    if (read.frame.type == wire::FrameType::kRefusal) {
        const auto refusal = wire::DecodeStatus(read.frame.payload);
        return "the reset service refused: " + (refusal ? refusal->message : std::string("?"));
    }
    return "the reset service sent an unexpected answer";
}

}  // namespace

// Takes over the context and the channel. The constructor is private, so connections come only
// from Open.
ResetServiceConnection::ResetServiceConnection(SSL_CTX* context,
                                               std::unique_ptr<wire::TlsChannel> channel,
                                               TransportTimeouts timeouts)
    : context_(context), channel_(std::move(channel)), timeouts_(timeouts) {}

// The channel, which holds the SSL object made from the context, goes first, and then the context
// is freed.
ResetServiceConnection::~ResetServiceConnection() {
    channel_.reset();
    SSL_CTX_free(context_);
}

std::unique_ptr<ResetServiceConnection> ResetServiceConnection::Open(
    const std::string& host, int port, const std::string& caFile, const std::string& operatorDn,
    const std::string& operatorPassword, const TransportTimeouts& timeouts, TransportError* error) {
    TransportError ignored;
    // Callers may pass null, and fail can still write through error.
    if (error == nullptr) error = &ignored;
    // nullptr converts to an empty unique_ptr. Once a connection object exists, returning through
    // fail destroys it, and that frees the channel and the context.
    auto fail = [error](CompletionCode code, std::string text) {
        error->code = code;
        error->text = std::move(text);
        return nullptr;
    };
    // The port must lie in 1..65535. The address, the CA file and both credentials are needed
    // before any TLS work starts.
    if (host.empty() || port <= 0 || port > 65535 || caFile.empty() || operatorDn.empty() ||
        operatorPassword.empty())
        return fail(netclient::codes::kBadArgument,
                    "the reset service's address, CA file and the operator's login are needed");

    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) return fail(codes::kTlsRefused, "cannot create a TLS context");
    // Anything older than TLS 1.2 is refused. The peer is verified against the certificates loaded
    // from caFile.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1) {
        // Clears the queued OpenSSL errors so they do not show up in later TLS calls on this
        // thread.
        ERR_clear_error();
        SSL_CTX_free(context);
        return fail(codes::kTlsRefused, "cannot read the CA file " + caFile);
    }
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr) {
        SSL_CTX_free(context);
        return fail(codes::kTlsRefused, "cannot create a TLS connection");
    }
    // Sets the client role for the handshake.
    SSL_set_connect_state(ssl);
    // The certificate must name the host we asked for, not merely come from
    // our CA.
    if (IsIpAddress(host)) {
        // An IP literal is matched against the certificate's IP entries. A name is matched as a
        // host name and also sent as the server name.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set1_host(ssl, host.c_str());
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }

    // One deadline covers both the TCP connect and the TLS handshake.
    const wire::Deadline connectDeadline =
        Clock::now() + std::chrono::seconds(timeouts.connectSeconds);
    std::string why;
    bool timedOut = false;
    const int fd = ConnectTcp(host, port, connectDeadline, &why, &timedOut);
    // No object owns ssl and context yet, so they are freed by hand here.
    if (fd < 0) {
        SSL_free(ssl);
        SSL_CTX_free(context);
        return fail(timedOut ? codes::kTimeout : codes::kServiceDown, why);
    }
    // The channel takes fd and ssl and the connection takes context, so every failure after this
    // point frees all three through the destructor.
    auto channel = std::make_unique<wire::TlsChannel>(fd, ssl);
    std::unique_ptr<ResetServiceConnection> connection(
        new ResetServiceConnection(context, std::move(channel), timeouts));
    wire::TlsChannel& tls = *connection->channel_;

    const wire::IoStatus handshake = tls.Handshake(connectDeadline);
    if (handshake != wire::IoStatus::kOk) {
        if (handshake == wire::IoStatus::kTimeout)
            return fail(codes::kTimeout, "the reset service did not finish the TLS handshake");
        return fail(codes::kTlsRefused,
                    "TLS with the reset service failed: " +
                        (tls.LastError().empty() ? std::string("the connection was closed")
                                                 : tls.LastError()));
    }

    // The login frame carries the password. The buffer is wiped with explicit_bzero after the
    // write, whatever its outcome, and that call is not removed by optimisation.
    std::vector<unsigned char> login = wire::EncodeLogin(operatorDn, operatorPassword);
    // This deadline covers both sending the login and reading its answer.
    const wire::Deadline replyDeadline = Clock::now() + std::chrono::seconds(timeouts.replySeconds);
    const wire::IoStatus sent =
        wire::WriteFrame(tls, wire::FrameType::kLogin, login, replyDeadline);
    explicit_bzero(login.data(), login.size());
    if (sent != wire::IoStatus::kOk)
        return fail(CodeFor(sent), "the reset service did not take the login");
    const wire::FrameRead read =
        wire::ReadFrame(tls, replyDeadline, std::chrono::seconds(timeouts.replySeconds));
    // A frame of the wrong type is a protocol error, and a read that failed keeps the code for its
    // own status.
    if (read.status != wire::FrameStatus::kOk || read.frame.type != wire::FrameType::kLoginReply) {
        const CompletionCode code =
            read.status == wire::FrameStatus::kOk ? codes::kProtocolError : CodeFor(read.status);
        return fail(code, Unexpected(read));
    }
    const auto answer = wire::DecodeStatus(read.frame.payload);
    if (!answer) return fail(codes::kProtocolError, "the reset service sent an unreadable answer");
    // OK hands back the logged-in connection. Known refusals map to their own codes with the
    // service's message, and any other status is a protocol error.
    switch (answer->status) {
        case wire::status::kOk:
            return connection;
        case wire::status::kLoginRefused:
            return fail(codes::kLoginRefused, answer->message);
        case wire::status::kDirectoryDown:
            return fail(codes::kDirectoryDown, answer->message);
        case wire::status::kTooManyAttempts:
            return fail(codes::kTooManyLogins, answer->message);
        default:
            return fail(codes::kProtocolError, answer->message);
    }
}

// A peer close seen here also closes the local channel, so later calls fail at once with
// kConnectionClosed.
bool ResetServiceConnection::IsOpen() {
    if (!channel_->IsOpen()) return false;
    if (channel_->PeerHasClosed()) {
        channel_->Close();
        return false;
    }
    return true;
}

// Closes the channel first, then fills *error when one is given. It returns the code so callers
// can return Fail(...) directly.
CompletionCode ResetServiceConnection::Fail(CompletionCode code, std::string text,
                                            TransportError* error) {
    // After a failure the frames may be out of step: never reuse them.
    channel_->Close();
    if (error != nullptr) {
        error->code = code;
        error->text = std::move(text);
    }
    return code;
}

CompletionCode ResetServiceConnection::LookUpExtension(const std::string& name, ExtensionId* id,
                                                       TransportError* error) {
    // An argument fault is reported without closing the channel, because nothing was sent.
    if (id == nullptr || name.empty() || name.size() > wire::kMaxExtensionNameBytes) {
        if (error != nullptr) *error = {netclient::codes::kBadArgument, "bad extension name"};
        return netclient::codes::kBadArgument;
    }
    if (!channel_->IsOpen())
        return Fail(codes::kConnectionClosed, "the connection is closed", error);
    // A single deadline covers writing the look-up and reading its answer.
    const wire::Deadline deadline = Clock::now() + std::chrono::seconds(timeouts_.replySeconds);
    const wire::IoStatus sent =
        wire::WriteFrame(*channel_, wire::FrameType::kLookUp,
                         std::vector<unsigned char>(name.begin(), name.end()), deadline);
    if (sent != wire::IoStatus::kOk)
        return Fail(CodeFor(sent), "the reset service did not take the look-up", error);
    const wire::FrameRead read =
        wire::ReadFrame(*channel_, deadline, std::chrono::seconds(timeouts_.replySeconds));
    if (read.status != wire::FrameStatus::kOk || read.frame.type != wire::FrameType::kLookUpReply)
        return Fail(
            read.status == wire::FrameStatus::kOk ? codes::kProtocolError : CodeFor(read.status),
            Unexpected(read), error);
    const auto answer = wire::DecodeLookUpReply(read.frame.payload);
    if (!answer)
        return Fail(codes::kProtocolError, "the reset service sent an unreadable answer", error);
    // A well-formed "no such extension" answer leaves the channel open; only transport and
    // protocol faults go through Fail.
    if (answer->status != wire::status::kOk) {
        if (error != nullptr)
            *error = {netclient::codes::kExtensionNotFound,
                      "the reset service has no extension \"" + name + "\""};
        return netclient::codes::kExtensionNotFound;
    }
    *id = answer->extensionId;
    return kSuccess;
}

CompletionCode ResetServiceConnection::Request(ExtensionId id, const ResetBlock& request,
                                               ResetBlock* reply, TransportError* error) {
    // As in LookUpExtension, a missing reply buffer is reported without closing the channel.
    if (reply == nullptr) {
        if (error != nullptr) *error = {netclient::codes::kBadArgument, "no room for the reply"};
        return netclient::codes::kBadArgument;
    }
    if (!channel_->IsOpen())
        return Fail(codes::kConnectionClosed, "the connection is closed", error);
    const wire::Deadline deadline = Clock::now() + std::chrono::seconds(timeouts_.replySeconds);
    // The payload embeds the request block, which can hold the new password, so it is wiped right
    // after the write.
    std::vector<unsigned char> payload = wire::EncodeRequest(id, request);
    const wire::IoStatus sent =
        wire::WriteFrame(*channel_, wire::FrameType::kRequest, payload, deadline);
    explicit_bzero(payload.data(), payload.size());
    if (sent != wire::IoStatus::kOk)
        return Fail(CodeFor(sent), "the reset service did not take the request", error);
    const wire::FrameRead read =
        wire::ReadFrame(*channel_, deadline, std::chrono::seconds(timeouts_.replySeconds));
    if (read.status != wire::FrameStatus::kOk || read.frame.type != wire::FrameType::kReply)
        return Fail(
            read.status == wire::FrameStatus::kOk ? codes::kProtocolError : CodeFor(read.status),
            Unexpected(read), error);
    // *reply is written only after the block decodes, so on any failure it keeps its previous
    // contents.
    const auto block = wire::DecodeReply(read.frame.payload);
    if (!block)
        return Fail(codes::kProtocolError, "the reset service sent an unreadable reply", error);
    *reply = *block;
    return kSuccess;
}

}  // namespace zelvane::netclient::transport
