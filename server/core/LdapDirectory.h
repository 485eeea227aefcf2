#pragma once

// The service's view of the directory over libldap: it proves an
// operator's credential by binding with it, and, as its own service
// account, reads group membership, looks up targets, sets passwords with
// the Password Modify operation and clears the intruder lockout. Service
// connections are pooled; one that the directory dropped is replaced on the
// next call, so the service recovers by itself when the directory returns.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/Config.h"
#include "server/core/Secret.h"

typedef struct ldap LDAP;

namespace zelvane::server {

struct DirectorySettings {
    std::vector<std::string> uris;
    std::string caFile;
    bool startTls = true;
    int timeoutSeconds = 10;
    std::string serviceDn;
    Secret servicePassword;
    int connections = 4;
    DirectoryKind kind = DirectoryKind::kPpolicy;
    std::string userClass = "person";
};

enum class DirectoryOutcome {
    kOk,
    kNotFound,     // no such entry
    kRefused,      // the directory answered with an error (see ldapCode, diagnostic)
    kBadLogin,     // a bind with wrong credentials
    kUnreachable,  // no directory answered in time
};

struct DirectoryResult {
    DirectoryOutcome outcome = DirectoryOutcome::kOk;
    int ldapCode = 0;
    std::string diagnostic;  // the directory's own words, or libldap's name for the code

    bool Ok() const { return outcome == DirectoryOutcome::kOk; }
};

class LdapDirectory {
public:
    explicit LdapDirectory(DirectorySettings settings);
    ~LdapDirectory();
    LdapDirectory(const LdapDirectory&) = delete;
    LdapDirectory& operator=(const LdapDirectory&) = delete;

    // Binds as dn with password on a connection of its own, then closes it.
    DirectoryResult Authenticate(const std::string& dn, const Secret& password);

    // *member: dn is a member (member or uniqueMember) of the group. A group
    // that does not exist has no members.
    DirectoryResult IsMember(const std::string& groupDn, const std::string& dn, bool* member);

    // kNotFound when there is no such entry; *isUser says whether it is of
    // the configured user class.
    DirectoryResult FindUser(const std::string& dn, bool* isUser);

    DirectoryResult SetPassword(const std::string& dn, const Secret& password);
    DirectoryResult ClearLockout(const std::string& dn);

    // Connects and binds the service account once, to check the settings
    // at start-up.
    DirectoryResult Probe();

private:
    // A connection bound with dn and password, or null with *result set.
    LDAP* Connect(const std::string& dn, const Secret& password, DirectoryResult* result);
    LDAP* Borrow(DirectoryResult* result);
    void Return(LDAP* ld, bool healthy);
    // Runs op on a service connection; when the directory proves unreachable
    // mid-way, retries once on a fresh connection.
    template <typename Op>
    DirectoryResult WithService(Op op);

    DirectorySettings settings_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<LDAP*> idle_;
    int open_ = 0;
};

}  // namespace zelvane::server
