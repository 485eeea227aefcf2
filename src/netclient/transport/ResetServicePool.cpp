/*
 * Keeps one run's reset-service connections in a map from handle to an entry holding the
 * upper-cased server name and its connection. Handles come from a counter that starts at 1. Attach
 * opens a connection with the credentials and timeouts fixed at construction and stores it under a
 * new handle. LookUpExtension and Request resolve the handle through Get and pass the call on to
 * that connection. Every failure goes through Fail, so lastError_ always describes the most recent
 * failing call.
 */
#include "netclient/transport/ResetServicePool.h"

#include <string.h>

#include <cstring>

namespace zelvane::netclient::transport {

namespace {

// Only ASCII a-z are folded, so "srv01" and "SRV01" name one entry while other bytes compare
// exactly; Find and Attach both store and compare names in this form.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

ResetServicePool::ResetServicePool(std::string caFile, std::string operatorDn,
                                   std::string operatorPassword, TransportTimeouts timeouts)
    : caFile_(std::move(caFile)),
      operatorDn_(std::move(operatorDn)),
      operatorPassword_(std::move(operatorPassword)),
      timeouts_(timeouts) {}

ResetServicePool::~ResetServicePool() {
    // The password's bytes are overwritten before the string is destroyed along with the other
    // members.
    explicit_bzero(operatorPassword_.data(), operatorPassword_.size());
}

// Records the code and text for LastError and returns the same code, so each failure path is a
// single return statement.
CompletionCode ResetServicePool::Fail(CompletionCode code, std::string text) {
    lastError_ = {code, std::move(text)};
    return code;
}

ResetServicePool::Entry* ResetServicePool::Get(ConnectionHandle handle) {
    const auto found = connections_.find(handle);
    return found == connections_.end() ? nullptr : &found->second;
}

CompletionCode ResetServicePool::Find(const std::string& serverName, ConnectionHandle* handle) {
    if (handle == nullptr) return Fail(netclient::codes::kBadArgument, "no room for the handle");
    const std::string wanted = Upper(serverName);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->second.serverName != wanted) continue;
        // A matching entry whose connection is no longer open is removed, so the caller's
        // following Attach starts clean. Only the first match is examined, because Attach keeps at
        // most one entry per name.
        if (it->second.connection->IsOpen()) {
            *handle = it->first;
            return kSuccess;
        }
        connections_.erase(it);
        break;
    }
    return Fail(netclient::codes::kNoConnection, "no connection to server \"" + serverName + "\"");
}

CompletionCode ResetServicePool::Attach(const std::string& serverName, const std::string& host,
                                        int port, ConnectionHandle* handle) {
    if (handle == nullptr || serverName.empty())
        return Fail(netclient::codes::kBadArgument, "no server name or no room for the handle");
    // The counter reads 0 only after it has wrapped past its largest value; Attach then refuses
    // rather than hand out 0 or reuse a handle.
    if (nextHandle_ == 0) return Fail(netclient::codes::kInvalidHandle, "handles used up");
    TransportError error;
    auto connection = ResetServiceConnection::Open(host, port, caFile_, operatorDn_,
                                                   operatorPassword_, timeouts_, &error);
    // When opening fails, the earlier entry for this name stays in place and usable.
    if (!connection) return Fail(error.code, std::move(error.text));
    const std::string name = Upper(serverName);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->second.serverName == name) {
            connections_.erase(it);
            break;
        }
    }
    // The handle of the replaced entry is gone, so a caller still holding it gets kInvalidHandle
    // from later calls.
    const ConnectionHandle created = nextHandle_++;
    connections_[created] = Entry{name, std::move(connection)};
    *handle = created;
    return kSuccess;
}

CompletionCode ResetServicePool::LookUpExtension(ConnectionHandle handle, const char* extensionName,
                                                 ExtensionId* extensionId) {
    Entry* entry = Get(handle);
    if (entry == nullptr) return Fail(netclient::codes::kInvalidHandle, "unknown connection");
    if (extensionName == nullptr || extensionId == nullptr)
        return Fail(netclient::codes::kBadArgument, "no extension name or no room for its ID");
    TransportError error;
    const CompletionCode code =
        entry->connection->LookUpExtension(extensionName, extensionId, &error);
    if (code != kSuccess) return Fail(code, std::move(error.text));
    return kSuccess;
}

CompletionCode ResetServicePool::Request(ConnectionHandle handle, ExtensionId extensionId,
                                         const void* request, std::size_t requestLength,
                                         void* reply, std::size_t* replyLength) {
    Entry* entry = Get(handle);
    if (entry == nullptr) return Fail(netclient::codes::kInvalidHandle, "unknown connection");
    if (request == nullptr || reply == nullptr || replyLength == nullptr)
        return Fail(netclient::codes::kBadArgument, "no request or no room for the reply");
    // The reply buffer may be larger than one block, but only kResetBlockSize bytes are copied
    // into it and *replyLength is set to that size.
    if (requestLength != kResetBlockSize || *replyLength < kResetBlockSize)
        return Fail(netclient::codes::kRequestTooLarge,
                    "the request and the room for the reply must be 260 bytes");
    ResetBlock block{};
    std::memcpy(block.data(), request, block.size());
    ResetBlock answer{};
    TransportError error;
    const CompletionCode code = entry->connection->Request(extensionId, block, &answer, &error);
    // The copy of the request is wiped before either return, success or failure.
    explicit_bzero(block.data(), block.size());
    if (code != kSuccess) return Fail(code, std::move(error.text));
    std::memcpy(reply, answer.data(), answer.size());
    *replyLength = answer.size();
    return kSuccess;
}

}  // namespace zelvane::netclient::transport
