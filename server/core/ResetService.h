#pragma once

// The service itself: logs operators in, and answers each ResetRequest
// block with a ResetReply block after checking it against the operator,
// the rate limit and the policy. Every login and every request leaves one
// audit line. No reply and no audit line ever holds the password.

#include <cstdint>
#include <optional>
#include <string>

#include "netclient/ResetProtocol.h"
#include "server/core/AuditLog.h"
#include "server/core/Config.h"
#include "server/core/EntryName.h"
#include "server/core/LdapDirectory.h"
#include "server/core/Policy.h"
#include "server/core/RateLimiter.h"
#include "server/core/Secret.h"

namespace zelvane::server {

// An operator whose credential the directory accepted on this connection.
struct Operator {
    std::string dn;  // as presented
    EntryName name;
    std::string key;  // one spelling per entry, for the rate limit
};

struct LoginOutcome {
    std::uint32_t status = 0;  // wire::status values
    std::string message;
    std::optional<Operator> loggedIn;
};

// Reply statuses; 0 means the user was reset.
namespace reply {
constexpr std::uint32_t kDone = 0;
constexpr std::uint32_t kMalformed = 1;
constexpr std::uint32_t kForgedRequester = 2;
constexpr std::uint32_t kBadMode = 3;
constexpr std::uint32_t kNoSuchUser = 4;
constexpr std::uint32_t kNotAUser = 5;
constexpr std::uint32_t kEmptyPassword = 6;
constexpr std::uint32_t kNotAnOperator = 7;
constexpr std::uint32_t kOutsideContainers = 8;
constexpr std::uint32_t kProtected = 9;
constexpr std::uint32_t kPasswordRefused = 10;
constexpr std::uint32_t kDirectoryDown = 11;
constexpr std::uint32_t kTooManyRequests = 12;
constexpr std::uint32_t kLockoutNotCleared = 13;
constexpr std::uint32_t kDirectoryRefused = 14;
}  // namespace reply

class ResetService {
public:
    // The extension ID that LookUp hands out for "PelkorClientServer".
    static constexpr std::uint32_t kExtensionId = 0x5a52;

    ResetService(const DaemonConfig& config, LdapDirectory& directory, AuditLog& audit,
                 RateLimiter::Now now = &std::chrono::steady_clock::now);

    LoginOutcome Login(const std::string& dn, const Secret& password);

    netclient::ResetBlock Handle(const netclient::ResetBlock& request, const Operator& by);

    // The reply to a request frame that is not one whole block; audited.
    netclient::ResetBlock Malformed(const Operator& by);

private:
    netclient::ResetBlock Answer(const Operator& by, const std::string& target,
                                 const std::string& mode, std::uint32_t status, std::string message,
                                 std::string_view password);
    void Audit(const AuditRecord& record);
    Membership AskMembership(const std::string& groupDn, const std::string& memberDn);

    LdapDirectory& directory_;
    AuditLog& audit_;
    Policy policy_;
    RateLimiter requests_;
    RateLimiter failedLogins_;
};

}  // namespace zelvane::server
