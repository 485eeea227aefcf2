/*
 * Checks Policy::Decide, which settles whether an operator may reset a target account. Decide asks
 * a MembershipQuery callback whether a DN belongs to a group; here the Directory struct answers
 * from a fixed set. It combines those answers with the configured rules (a group with its
 * containers), the protected accounts and groups, and the service account. The verdict is kAllowed
 * or names a reason to refuse.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "server/core/Policy.h"

namespace zelvane::server {
namespace {

// Group memberships as the directory would answer them, and the questions
// asked.
struct Directory {
    // Pairs of group DN and member DN answered as members, matched by exact text.
    std::set<std::pair<std::string, std::string>> members;  // group, member
    bool down = false;
    // Each question in order as "group <- member", so a test can check who was asked about.
    std::vector<std::string> asked;

    MembershipQuery Query() {
        // The lambda captures this, so the Directory must outlive the query it returns.
        return [this](const std::string& group, const std::string& member) {
            asked.push_back(group + " <- " + member);
            if (down) return Membership::kUnknown;
            return members.count({group, member}) > 0 ? Membership::kMember
                                                      : Membership::kNotMember;
        };
    }
};

// serviceDn lies inside ou=Sales, a container of both rules, so the "service account" case below
// is refused only because that account is protected. Seniors also reach ou=Staff, which Helpdesk
// does not.
DaemonConfig Config() {
    DaemonConfig config;
    config.serviceDn = "cn=resetd,ou=Sales,o=Corp";
    config.rules = {{"cn=Helpdesk,o=Corp", {"ou=Sales,o=Corp"}},
                    {"cn=Seniors,o=Corp", {"ou=Sales,o=Corp", "ou=Staff,o=Corp"}}};
    config.protectedAccounts = {"cn=Boss,ou=Sales,o=Corp"};
    config.protectedGroups = {"cn=Admins,o=Corp"};
    return config;
}

TEST(Policy, DecidesFromGroupsContainersAndProtectedAccounts) {
    const Policy policy(Config());
    Directory directory;
    directory.members = {{"cn=Helpdesk,o=Corp", "cn=Op,o=Corp"},
                         {"cn=Seniors,o=Corp", "cn=Senior,o=Corp"},
                         {"cn=Admins,o=Corp", "cn=Root,ou=Sales,o=Corp"}};
    struct Case {
        const char* name;
        const char* operatorDn;
        const char* target;
        Verdict verdict;
    };
    // Containers come from every rule whose group holds the operator. A target inside one can
    // still be refused as a protected account (matched in any case), as the service account, or as
    // a member of a protected group.
    const Case cases[] = {
        {"helpdesk in its container", "cn=Op,o=Corp", "cn=Bob,ou=Sales,o=Corp", Verdict::kAllowed},
        {"below the container", "cn=Op,o=Corp", "cn=Bob,ou=West,ou=Sales,o=Corp",
         Verdict::kAllowed},
        {"helpdesk outside its container", "cn=Op,o=Corp", "cn=Ann,ou=Staff,o=Corp",
         Verdict::kOutsideContainers},
        {"a second rule adds containers", "cn=Senior,o=Corp", "cn=Ann,ou=Staff,o=Corp",
         Verdict::kAllowed},
        {"a look-alike container", "cn=Op,o=Corp", "cn=Bob,ou=Sales2,o=Corp",
         Verdict::kOutsideContainers},
        {"in no group", "cn=Stranger,o=Corp", "cn=Bob,ou=Sales,o=Corp", Verdict::kNotAnOperator},
        {"named protected account, other case", "cn=Op,o=Corp", "CN=BOSS,ou=sales,O=Corp",
         Verdict::kProtected},
        {"the service account", "cn=Op,o=Corp", "cn=resetd,ou=Sales,o=Corp", Verdict::kProtected},
        {"member of a protected group", "cn=Op,o=Corp", "cn=Root,ou=Sales,o=Corp",
         Verdict::kProtected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = ParseDn(c.target);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(policy.Decide(c.operatorDn, *target, c.target, directory.Query()), c.verdict);
    }
}

TEST(Policy, ADirectoryThatDoesNotAnswerAllowsNothing) {
    const Policy policy(Config());
    Directory directory;
    // Every answer is kUnknown, which must give kDirectoryDown rather than a plain refusal such as
    // kNotAnOperator.
    directory.down = true;
    const auto target = *ParseDn("cn=Bob,ou=Sales,o=Corp");
    EXPECT_EQ(policy.Decide("cn=Op,o=Corp", target, "cn=Bob,ou=Sales,o=Corp", directory.Query()),
              Verdict::kDirectoryDown);

    // The protected groups are asked about the target, not the operator.
    Directory answering;
    answering.members = {{"cn=Helpdesk,o=Corp", "cn=Op,o=Corp"}};
    EXPECT_EQ(policy.Decide("cn=Op,o=Corp", target, "cn=Bob,ou=Sales,o=Corp", answering.Query()),
              Verdict::kAllowed);
    // In an allowed decision the last question is the protected group, asked about the target's
    // DN.
    EXPECT_EQ(answering.asked.back(), "cn=Admins,o=Corp <- cn=Bob,ou=Sales,o=Corp");
}

}  // namespace
}  // namespace zelvane::server
