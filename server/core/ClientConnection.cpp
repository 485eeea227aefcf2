/*
 * Runs one TLS connection to the reset service, from the handshake to the close. ServeConnection
 * creates the server-side SSL object and hands it and the socket to a TlsChannel, and a
 * Conversation drives that channel. The Conversation does the handshake, requires a login as the
 * first frame, then loops reading frames and answering look-ups and requests through the
 * ResetService on behalf of the logged-in operator. The loop ends on any read that does not yield
 * a whole frame, any failed send, or any frame out of turn; a refusal frame is sent first when the
 * peer sent something unreadable. Each frame's payload is wiped once it has been served.
 */
#include "server/core/ClientConnection.h"

#include <openssl/ssl.h>
#include <unistd.h>

#include <string>

#include "server/core/Secret.h"
#include "server/wire/Frame.h"
#include "server/wire/TlsChannel.h"

namespace zelvane::server {

namespace {

using wire::Clock;
using wire::FrameStatus;
using wire::FrameType;

class Conversation {
public:
    Conversation(wire::TlsChannel& channel, ResetService& service, ConnectionTimeouts timeouts)
        : channel_(channel), service_(service), timeouts_(timeouts) {}

    void Run() {
        if (channel_.Handshake(Clock::now() + timeouts_.read) != wire::IoStatus::kOk) return;
        const auto loggedIn = LogIn();
        if (!loggedIn) return;
        for (;;) {
            wire::FrameRead read =
                wire::ReadFrame(channel_, Clock::now() + timeouts_.idle, timeouts_.read);
            if (read.status == FrameStatus::kBadHeader) {
                Refuse("The frame is malformed.");
                return;
            }
            // Any other failed read ends the connection without a reply.
            if (read.status != FrameStatus::kOk) return;
            const bool goOn = Serve(read.frame, *loggedIn);
            WipeBytes(read.frame.payload.data(), read.frame.payload.size());
            if (!goOn) return;
        }
    }

private:
    bool Send(FrameType type, const std::vector<unsigned char>& payload) {
        return wire::WriteFrame(channel_, type, payload, Clock::now() + timeouts_.read) ==
               wire::IoStatus::kOk;
    }

    void Refuse(const std::string& message) {
        Send(FrameType::kRefusal, wire::EncodeStatus(wire::status::kMalformed, message));
    }

    std::optional<Operator> LogIn() {
        wire::FrameRead read =
            wire::ReadFrame(channel_, Clock::now() + timeouts_.read, timeouts_.read);
        if (read.status == FrameStatus::kBadHeader) {
            Refuse("The frame is malformed.");
            return std::nullopt;
        }
        if (read.status != FrameStatus::kOk) return std::nullopt;
        if (read.frame.type != FrameType::kLogin) {
            Send(FrameType::kRefusal,
                 wire::EncodeStatus(wire::status::kNotLoggedIn, "Log in first."));
            return std::nullopt;
        }
        auto login = wire::DecodeLogin(read.frame.payload);
        // The login payload holds the password, so it is wiped as soon as it has been decoded.
        WipeBytes(read.frame.payload.data(), read.frame.payload.size());
        if (!login) {
            Refuse("The login is malformed.");
            return std::nullopt;
        }
        // The password is copied into a Secret, and the decoded copy is wiped before the service
        // checks the login.
        const Secret password(login->password);
        WipeBytes(login->password.data(), login->password.size());
        LoginOutcome outcome = service_.Login(login->dn, password);
        // The reply goes out whatever the outcome. When outcome.loggedIn is empty, Run then ends
        // the connection.
        if (!Send(FrameType::kLoginReply, wire::EncodeStatus(outcome.status, outcome.message)))
            return std::nullopt;
        return std::move(outcome.loggedIn);
    }

    // False when the connection is to end.
    bool Serve(const wire::Frame& frame, const Operator& by) {
        switch (frame.type) {
            case FrameType::kLookUp: {
                const std::string name(frame.payload.begin(), frame.payload.end());
                const bool known = name == netclient::kResetExtensionName;
                // An unknown extension name gets status kNoSuchExtension with id 0, and the
                // connection carries on.
                return Send(FrameType::kLookUpReply,
                            wire::EncodeLookUpReply(
                                known ? wire::status::kOk : wire::status::kNoSuchExtension,
                                known ? ResetService::kExtensionId : 0));
            }
            case FrameType::kRequest: {
                auto request = wire::DecodeRequest(frame.payload);
                netclient::ResetBlock reply{};
                if (request && request->extensionId == ResetService::kExtensionId) {
                    reply = service_.Handle(request->block, by);
                } else {
                    // A request that does not decode, or that names another extension, still gets
                    // a reply block from Malformed, and the connection stays open as long as the
                    // send succeeds.
                    reply = service_.Malformed(by);
                }
                if (request) WipeBytes(request->block.data(), request->block.size());
                return Send(FrameType::kReply,
                            std::vector<unsigned char>(reply.begin(), reply.end()));
            }
            case FrameType::kLogin:
                Refuse("This connection is logged in already.");
                return false;
            default:
                Refuse("The frame is malformed.");
                return false;
        }
    }

    wire::TlsChannel& channel_;
    ResetService& service_;
    ConnectionTimeouts timeouts_;
};

}  // namespace

void ServeConnection(int fd, SSL_CTX* context, ResetService& service, ConnectionTimeouts timeouts,
                     int cancelFd) {
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr) {
        ::close(fd);
        return;
    }
    SSL_set_accept_state(ssl);
    wire::TlsChannel channel(fd, ssl, cancelFd);
    Conversation(channel, service, timeouts).Run();
}

}  // namespace zelvane::server
