// The built-in demo directory, as the program sees it on a fresh start.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "NetworkTestSupport.h"
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {
namespace {

using testing::ListClass;
using testing::OpenRootContext;
using Names = std::vector<std::string>;

// Checks the demo directory a fresh network starts with: which objects each container holds by
// class, the order they come in, the large Engineering container, the login identity, the two
// configured servers and one locked-out user. Each test gets a new demo network and a context from
// OpenRootContext, and lists through the ListClass helper, which returns the names it read along
// with a result and counts.
class DemoDirectoryTest : public ::testing::Test {
protected:
    std::unique_ptr<EmbeddedNetwork> network = EmbeddedNetwork::Demo();
    ContextHandle context = OpenRootContext(*network);
};

TEST_F(DemoDirectoryTest, TopOfTreeHoldsTheCountryAndTheOrganization) {
    // Listing filters by class: the root holds one Country and one Organization but no units.
    EXPECT_EQ(ListClass(*network, context, "[Root]", "Country").names, Names{"C=US"});
    EXPECT_EQ(ListClass(*network, context, "[Root]", "Organization").names, Names{"O=Corp"});
    EXPECT_EQ(ListClass(*network, context, "[Root]", "Organizational Unit").names, Names{});
    EXPECT_EQ(ListClass(*network, context, "C=US", "Organization").names, Names{"O=Acme"});
}

TEST_F(DemoDirectoryTest, ContainersComeInTheDirectorysOwnOrder) {
    // Names come back relative to the container, in the directory's stored order rather than
    // sorted.
    EXPECT_EQ(ListClass(*network, context, "O=Corp", "Organizational Unit").names,
              (Names{"OU=Sales", "OU=Engineering", "OU=Empty", "OU=Admins"}));
    EXPECT_EQ(ListClass(*network, context, "OU=Sales.O=Corp", "Organizational Unit").names,
              (Names{"OU=West", "OU=East"}));
    // A dot inside a value is escaped with a backslash, as in CN=J\.Smith.
    EXPECT_EQ(
        ListClass(*network, context, "OU=Sales.O=Corp", "User").names,
        (Names{"CN=Bob", "CN=alice", "CN=CAROL", "CN=LockedLucy", "CN=J\\.Smith", "CN=dave"}));
    for (const char* className : {"Country", "Organization", "Organizational Unit", "User"}) {
        EXPECT_EQ(ListClass(*network, context, "OU=Empty.O=Corp", className).names, Names{})
            << className;
    }
}

TEST_F(DemoDirectoryTest, EngineeringHoldsFourHundredDistinctUsersOverSeveralBuffers) {
    const auto listing = ListClass(*network, context, "OU=Engineering.O=Corp", "User");
    ASSERT_EQ(listing.result, kSuccess);
    EXPECT_EQ(listing.names.size(), 400u);
    // The 400 names come with at least three entries in counts.
    EXPECT_GE(listing.counts.size(), 3u);
    std::set<std::string> folded;
    bool mixedCase = false;
    for (const std::string& name : listing.names) {
        // Names are compared after Folded, so none of the 400 differs from another only in case.
        folded.insert(Folded(name));
        // substr(3) drops the three-character "CN=" prefix before the case check.
        const std::string value = name.substr(3);
        mixedCase |= value != Folded(value) &&
                     std::any_of(value.begin(), value.end(), [](char c) { return c >= 'a'; });
    }
    EXPECT_EQ(folded.size(), 400u);
    EXPECT_TRUE(mixedCase);
    EXPECT_FALSE(std::is_sorted(listing.names.begin(), listing.names.end()));
}

TEST_F(DemoDirectoryTest, LoginAndServersAreTheDemoOnes) {
    ContextHandle fresh = kNoContext;
    ASSERT_EQ(network->NWDSCreateContextHandle(&fresh), kSuccess);
    char name[kNameRoom];
    ASSERT_EQ(network->NWDSGetContext(fresh, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "Sales.Corp");
    // The same array serves as input and output, and the typed form still comes back.
    ASSERT_EQ(network->NWDSReadObjectInfo(context, name, name, sizeof(name), nullptr), kSuccess);
    EXPECT_STREQ(name, "OU=Sales.O=Corp");
    ASSERT_EQ(network->NWDSWhoAmI(context, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "Admin.Admins.Corp");
    ASSERT_EQ(network->NWDSCanonicalizeName(context, name, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "CN=Admin.OU=Admins.O=Corp");

    const NetworkConfig config = EmbeddedNetwork::DemoConfig();
    // Only the first of the two demo servers carries the reset service.
    ASSERT_EQ(config.servers.size(), 2u);
    EXPECT_EQ(config.servers[0].name, "ZELVANE-FS1");
    EXPECT_TRUE(config.servers[0].hasResetService);
    EXPECT_EQ(config.servers[1].name, "ZELVANE-FS2");
    EXPECT_FALSE(config.servers[1].hasResetService);
}

TEST_F(DemoDirectoryTest, OneSalesUserIsLockedOut) {
    EXPECT_EQ(network->IsLockedOut("CN=LockedLucy.OU=Sales.O=Corp"), std::optional<bool>(true));
    EXPECT_EQ(network->IsLockedOut("CN=Bob.OU=Sales.O=Corp"), std::optional<bool>(false));
    // A container has no locked-out state at all, so the answer is nullopt rather than false.
    EXPECT_EQ(network->IsLockedOut("OU=Sales.O=Corp"), std::nullopt);
    EXPECT_EQ(network->PasswordOf("CN=J\\.Smith.OU=Sales.O=Corp"),
              std::optional<std::string>("demo-jsmith-12"));
}

}  // namespace
}  // namespace zelvane::netclient::sim
