#pragma once

// The completion codes of the LDAP backend. Every LDAP or network failure
// becomes one negative code, so that the program's existing messages
// ("... failed [code].") tell the operator what went wrong. Codes shared by
// all backends come from netclient::codes; these are this backend's own.

#include <string_view>

#include "netclient/NetClient.h"

namespace zelvane::netclient::ldap {

namespace codes {
// The shared codes, so that ldap::codes names every code this backend gives.
using namespace zelvane::netclient::codes;

constexpr CompletionCode kServerDown = -7001;        // no server answered (refused, unreachable)
constexpr CompletionCode kTlsRefused = -7002;        // TLS handshake or certificate check failed
constexpr CompletionCode kBindRefused = -7003;       // the directory refused the name or password
constexpr CompletionCode kSizeLimit = -7004;         // the server cut a search short
constexpr CompletionCode kTimeout = -7005;           // no answer within the configured time
constexpr CompletionCode kNotLoggedIn = -7006;       // no stored login: run zelvane-login
constexpr CompletionCode kBadConfiguration = -7007;  // client.conf is malformed or unreadable
constexpr CompletionCode kAccessDenied = -7008;      // the operator may not read that entry
constexpr CompletionCode kDirectoryError = -7009;    // any other LDAP result
constexpr CompletionCode kAmbiguousName = -7011;     // a typeless name matches several entries
constexpr CompletionCode kLoginUnreadable = -7012;   // the stored login cannot be unsealed
}  // namespace codes

// The completion code for an LDAP result code (LDAP_SUCCESS gives 0).
CompletionCode CodeForLdapResult(int ldapResult);

// A short English description of one of this backend's codes, for
// zelvane-login and the program's start-up message; empty for other codes.
std::string_view DescribeCode(CompletionCode code);

}  // namespace zelvane::netclient::ldap
