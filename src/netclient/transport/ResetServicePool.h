#pragma once

// The connections of one program run to reset services, by handle, shaped
// after the client operations that use them:
//
//   FindConnection(server)   -> pool.Find(server, &handle)
//   Attach(server)           -> pool.Attach(server, host, port, &handle)
//   LookUpExtension(handle)  -> pool.LookUpExtension(handle, name, &id)
//   ExtensionRequest(handle) -> pool.Request(handle, id, request, length,
//                                            reply, &replyLength)
//
// Find answers 0 only for a server whose connection is still open, so a
// connection the service dropped (idle, restarted) is attached afresh by
// the caller's usual find-then-attach. Server names compare without case.
// The operator's credential is given once; it never appears in an error.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "netclient/NetClient.h"
#include "netclient/transport/ResetServiceConnection.h"

namespace zelvane::netclient::transport {

class ResetServicePool {
public:
    ResetServicePool(std::string caFile, std::string operatorDn, std::string operatorPassword,
                     TransportTimeouts timeouts = {});
    ~ResetServicePool();
    ResetServicePool(const ResetServicePool&) = delete;
    ResetServicePool& operator=(const ResetServicePool&) = delete;

    // 0 and the handle when an open connection to serverName exists;
    // netclient::codes::kNoConnection otherwise.
    CompletionCode Find(const std::string& serverName, ConnectionHandle* handle);

    // Opens a connection to the service at host:port for serverName (one
    // that was there before is replaced).
    CompletionCode Attach(const std::string& serverName, const std::string& host, int port,
                          ConnectionHandle* handle);

    CompletionCode LookUpExtension(ConnectionHandle handle, const char* extensionName,
                                   ExtensionId* extensionId);

    // requestLength must be 260 and *replyLength at least 260; on success
    // *replyLength is 260.
    CompletionCode Request(ConnectionHandle handle, ExtensionId extensionId, const void* request,
                           std::size_t requestLength, void* reply, std::size_t* replyLength);

    // Why the latest failing call failed, for the operator; never the
    // password.
    const TransportError& LastError() const { return lastError_; }

private:
    struct Entry {
        std::string serverName;  // upper case
        std::unique_ptr<ResetServiceConnection> connection;
    };
    CompletionCode Fail(CompletionCode code, std::string text);
    Entry* Get(ConnectionHandle handle);

    std::string caFile_;
    std::string operatorDn_;
    std::string operatorPassword_;
    TransportTimeouts timeouts_;
    std::map<ConnectionHandle, Entry> connections_;
    ConnectionHandle nextHandle_ = 1;
    TransportError lastError_;
};

}  // namespace zelvane::netclient::transport
