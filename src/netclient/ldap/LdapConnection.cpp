/*
 * Opens a libldap session by trying each configured URI in turn, setting up TLS unless the URI is
 * a non-ldaps loopback host with StartTLS turned off, then doing a simple bind. The bound handle
 * and its URI are kept in ld_ and uri_ until Close. Search, SearchPage, NamingContexts and WhoAmI
 * each run one synchronous operation on that handle and answer kServerDown when none is open. They
 * pass a failed LDAP result through Failed, which drops the handle when the connection is lost or
 * stuck, so the caller must Open again. Every method that calls libldap holds a PipeSignalGuard,
 * and small owner structs free libldap results on every return path.
 */
#include "netclient/ldap/LdapConnection.h"

#include <fcntl.h>
#include <ldap.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "netclient/ldap/ClientConfig.h"
#include "netclient/ldap/DirectoryName.h"
#include "netclient/ldap/LdapCodes.h"

namespace zelvane::netclient::ldap {

namespace {

// Frees a search result on every return from the method that holds it, including the early Failed
// returns.
struct MessageOwner {
    LDAPMessage* message = nullptr;
    ~MessageOwner() {
        if (message != nullptr) ldap_msgfree(message);
    }
};

// Frees the response controls that ldap_parse_result allocates, whichever way SearchPage returns.
struct ControlsOwner {
    LDAPControl** controls = nullptr;
    ~ControlsOwner() {
        if (controls != nullptr) ldap_controls_free(controls);
    }
};

bool UsesLdaps(const std::string& uri) {
    // substr clamps to the string's length, so a URI shorter than eight characters gives a shorter
    // view that cannot match.
    return SameText(std::string_view(uri).substr(0, 8), "ldaps://");
}

std::string HostOf(const std::string& uri) {
    LDAPURLDesc* url = nullptr;
    // Gives an empty host when the URI does not parse or names no host, and the caller passes that
    // empty host on to IsLoopbackHost.
    if (ldap_url_parse(uri.c_str(), &url) != LDAP_URL_SUCCESS || url == nullptr) return {};
    std::string host = url->lud_host ? url->lud_host : "";
    ldap_free_urldesc(url);
    return host;
}

// True when a TCP connection to the URI's host and port succeeds within the
// time given.
bool TcpAnswers(const std::string& uri, int timeoutSeconds) {
    LDAPURLDesc* url = nullptr;
    if (ldap_url_parse(uri.c_str(), &url) != LDAP_URL_SUCCESS || url == nullptr) return false;
    const std::string host = url->lud_host ? url->lud_host : "";
    const int port = url->lud_port > 0 ? url->lud_port : LDAPS_PORT;
    ldap_free_urldesc(url);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    // Tries each resolved address until one connects. For example, a host with an IPv6 and an IPv4
    // address that is refused on IPv6 still counts as answering on IPv4.
    for (const addrinfo* address = found; address != nullptr && !answered;
         address = address->ai_next) {
        // The socket is non-blocking, so connect returns EINPROGRESS and the wait is bounded by
        // poll rather than by the system's connect timeout.
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof(error);
            // Being writable is not enough, because a refused connect also wakes poll, so SO_ERROR
            // must be zero as well. A poll result of 0 is the timeout.
            answered = ::poll(&waiting, 1, timeoutSeconds * 1000) == 1 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answered;
}

// Writing to a connection the server has closed raises SIGPIPE, which
// would end the program. While libldap works, the signal is held back on
// this thread, and one that it raised is taken away before release.
class PipeSignalGuard {
public:
    // Notes whether SIGPIPE was already pending before it is blocked, so that the destructor
    // discards only a signal raised inside this scope.
    PipeSignalGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        pendingBefore_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    ~PipeSignalGuard() {
        sigset_t pending;
        sigemptyset(&pending);
        // sigtimedwait with a zero timeout takes the pending SIGPIPE off the thread, so the signal
        // is not delivered when the saved mask comes back.
        if (!pendingBefore_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            ::sigtimedwait(&pipe_, nullptr, &none);
        }
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
    sigset_t pipe_;
    sigset_t saved_;
    bool pendingBefore_ = false;
};

int ScopeValue(SearchScope scope) {
    // Every scope other than Base becomes one level.
    return scope == SearchScope::Base ? LDAP_SCOPE_BASE : LDAP_SCOPE_ONELEVEL;
}

// Hands each entry's DN of a search result to onEntry without copying it:
// ldap_get_dn_ber points into the message.
void ForEachDn(LDAP* ld, LDAPMessage* result,
               const std::function<void(std::string_view)>& onEntry) {
    // An entry whose DN cannot be read is skipped without an error.
    for (LDAPMessage* entry = ldap_first_entry(ld, result); entry != nullptr;
         entry = ldap_next_entry(ld, entry)) {
        BerElement* ber = nullptr;
        berval dn{0, nullptr};
        if (ldap_get_dn_ber(ld, entry, &ber, &dn) == LDAP_SUCCESS)
            onEntry(std::string_view(dn.bv_val, dn.bv_len));
        // The 0 leaves the buffer alone, because it belongs to the message that the caller frees.
        if (ber != nullptr) ber_free(ber, 0);
    }
}

}  // namespace

// Replaces each of the five special characters with a backslash and two lowercase hex digits. For
// example, "a*b" becomes "a\2ab" and "(x)" becomes "\28x\29". Every other byte passes through
// unchanged, so the output can be up to three times the reserved size.
std::string EscapeFilterValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('\\');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0f]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

LdapConnection::LdapConnection(ConnectSettings settings) : settings_(std::move(settings)) {}

LdapConnection::~LdapConnection() {
    // Close also makes an open handle unbind when the object goes away.
    Close();
}

void LdapConnection::Close() {
    // Open calls Close while its own guard is held. This nested guard saves the already-blocked
    // mask, so restoring it keeps SIGPIPE blocked until Open's guard ends.
    const PipeSignalGuard guard;
    // Close can be called repeatedly: after the first call ld_ is null and only uri_ is cleared
    // again.
    if (ld_ != nullptr) ldap_unbind_ext_s(ld_, nullptr, nullptr);
    ld_ = nullptr;
    uri_.clear();
}

CompletionCode LdapConnection::Open(const std::string& bindDn, const std::string& password) {
    // Open closes any current connection first, so a failed Open always leaves the object closed.
    const PipeSignalGuard guard;
    Close();
    if (password.empty()) return codes::kBindRefused;  // would be an unauthenticated bind
    // Keeps only the first failure that is not "down". For example, with URIs A, B and C, a
    // timeout on A sets kTimeout and "down" on B keeps it. A refused bind on C is then returned at
    // once. An empty URI list returns kServerDown.
    CompletionCode reported = codes::kServerDown;
    for (const std::string& uri : settings_.uris) {
        const CompletionCode code = OpenOne(uri, bindDn, password);
        if (code == kSuccess) return kSuccess;
        if (code != codes::kServerDown && code != codes::kTlsRefused && code != codes::kTimeout)
            return code;
        // A TLS or timing problem says more than "down" about what to fix.
        if (reported == codes::kServerDown) reported = code;
    }
    return reported;
}

// Builds a fresh handle for one URI. Every failure path unbinds it, and the handle becomes ld_
// only after a successful bind.
CompletionCode LdapConnection::OpenOne(const std::string& uri, const std::string& bindDn,
                                       const std::string& password) {
    LDAP* ld = nullptr;
    // ldap_initialize parses the URI without connecting, so a failure here is reported as a
    // configuration problem.
    if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS || ld == nullptr)
        return codes::kBadConfiguration;
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // RESTART makes libldap retry system calls that a signal interrupts. With referrals off, a
    // referral comes back as a result instead of being followed.
    ldap_set_option(ld, LDAP_OPT_RESTART, LDAP_OPT_ON);
    const timeval connectTimeout{settings_.connectTimeoutSeconds, 0};
    const timeval operationTimeout{settings_.operationTimeoutSeconds, 0};
    // NETWORK_TIMEOUT bounds the TCP connect, and TIMEOUT bounds the synchronous StartTLS and bind
    // calls, which take no timeout argument.
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &connectTimeout);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operationTimeout);

    const bool ldaps = UsesLdaps(uri);
    const bool plain = !ldaps && !settings_.startTls && IsLoopbackHost(HostOf(uri));
    if (!plain) {
        const int demand = LDAP_OPT_X_TLS_DEMAND;
        const int newContext = 0;
        // NEWCTX comes after the CA file and the DEMAND setting so that the handle's new TLS
        // context is built with them. DEMAND makes a certificate that fails the check against
        // caFile end the handshake.
        if (ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, settings_.caFile.c_str()) !=
                LDAP_OPT_SUCCESS ||
            ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) != LDAP_OPT_SUCCESS ||
            ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &newContext) != LDAP_OPT_SUCCESS) {
            ldap_unbind_ext_s(ld, nullptr, nullptr);
            return codes::kTlsRefused;
        }
    }
    if (!ldaps && !plain) {
        const int result = ldap_start_tls_s(ld, nullptr, nullptr);
        if (result != LDAP_SUCCESS) {
            ldap_unbind_ext_s(ld, nullptr, nullptr);
            if (result == LDAP_SERVER_DOWN) return codes::kServerDown;
            if (result == LDAP_TIMEOUT) return codes::kTimeout;
            return codes::kTlsRefused;
        }
    }
    // The berval points into password's buffer without a copy, and it is used only during the bind
    // below.
    berval credential{password.size(), const_cast<char*>(password.data())};
    const int result = ldap_sasl_bind_s(ld, bindDn.c_str(), LDAP_SASL_SIMPLE, &credential, nullptr,
                                        nullptr, nullptr);
    if (result != LDAP_SUCCESS) {
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        // libldap reports a refused ldaps:// handshake as "server down";
        // a server that takes a plain TCP connection is up, so TLS failed.
        if (result == LDAP_SERVER_DOWN && ldaps && TcpAnswers(uri, settings_.connectTimeoutSeconds))
            return codes::kTlsRefused;
        return CodeForLdapResult(result);
    }
    // On success the object takes over the handle, and Close or the destructor unbinds it.
    ld_ = ld;
    uri_ = uri;
    return kSuccess;
}

CompletionCode LdapConnection::Failed(int ldapResult) {
    // Only these three results close the handle. After that IsOpen is false, and every later
    // operation returns kServerDown until Open succeeds again. Other results, such as a missing
    // entry, leave the connection open.
    if (ldapResult == LDAP_SERVER_DOWN || ldapResult == LDAP_TIMEOUT ||
        ldapResult == LDAP_CONNECT_ERROR)
        Close();
    return CodeForLdapResult(ldapResult);
}

CompletionCode LdapConnection::Search(const std::string& base, SearchScope scope,
                                      const std::string& filter, std::vector<std::string>* dns) {
    const PipeSignalGuard guard;
    // Answers without contacting anyone when no handle is open, which includes after Failed has
    // closed it.
    if (ld_ == nullptr) return codes::kServerDown;
    // LDAP_NO_ATTRS asks the server for no attributes. The array copy exists because the C API
    // takes non-const char pointers.
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attributes[] = {noAttributes, nullptr};
    timeval timeout{settings_.operationTimeoutSeconds, 0};
    MessageOwner result;
    // A size limit of 0 sets no limit on the client side, while the timeval bounds how long the
    // search may take.
    const int code =
        ldap_search_ext_s(ld_, base.c_str(), ScopeValue(scope), filter.c_str(), attributes, 0,
                          nullptr, nullptr, &timeout, 0, &result.message);
    // When the server cuts the search short, its result code goes to Failed here, so the DNs
    // already received are not appended.
    if (code != LDAP_SUCCESS) return Failed(code);
    // Appends to dns without clearing it, so earlier contents stay.
    ForEachDn(ld_, result.message, [dns](std::string_view dn) { dns->emplace_back(dn); });
    return kSuccess;
}

CompletionCode LdapConnection::SearchPage(const std::string& base, SearchScope scope,
                                          const std::string& filter, int pageSize,
                                          std::string* cookie,
                                          const std::function<void(std::string_view)>& onEntry) {
    const PipeSignalGuard guard;
    if (ld_ == nullptr) return codes::kServerDown;
    // The berval points into the caller's cookie buffer. An empty cookie passes null, which starts
    // a new paged search.
    berval cookieValue{cookie->size(), cookie->data()};
    LDAPControl* pageControl = nullptr;
    // The 1 marks the control critical, so a server that cannot page must refuse the search.
    if (ldap_create_page_control(ld_, pageSize, cookie->empty() ? nullptr : &cookieValue, 1,
                                 &pageControl) != LDAP_SUCCESS)
        return codes::kDirectoryError;
    LDAPControl* serverControls[] = {pageControl, nullptr};
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attributes[] = {noAttributes, nullptr};
    timeval timeout{settings_.operationTimeoutSeconds, 0};
    MessageOwner result;
    const int code =
        ldap_search_ext_s(ld_, base.c_str(), ScopeValue(scope), filter.c_str(), attributes, 0,
                          serverControls, nullptr, &timeout, 0, &result.message);
    // The search no longer needs the control once it returns, so it is freed before any of the
    // returns below.
    ldap_control_free(pageControl);
    if (code != LDAP_SUCCESS) return Failed(code);

    ControlsOwner returned;
    int resultCode = LDAP_SUCCESS;
    // The trailing 0 leaves the message to MessageOwner. The server's own result code arrives in
    // resultCode, apart from the parse status.
    if (ldap_parse_result(ld_, result.message, &resultCode, nullptr, nullptr, nullptr,
                          &returned.controls, 0) != LDAP_SUCCESS)
        return Failed(LDAP_DECODING_ERROR);
    if (resultCode != LDAP_SUCCESS) return Failed(resultCode);
    LDAPControl* response =
        ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned.controls, nullptr);
    // A server that ignores the (critical) control would hand back one
    // unpaged result; without its answer the listing cannot go on safely.
    if (response == nullptr) return codes::kDirectoryError;
    ber_int_t estimate = 0;
    berval next{0, nullptr};
    if (ldap_parse_pageresponse_control(ld_, response, &estimate, &next) != LDAP_SUCCESS)
        return codes::kDirectoryError;
    // A null or empty cookie value becomes an empty string, which tells the caller that the last
    // page has arrived.
    cookie->assign(next.bv_val ? next.bv_val : "", next.bv_len);
    if (next.bv_val != nullptr) ber_memfree(next.bv_val);
    // The DNs point into result.message, which is freed when this method returns, so onEntry must
    // copy what it keeps.
    ForEachDn(ld_, result.message, onEntry);
    return kSuccess;
}

// Reads the root DSE, which is base "" with base scope. A missing entry or attribute counts as
// success with nothing appended.
CompletionCode LdapConnection::NamingContexts(std::vector<std::string>* contexts) {
    const PipeSignalGuard guard;
    if (ld_ == nullptr) return codes::kServerDown;
    char attribute[] = "namingContexts";
    char* attributes[] = {attribute, nullptr};
    timeval timeout{settings_.operationTimeoutSeconds, 0};
    MessageOwner result;
    const int code = ldap_search_ext_s(ld_, "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0,
                                       nullptr, nullptr, &timeout, 0, &result.message);
    if (code != LDAP_SUCCESS) return Failed(code);
    LDAPMessage* entry = ldap_first_entry(ld_, result.message);
    if (entry == nullptr) return kSuccess;
    berval** values = ldap_get_values_len(ld_, entry, attribute);
    if (values == nullptr) return kSuccess;
    for (int i = 0; values[i] != nullptr; ++i)
        contexts->emplace_back(values[i]->bv_val, values[i]->bv_len);
    // The values were copied into strings above, so the array is freed here on the success path.
    ldap_value_free_len(values);
    return kSuccess;
}

CompletionCode LdapConnection::WhoAmI(std::string* authzId) {
    const PipeSignalGuard guard;
    if (ld_ == nullptr) return codes::kServerDown;
    berval* identity = nullptr;
    const int code = ldap_whoami_s(ld_, &identity, nullptr, nullptr);
    if (code != LDAP_SUCCESS) return Failed(code);
    // A server that sends back no identity value leaves authzId cleared.
    if (identity != nullptr) {
        authzId->assign(identity->bv_val ? identity->bv_val : "", identity->bv_len);
        ber_bvfree(identity);
    } else {
        authzId->clear();
    }
    return kSuccess;
}

}  // namespace zelvane::netclient::ldap
