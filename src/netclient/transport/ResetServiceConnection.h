#pragma once

// The client side of the reset service's channel: one TLS connection to
// zelvane-resetd, on which the operator logs in with the credential of the
// directory login, looks up the extension and sends request blocks.
//
// For the backend's connection operations:
//   Attach            -> ResetServiceConnection::Open(host, port, caFile,
//                        operatorDn, operatorPassword, timeouts, &error)
//   FindConnection    -> an open connection to that server whose IsOpen()
//                        is still true (the service drops idle ones)
//   LookUpExtension   -> connection->LookUpExtension(name, &id, &error)
//   ExtensionRequest  -> connection->Request(id, block, &reply, &error)
// Every failure comes back as a completion code (TransportCodes.h,
// netclient::codes) and a text for the operator that never holds the
// password. After a failed Request or LookUpExtension the connection is
// closed: the next reset attaches afresh.

#include <memory>
#include <string>

#include "netclient/NetClient.h"
#include "netclient/ResetProtocol.h"
#include "netclient/transport/TransportCodes.h"

namespace zelvane::server::wire {
class TlsChannel;
}

typedef struct ssl_ctx_st SSL_CTX;

namespace zelvane::netclient::transport {

struct TransportTimeouts {
    int connectSeconds = 5;  // TCP connect, TLS handshake
    int replySeconds = 10;   // each answer: login, look-up, reply
};

struct TransportError {
    CompletionCode code = kSuccess;
    std::string text;
};

class ResetServiceConnection {
public:
    // Connects to host:port, checks the service's certificate against the
    // CA in caFile and the host name (or IP address) given, and logs in as
    // operatorDn. Null with *error set on any failure.
    static std::unique_ptr<ResetServiceConnection> Open(const std::string& host, int port,
                                                        const std::string& caFile,
                                                        const std::string& operatorDn,
                                                        const std::string& operatorPassword,
                                                        const TransportTimeouts& timeouts,
                                                        TransportError* error);
    ~ResetServiceConnection();
    ResetServiceConnection(const ResetServiceConnection&) = delete;
    ResetServiceConnection& operator=(const ResetServiceConnection&) = delete;

    // False once the connection failed or the service closed it.
    bool IsOpen();

    // codes::kExtensionNotFound when the service has no such extension.
    CompletionCode LookUpExtension(const std::string& name, ExtensionId* id, TransportError* error);

    // One request block out, one reply block back.
    CompletionCode Request(ExtensionId id, const ResetBlock& request, ResetBlock* reply,
                           TransportError* error);

private:
    ResetServiceConnection(SSL_CTX* context, std::unique_ptr<server::wire::TlsChannel> channel,
                           TransportTimeouts timeouts);
    CompletionCode Fail(CompletionCode code, std::string text, TransportError* error);

    SSL_CTX* context_;
    std::unique_ptr<server::wire::TlsChannel> channel_;
    TransportTimeouts timeouts_;
};

}  // namespace zelvane::netclient::transport
