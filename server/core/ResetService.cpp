/*
 * Carries out each login and reset request through a fixed order of checks, each ending in one
 * result and one audit line. Login checks the failed-login limiter before asking the directory, so
 * an operator at the limit costs no bind. Handle charges the request limiter first. It then
 * rejects malformed text, a requester other than the logged-in operator, a bad mode, an unparsable
 * target and a policy refusal, all before any directory lookup of the target. Only after that does
 * it set the password and clear the lockout as the mode bits ask. Answer builds every reply block
 * and reset audit line, and strips the password from the message first.
 */
#include "server/core/ResetService.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "server/core/RequestText.h"
#include "server/wire/Frame.h"

namespace zelvane::server {

namespace {

constexpr char kMalformedText[] = "The request is malformed.";
constexpr char kRefusedText[] = "The request was refused.";
constexpr char kUnreachableText[] =
    "The directory cannot be reached; nothing was changed. Try again later.";

// Only ASCII letters are lowered, so the rate-limit key does not depend on the locale.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A message that quotes a name or the directory's words must still not
// show the password, should the password happen to be part of them.
std::string WithoutPassword(std::string message, std::string_view password) {
    // When the message contains the password, the whole message becomes the generic refusal. If
    // even that text contains the password, as with a password such as "was", the message becomes
    // empty.
    if (password.empty() || message.find(password) == std::string::npos) return message;
    if (std::string_view(kRefusedText).find(password) == std::string_view::npos)
        return kRefusedText;
    return {};
}

std::string Sentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    if (!text.empty() && text.back() != '.') text.push_back('.');
    return text;
}

bool IsShortNumber(std::string_view text) {
    // The limit of ten digits keeps a mode text that is echoed in a reply short and all digits.
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ResetService::ResetService(const DaemonConfig& config, LdapDirectory& directory, AuditLog& audit,
                           RateLimiter::Now now)
    : directory_(directory),
      audit_(audit),
      policy_(config),
      requests_(config.requestsPerMinute, now),
      failedLogins_(config.failedLoginsPerMinute, now) {}

LoginOutcome ResetService::Login(const std::string& dn, const Secret& password) {
    LoginOutcome outcome;
    auto name = ParseDn(dn);
    // The key comes from the lowered, formatted name, so spellings that differ only in letter case
    // share one failed-login count. A name that does not parse keys on its own lowered text.
    const std::string key = name ? Lowered(FormatDn(*name)) : Lowered(dn);
    if (!name) {
        outcome.status = wire::status::kLoginRefused;
        outcome.message = "The operator's name is not a distinguished name.";
    } else if (failedLogins_.Exhausted(key)) {
        outcome.status = wire::status::kTooManyAttempts;
        outcome.message = "Too many failed logins for this operator; try again in a minute.";
    } else {
        const DirectoryResult result = directory_.Authenticate(dn, password);
        if (result.Ok()) {
            outcome.status = wire::status::kOk;
            outcome.loggedIn = Operator{dn, std::move(*name), key};
        } else if (result.outcome == DirectoryOutcome::kUnreachable) {
            outcome.status = wire::status::kDirectoryDown;
            outcome.message = "The directory cannot be reached to check the operator's login.";
        } else {
            failedLogins_.Note(key);
            outcome.status = wire::status::kLoginRefused;
            outcome.message = "The directory refused the operator's name or password.";
        }
    }
    // Every path, including an unparsable name, writes one login line, and a success is logged as
    // done rather than with its empty message.
    Audit(AuditRecord{
        "login", dn, {}, {}, outcome.status, outcome.status == 0 ? "done" : outcome.message});
    return outcome;
}

netclient::ResetBlock ResetService::Answer(const Operator& by, const std::string& target,
                                           const std::string& mode, std::uint32_t status,
                                           std::string message, std::string_view password) {
    // Cleaning comes before both the reply text and the audit line, so neither of them can hold
    // the password.
    message = WithoutPassword(std::move(message), password);
    netclient::ResetBlock block{};
    netclient::PutLittleEndian32(block, status);
    // A longer message is cut at kResetTextMaxChars, and the rest of the zeroed block stays zero.
    const std::size_t length = std::min(message.size(), netclient::kResetTextMaxChars);
    std::memcpy(block.data() + netclient::kResetTextOffset, message.data(), length);
    // The target field lies before the password in the text, so it never
    // holds the password's bytes; the message was cleaned above.
    Audit(AuditRecord{"reset", by.dn, target, mode, status, status == 0 ? "done" : message});
    return block;
}

void ResetService::Audit(const AuditRecord& record) {
    // The reset has happened or been refused already; a lost line must at
    // least be seen in the service's own log.
    if (!audit_.Write(record))
        std::cerr << "zelvane-resetd: an audit line could not be written" << std::endl;
}

netclient::ResetBlock ResetService::Malformed(const Operator& by) {
    // No target, mode or password is known here, so there is nothing to strip.
    return Answer(by, {}, {}, reply::kMalformed, kMalformedText, {});
}

Membership ResetService::AskMembership(const std::string& groupDn, const std::string& memberDn) {
    bool member = false;
    const DirectoryResult result = directory_.IsMember(groupDn, memberDn, &member);
    if (result.outcome == DirectoryOutcome::kUnreachable) return Membership::kUnknown;
    // A group the service may not read grants nothing and protects nothing
    // it does not know of; the refusal that follows says so to the operator.
    if (!result.Ok()) return Membership::kUnknown;
    return member ? Membership::kMember : Membership::kNotMember;
}

netclient::ResetBlock ResetService::Handle(const netclient::ResetBlock& request,
                                           const Operator& by) {
    const ParsedRequest parsed = ParseResetRequest(request);
    const ResetFields& fields = parsed.fields;
    const std::string_view password = fields.password.Reveal();
    auto answer = [&](std::uint32_t status, std::string message) {
        return Answer(by, fields.target, fields.modeText, status, std::move(message), password);
    };

    // The request counts against the operator's limit before it is parsed, so malformed requests
    // are limited too.
    if (!requests_.TryTake(by.key)) {
        return answer(reply::kTooManyRequests,
                      "The request was refused: too many requests from you in the last minute. "
                      "Try again later.");
    }
    // These faults leave the fields empty. kBadMode is handled later, after the requester check,
    // because its fields were read.
    if (parsed.fault == RequestFault::kWrongCode || parsed.fault == RequestFault::kNoTerminator ||
        parsed.fault == RequestFault::kTooFewFields) {
        return answer(reply::kMalformed, kMalformedText);
    }
    const auto requester = ParseDottedName(fields.requester);
    // The requester in the text must name the same entry as this connection's login, so a request
    // cannot act in another operator's name.
    if (!requester || !SameEntry(*requester, by.name)) {
        return answer(reply::kForgedRequester,
                      "The request was refused: the requester is not the operator logged in on "
                      "this connection.");
    }
    if (parsed.fault == RequestFault::kBadMode) {
        return answer(
            reply::kBadMode,
            IsShortNumber(fields.modeText)
                ? "The request was refused: mode " + fields.modeText + " is not 1, 2 or 3."
                : std::string("The request was refused: the mode is not 1, 2 or 3."));
    }
    const std::string quoted = "\"" + fields.target + "\"";
    const auto target = ParseDottedName(fields.target);
    if (!target) return answer(reply::kNoSuchUser, "The user " + quoted + " does not exist.");
    const std::string targetDn = FormatDn(*target);

    const Verdict verdict = policy_.Decide(
        by.dn, *target, targetDn, [this](const std::string& group, const std::string& member) {
            return AskMembership(group, member);
        });
    switch (verdict) {
        case Verdict::kAllowed:
            break;
        case Verdict::kNotAnOperator:
            return answer(reply::kNotAnOperator,
                          "The request was refused: you are not in a group that may reset users.");
        case Verdict::kOutsideContainers:
            return answer(reply::kOutsideContainers,
                          "The request was refused: " + quoted +
                              " is outside the containers you may reset users in.");
        case Verdict::kProtected:
            return answer(reply::kProtected,
                          "The request was refused: " + quoted + " is a protected account.");
        case Verdict::kDirectoryDown:
            return answer(reply::kDirectoryDown, kUnreachableText);
    }

    // Mode 3 sets both bits, so the password is set first and the lockout is cleared after it.
    const bool setPassword = (fields.mode & kModeSetPassword) != 0;
    const bool clearLockout = (fields.mode & kModeClearLockout) != 0;
    // An empty password is refused only when mode 1 or 3 asks to set it; mode 2 needs none.
    if (setPassword && password.empty()) {
        return answer(reply::kEmptyPassword, "The request was refused: the new password is empty.");
    }

    bool isUser = false;
    // The target is looked up before any change, so a missing entry or a non-user object is
    // reported while the directory is still untouched.
    DirectoryResult result = directory_.FindUser(targetDn, &isUser);
    if (result.outcome == DirectoryOutcome::kNotFound)
        return answer(reply::kNoSuchUser, "The user " + quoted + " does not exist.");
    if (result.outcome == DirectoryOutcome::kUnreachable)
        return answer(reply::kDirectoryDown, kUnreachableText);
    if (!result.Ok())
        return answer(reply::kDirectoryRefused, Sentence("The directory refused to look up " +
                                                         quoted + ": " + result.diagnostic));
    if (!isUser) return answer(reply::kNotAUser, "The object " + quoted + " is not a user.");

    if (setPassword) {
        result = directory_.SetPassword(targetDn, fields.password);
        if (result.outcome == DirectoryOutcome::kUnreachable)
            return answer(reply::kDirectoryDown, kUnreachableText);
        if (!result.Ok()) {
            // The directory's words, but never the password should they
            // quote it: then its generic name for the error.
            std::string why = result.diagnostic;
            // A diagnostic that quotes the password becomes "error " followed by the LDAP result
            // code.
            if (!password.empty() && why.find(password) != std::string::npos)
                why = "error " + std::to_string(result.ldapCode);
            return answer(reply::kPasswordRefused,
                          Sentence("The directory refused the new password: " + why));
        }
    }
    if (clearLockout) {
        result = directory_.ClearLockout(targetDn);
        if (!result.Ok()) {
            const std::string why = result.outcome == DirectoryOutcome::kUnreachable
                                        ? std::string("the directory cannot be reached")
                                        : result.diagnostic;
            // Once the password is set, a failed clearing reports kLockoutNotCleared even when the
            // directory is unreachable, so the operator learns that the password did change.
            if (setPassword) {
                return answer(reply::kLockoutNotCleared,
                              Sentence("The password was set, but the intruder lockout could "
                                       "not be cleared: " +
                                       why));
            }
            if (result.outcome == DirectoryOutcome::kUnreachable)
                return answer(reply::kDirectoryDown, kUnreachableText);
            return answer(reply::kLockoutNotCleared,
                          Sentence("The intruder lockout could not be cleared: " + why));
        }
    }
    // The empty message is audited as done, since status 0 means success.
    return answer(reply::kDone, {});
}

}  // namespace zelvane::server
