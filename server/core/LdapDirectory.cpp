/*
 * Speaks to the directory through libldap: Connect opens and binds a connection, trying each
 * configured URI in turn. Operator logins use a connection of their own, which is closed at once.
 * Service work borrows a bound connection from a pool guarded by mutex_ and available_. open_
 * counts every service connection that is idle, lent out or being opened, and is kept at most
 * settings_.connections. Each Borrow must be paired with a Return, which WithService does,
 * retrying once when a pooled connection turns out dead. ResultFor turns libldap codes into
 * DirectoryOutcome values.
 */
#include "server/core/LdapDirectory.h"

#include <ldap.h>

#include <cstring>

namespace zelvane::server {

namespace {

// These codes mean the transport failed rather than the directory refusing: Connect moves on to
// the next URI and WithService retries on a fresh connection.
bool IsUnreachable(int code) {
    return code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR || code == LDAP_TIMEOUT ||
           code == LDAP_UNAVAILABLE || code == LDAP_BUSY;
}

// A null ld is allowed. The directory's diagnostic text is preferred, and libldap's name for the
// code is used when there is none.
DirectoryResult ResultFor(LDAP* ld, int code) {
    DirectoryResult result;
    result.ldapCode = code;
    if (code == LDAP_SUCCESS) return result;
    if (IsUnreachable(code)) {
        result.outcome = DirectoryOutcome::kUnreachable;
    } else if (code == LDAP_NO_SUCH_OBJECT) {
        result.outcome = DirectoryOutcome::kNotFound;
    } else if (code == LDAP_INVALID_CREDENTIALS) {
        result.outcome = DirectoryOutcome::kBadLogin;
    } else {
        result.outcome = DirectoryOutcome::kRefused;
    }
    char* diagnostic = nullptr;
    if (ld != nullptr &&
        ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS &&
        diagnostic != nullptr) {
        result.diagnostic = diagnostic;
        ldap_memfree(diagnostic);
    }
    if (result.diagnostic.empty()) result.diagnostic = ldap_err2string(code);
    return result;
}

DirectoryResult Unreachable(std::string why) {
    DirectoryResult result;
    result.outcome = DirectoryOutcome::kUnreachable;
    result.ldapCode = LDAP_SERVER_DOWN;
    result.diagnostic = std::move(why);
    return result;
}

// Escapes filter specials as backslash plus two hex digits, so a DN "cn=a(b)" becomes
// "cn=a\28b\29" and cannot change the filter's structure.
std::string EscapeFilterValue(std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
            out.push_back('\\');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// A base-scope search that asks for no attributes; *count gets the number
// of entries that matched the filter.
int BaseSearch(LDAP* ld, const std::string& base, const std::string& filter, int timeoutSeconds,
               int* count) {
    // Requests only the "1.1" no-attributes list and at most one entry. With base scope the filter
    // is tested against the base entry alone, so *count is 0 or 1.
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attributes[] = {noAttributes, nullptr};
    timeval timeout{timeoutSeconds, 0};
    LDAPMessage* message = nullptr;
    const int code = ldap_search_ext_s(ld, base.c_str(), LDAP_SCOPE_BASE, filter.c_str(),
                                       attributes, 1, nullptr, nullptr, &timeout, 1, &message);
    *count = message != nullptr ? ldap_count_entries(ld, message) : 0;
    if (message != nullptr) ldap_msgfree(message);
    return code;
}

}  // namespace

LdapDirectory::LdapDirectory(DirectorySettings settings) : settings_(std::move(settings)) {}

LdapDirectory::~LdapDirectory() {
    // Connections live in idle_ only while nobody holds them; this closes those.
    for (LDAP* ld : idle_) ldap_unbind_ext_s(ld, nullptr, nullptr);
}

LDAP* LdapDirectory::Connect(const std::string& dn, const Secret& password,
                             DirectoryResult* result) {
    *result = Unreachable("no directory URI answered");
    for (const std::string& uri : settings_.uris) {
        LDAP* ld = nullptr;
        if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS || ld == nullptr) continue;
        const int version = LDAP_VERSION3;
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
        const timeval timeout{settings_.timeoutSeconds, 0};
        ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
        ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout);
        const int demand = LDAP_OPT_X_TLS_DEMAND;
        ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        const int minimum = LDAP_OPT_X_TLS_PROTOCOL_TLS1_2;
        ldap_set_option(ld, LDAP_OPT_X_TLS_PROTOCOL_MIN, &minimum);
        if (!settings_.caFile.empty())
            ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, settings_.caFile.c_str());
        const int fresh = 0;
        // Builds this handle's TLS context from the options set above, so it has to come after
        // them.
        ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &fresh);

        int code = LDAP_SUCCESS;
        // The scheme in any letter case: "Ldap://" is as plain as "ldap://".
        std::string scheme = uri.substr(0, uri.find("://"));
        for (char& c : scheme)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A scheme other than "ldap" (such as "ldaps") gets no StartTLS; a URI without "://" keeps
        // its whole text as the scheme and is not treated as plain.
        const bool plain = scheme == "ldap";
        if (plain && settings_.startTls) code = ldap_start_tls_s(ld, nullptr, nullptr);
        if (code == LDAP_SUCCESS) {
            const std::string_view secret = password.Reveal();
            berval credential{static_cast<ber_len_t>(secret.size()),
                              const_cast<char*>(secret.data())};
            code = ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &credential, nullptr, nullptr,
                                    nullptr);
        }
        if (code == LDAP_SUCCESS) {
            *result = DirectoryResult{};
            return ld;
        }
        *result = ResultFor(ld, code);
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        // Other servers of the same directory would refuse the same
        // credentials: only an unreachable one passes to the next.
        if (result->outcome != DirectoryOutcome::kUnreachable) return nullptr;
    }
    return nullptr;
}

DirectoryResult LdapDirectory::Authenticate(const std::string& dn, const Secret& password) {
    // An empty password would be an unauthenticated bind that succeeds.
    if (password.Empty() || dn.empty()) {
        DirectoryResult refused;
        refused.outcome = DirectoryOutcome::kBadLogin;
        refused.ldapCode = LDAP_INVALID_CREDENTIALS;
        refused.diagnostic = "empty name or password";
        return refused;
    }
    DirectoryResult result;
    LDAP* ld = Connect(dn, password, &result);
    if (ld != nullptr) ldap_unbind_ext_s(ld, nullptr, nullptr);
    return result;
}

DirectoryResult LdapDirectory::Probe() {
    DirectoryResult result;
    // Borrow binds a new connection when none is idle; a good one goes back to the pool for later
    // calls.
    LDAP* ld = Borrow(&result);
    if (ld != nullptr) Return(ld, true);
    return result;
}

LDAP* LdapDirectory::Borrow(DirectoryResult* result) {
    {
        std::unique_lock lock(mutex_);
        // Waits until a connection is idle or a new one may be opened. open_ is raised under the
        // lock before connecting, so parallel borrowers never open more than the limit.
        available_.wait(lock, [this] { return !idle_.empty() || open_ < settings_.connections; });
        if (!idle_.empty()) {
            LDAP* ld = idle_.back();
            idle_.pop_back();
            *result = DirectoryResult{};
            return ld;
        }
        ++open_;
    }
    // Connects outside the lock so that a slow bind does not hold up borrowers that could take an
    // idle connection.
    LDAP* ld = Connect(settings_.serviceDn, settings_.servicePassword, result);
    if (ld == nullptr) {
        std::lock_guard lock(mutex_);
        // A failed connect gives its slot back and wakes one waiter, which can then try connecting
        // itself.
        --open_;
        available_.notify_one();
    }
    return ld;
}

void LdapDirectory::Return(LDAP* ld, bool healthy) {
    std::lock_guard lock(mutex_);
    if (healthy) {
        idle_.push_back(ld);
    } else {
        // An unhealthy connection is closed and its slot freed rather than pooled.
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        --open_;
    }
    available_.notify_one();
}

template <typename Op>
DirectoryResult LdapDirectory::WithService(Op op) {
    DirectoryResult result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        LDAP* ld = Borrow(&result);
        // A failed Borrow already went through every URI in Connect, so it is returned without a
        // second attempt.
        if (ld == nullptr) return result;
        result = ResultFor(ld, op(ld));
        const bool healthy = result.outcome != DirectoryOutcome::kUnreachable;
        Return(ld, healthy);
        // A pooled connection may have died while idle (the directory was
        // restarted): one more try on a fresh one tells that from a
        // directory that is really away.
        if (healthy) return result;
    }
    return result;
}

DirectoryResult LdapDirectory::IsMember(const std::string& groupDn, const std::string& dn,
                                        bool* member) {
    *member = false;
    const std::string escaped = EscapeFilterValue(dn);
    const std::string filter = "(|(member=" + escaped + ")(uniqueMember=" + escaped + "))";
    int count = 0;
    DirectoryResult result = WithService([&](LDAP* ld) {
        return BaseSearch(ld, groupDn, filter, settings_.timeoutSeconds, &count);
    });
    // A missing group is reported as success with *member false.
    if (result.outcome == DirectoryOutcome::kNotFound) return DirectoryResult{};
    *member = result.Ok() && count > 0;
    return result;
}

DirectoryResult LdapDirectory::FindUser(const std::string& dn, bool* isUser) {
    *isUser = false;
    int count = 0;
    const std::string filter = "(objectClass=" + settings_.userClass + ")";
    DirectoryResult result = WithService(
        [&](LDAP* ld) { return BaseSearch(ld, dn, filter, settings_.timeoutSeconds, &count); });
    *isUser = result.Ok() && count > 0;
    return result;
}

DirectoryResult LdapDirectory::SetPassword(const std::string& dn, const Secret& password) {
    return WithService([&](LDAP* ld) {
        berval user{static_cast<ber_len_t>(dn.size()), const_cast<char*>(dn.data())};
        const std::string_view secret = password.Reveal();
        berval newPassword{static_cast<ber_len_t>(secret.size()), const_cast<char*>(secret.data())};
        berval generated{0, nullptr};
        // No old password is sent, so the service account's rights decide whether the change is
        // allowed; a value the server returns is freed.
        const int code =
            ldap_passwd_s(ld, &user, nullptr, &newPassword, &generated, nullptr, nullptr);
        if (generated.bv_val != nullptr) ber_memfree(generated.bv_val);
        return code;
    });
}

DirectoryResult LdapDirectory::ClearLockout(const std::string& dn) {
    // A replace without values removes the attribute, and is no error when
    // it is not there: clearing an unlocked account is harmless.
    std::vector<std::string> names;
    if (settings_.kind == DirectoryKind::kPpolicy) {
        names = {"pwdAccountLockedTime", "pwdFailureTime"};
    } else {
        names = {"lockedByIntruder", "loginIntruderAttempts", "loginIntruderResetTime"};
    }
    // mod_type points into names, so names must outlive the modify below; modList ends with the
    // null the library expects.
    std::vector<LDAPMod> mods(names.size());
    std::vector<LDAPMod*> modList;
    for (std::size_t i = 0; i < names.size(); ++i) {
        mods[i].mod_op = LDAP_MOD_REPLACE;
        mods[i].mod_type = names[i].data();
        mods[i].mod_values = nullptr;
        modList.push_back(&mods[i]);
    }
    modList.push_back(nullptr);
    // pwdFailureTime is kept by the server itself: only a modification with
    // the Relax control, by an account with manage rights, may remove it.
    char relaxOid[] = LDAP_CONTROL_RELAX;
    LDAPControl relax{relaxOid, {0, nullptr}, 0};
    LDAPControl* controls[] = {&relax, nullptr};
    // The intruder kind sends no controls.
    LDAPControl** serverControls = settings_.kind == DirectoryKind::kPpolicy ? controls : nullptr;
    return WithService([&](LDAP* ld) {
        return ldap_modify_ext_s(ld, dn.c_str(), modList.data(), serverControls, nullptr);
    });
}

}  // namespace zelvane::server
