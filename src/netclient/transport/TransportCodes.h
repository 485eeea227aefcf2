#pragma once

// Completion codes of the reset service's transport. Codes shared by every
// backend (an unknown extension, a request of the wrong size) come from
// netclient::codes; these are the transport's own.

#include "netclient/NetClient.h"

namespace zelvane::netclient::transport::codes {

constexpr CompletionCode kServiceDown = -7101;       // no answer at that address and port
constexpr CompletionCode kTlsRefused = -7102;        // handshake failed or certificate refused
constexpr CompletionCode kLoginRefused = -7103;      // the service's directory refused the operator
constexpr CompletionCode kTimeout = -7104;           // no answer within the configured time
constexpr CompletionCode kProtocolError = -7105;     // a frame the client cannot read, or a refusal
constexpr CompletionCode kConnectionClosed = -7106;  // the service closed the connection
constexpr CompletionCode kDirectoryDown = -7107;     // the service could not check the login
constexpr CompletionCode kTooManyLogins = -7108;     // the service's limit of failed logins

}  // namespace zelvane::netclient::transport::codes
