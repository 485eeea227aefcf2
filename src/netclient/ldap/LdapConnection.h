#pragma once

// One bound connection to the directory, over libldap: tries the URIs in
// order (failover), secures each with ldaps:// or StartTLS against the
// configured CA unless plain loopback is allowed, binds, and runs the few
// operations the client needs, each within the configured time. Every
// failure comes back as a completion code (LdapCodes.h).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/NetClient.h"

typedef struct ldap LDAP;

namespace zelvane::netclient::ldap {

struct ConnectSettings {
    std::vector<std::string> uris;
    std::string caFile;
    bool startTls = true;
    int connectTimeoutSeconds = 5;
    int operationTimeoutSeconds = 10;
};

enum class SearchScope { Base, OneLevel };

class LdapConnection {
public:
    explicit LdapConnection(ConnectSettings settings);
    ~LdapConnection();
    LdapConnection(const LdapConnection&) = delete;
    LdapConnection& operator=(const LdapConnection&) = delete;

    // Connects to the first URI that answers and binds there with a simple
    // bind. A refused bind ends the attempt (other servers would refuse the
    // same credentials); a server that is down, refuses TLS or does not
    // answer in time passes to the next URI.
    CompletionCode Open(const std::string& bindDn, const std::string& password);
    void Close();
    bool IsOpen() const { return ld_ != nullptr; }
    // The URI of the open connection.
    const std::string& Uri() const { return uri_; }

    // The DNs of the entries that match, with no attributes; no paging.
    CompletionCode Search(const std::string& base, SearchScope scope, const std::string& filter,
                          std::vector<std::string>* dns);
    // One page of a paged search: cookie empty starts, and comes back empty
    // after the last page. onEntry sees each entry's DN, valid for the call only.
    CompletionCode SearchPage(const std::string& base, SearchScope scope, const std::string& filter,
                              int pageSize, std::string* cookie,
                              const std::function<void(std::string_view)>& onEntry);
    // The root DSE's naming contexts.
    CompletionCode NamingContexts(std::vector<std::string>* contexts);
    // The "Who am I?" extended operation: the authorisation identity
    // ("dn:cn=Admin,o=Corp").
    CompletionCode WhoAmI(std::string* authzId);

private:
    CompletionCode OpenOne(const std::string& uri, const std::string& bindDn,
                           const std::string& password);
    // The code for a failed operation; a lost or stuck connection is closed
    // so that the next operation connects afresh.
    CompletionCode Failed(int ldapResult);

    ConnectSettings settings_;
    LDAP* ld_ = nullptr;
    std::string uri_;
};

// A search filter's assertion value with its special characters escaped
// (RFC 4515).
std::string EscapeFilterValue(std::string_view value);

}  // namespace zelvane::netclient::ldap
