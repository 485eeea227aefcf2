/*
 * Translates libldap result codes into the client's completion codes, and gives each
 * directory-specific code a sentence for the operator. CodeForLdapResult folds related LDAP
 * results onto one code. DescribeCode is independent of it, so a caller can chain the two to turn
 * an LDAP result into text.
 */
#include "netclient/ldap/LdapCodes.h"

#include <ldap.h>

namespace zelvane::netclient::ldap {

// Several results share one code, so callers cannot tell them apart: LDAP_BUSY and
// LDAP_UNAVAILABLE both come back as kServerDown, just like a refused TCP connection.
CompletionCode CodeForLdapResult(int ldapResult) {
    switch (ldapResult) {
        case LDAP_SUCCESS:
            return kSuccess;
        case LDAP_SERVER_DOWN:
        case LDAP_UNAVAILABLE:
        case LDAP_BUSY:
            return codes::kServerDown;
        // libldap reports a failed TLS handshake (refused certificate, name
        // mismatch) as a connect error; a refused TCP connection is
        // LDAP_SERVER_DOWN.
        case LDAP_CONNECT_ERROR:
            return codes::kTlsRefused;
        case LDAP_INVALID_CREDENTIALS:
        case LDAP_INAPPROPRIATE_AUTH:
        case LDAP_STRONG_AUTH_REQUIRED:
        case LDAP_CONFIDENTIALITY_REQUIRED:
            return codes::kBindRefused;
        case LDAP_NO_SUCH_OBJECT:
            return netclient::codes::kNoSuchEntry;
        case LDAP_INVALID_DN_SYNTAX:
        case LDAP_NAMING_VIOLATION:
            return netclient::codes::kIllegalName;
        case LDAP_SIZELIMIT_EXCEEDED:
        case LDAP_ADMINLIMIT_EXCEEDED:
            return codes::kSizeLimit;
        // LDAP_TIMEOUT is libldap's own client-side limit and LDAP_TIMELIMIT_EXCEEDED is the
        // server's; both reach the operator as kTimeout.
        case LDAP_TIMEOUT:
        case LDAP_TIMELIMIT_EXCEEDED:
            return codes::kTimeout;
        case LDAP_INSUFFICIENT_ACCESS:
            return codes::kAccessDenied;
        // Out of memory and every result not listed above land on the generic kDirectoryError.
        case LDAP_NO_MEMORY:
        default:
            return codes::kDirectoryError;
    }
}

// The views point at string literals, so they stay valid for the program's lifetime; any code not
// listed gives an empty view, which callers must check before showing it.
std::string_view DescribeCode(CompletionCode code) {
    switch (code) {
        case codes::kServerDown:
            return "no directory server answered";
        case codes::kTlsRefused:
            return "the TLS connection to the directory was refused (certificate not trusted or "
                   "not issued for that server)";
        case codes::kBindRefused:
            return "the directory refused the name or password";
        case codes::kSizeLimit:
            return "the directory server cut the search short";
        case codes::kTimeout:
            return "the directory server did not answer in time";
        case codes::kNotLoggedIn:
            return "not logged in to the directory: run zelvane-login";
        case codes::kBadConfiguration:
            return "the client configuration file is not usable";
        case codes::kAccessDenied:
            return "the directory denied access";
        case codes::kDirectoryError:
            return "the directory reported an error";
        case codes::kAmbiguousName:
            return "the name matches more than one directory entry";
        case codes::kLoginUnreadable:
            return "the stored login cannot be unsealed: run zelvane-login again";
        default:
            return {};
    }
}

}  // namespace zelvane::netclient::ldap
