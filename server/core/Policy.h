#pragma once

// Who may reset whom: members of a rule's group may reset users anywhere
// below that rule's containers; protected accounts (the service account
// itself, the accounts named, and the members of the groups named) are
// never reset by anyone.

#include <functional>
#include <string>
#include <vector>

#include "server/core/Config.h"
#include "server/core/EntryName.h"

namespace zelvane::server {

enum class Membership { kMember, kNotMember, kUnknown /* the directory did not answer */ };

// Asks the directory whether memberDn belongs to groupDn.
using MembershipQuery =
    std::function<Membership(const std::string& groupDn, const std::string& memberDn)>;

enum class Verdict {
    kAllowed,
    kNotAnOperator,      // in no rule's group
    kOutsideContainers,  // the target lies below none of the operator's containers
    kProtected,
    kDirectoryDown,  // membership could not be read
};

class Policy {
public:
    // The DNs are checked when the configuration is read.
    Policy(const DaemonConfig& config);

    Verdict Decide(const std::string& operatorDn, const EntryName& target,
                   const std::string& targetDn, const MembershipQuery& isMember) const;

private:
    struct Rule {
        std::string groupDn;
        std::vector<EntryName> containers;
    };
    std::vector<Rule> rules_;
    std::vector<EntryName> protectedAccounts_;
    std::vector<std::string> protectedGroups_;
};

}  // namespace zelvane::server
