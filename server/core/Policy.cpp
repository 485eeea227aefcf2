/*
 * Builds from the configuration a list of rules and a set of protected accounts and groups. Each
 * rule is a group plus the parsed containers its members may reset below. Each reset is then
 * judged in two stages: first whether the operator may act on the target, then whether the target
 * is protected.
 */
#include "server/core/Policy.h"

namespace zelvane::server {

Policy::Policy(const DaemonConfig& config) {
    for (const PolicyRule& rule : config.rules) {
        Rule parsed{rule.groupDn, {}};
        for (const std::string& container : rule.containers)
            if (auto name = ParseDn(container)) parsed.containers.push_back(std::move(*name));
        rules_.push_back(std::move(parsed));
    }
    // The service's own account, when it parses, is protected ahead of the configured ones.
    if (auto service = ParseDn(config.serviceDn)) protectedAccounts_.push_back(std::move(*service));
    for (const std::string& account : config.protectedAccounts)
        if (auto name = ParseDn(account)) protectedAccounts_.push_back(std::move(*name));
    protectedGroups_ = config.protectedGroups;
}

Verdict Policy::Decide(const std::string& operatorDn, const EntryName& target,
                       const std::string& targetDn, const MembershipQuery& isMember) const {
    bool inSomeGroup = false;
    bool inContainer = false;
    for (const Rule& rule : rules_) {
        const Membership membership = isMember(rule.groupDn, operatorDn);
        // Any unanswered membership question ends the decision as kDirectoryDown, even if a later
        // rule would have allowed the reset.
        if (membership == Membership::kUnknown) return Verdict::kDirectoryDown;
        if (membership != Membership::kMember) continue;
        inSomeGroup = true;
        for (const EntryName& container : rule.containers) {
            if (IsWithin(target, container)) {
                inContainer = true;
                break;
            }
        }
        // The first rule whose group holds the operator and whose containers hold the target
        // settles the question, and later rules are not asked.
        if (inContainer) break;
    }
    if (!inSomeGroup) return Verdict::kNotAnOperator;
    if (!inContainer) return Verdict::kOutsideContainers;

    for (const EntryName& account : protectedAccounts_)
        if (SameEntry(account, target)) return Verdict::kProtected;
    for (const std::string& group : protectedGroups_) {
        const Membership membership = isMember(group, targetDn);
        if (membership == Membership::kUnknown) return Verdict::kDirectoryDown;
        if (membership == Membership::kMember) return Verdict::kProtected;
    }
    return Verdict::kAllowed;
}

}  // namespace zelvane::server
