// Dotted names: typeless forms, resolving to complete typed names, and
// canonical forms.

#include <gtest/gtest.h>

#include "NetworkTestSupport.h"

namespace zelvane::netclient::sim {
namespace {

using testing::NetworkOf;
using testing::OpenRootContext;

// Each test uses the demo directory. From the expected names it holds O=Corp with OU=Sales (and
// OU=East below it) and OU=Admins, plus C=US holding O=Acme.
class NameHandlingTest : public ::testing::Test {
protected:
    std::unique_ptr<EmbeddedNetwork> network = EmbeddedNetwork::Demo();
    ContextHandle context = OpenRootContext(*network);
};

// Only the text is examined, so names that do not exist, such as O=Ghost, still convert. The CN,
// OU, O and C prefixes are stripped, but an L= component stays. Only the text before the first '='
// counts as the type (x=y keeps its '='), and escapes are copied as written, including a trailing
// lone backslash.
TEST_F(NameHandlingTest, RemoveAllTypesIsTextWork) {
    struct Case {
        const char* typed;
        const char* typeless;
    };
    const Case cases[] = {
        {"OU=Sales.O=Corp", "Sales.Corp"},
        {"CN=Bob", "Bob"},
        {"[Root]", "[Root]"},
        {"cn=Bob.ou=Sales.o=Corp", "Bob.Sales.Corp"},
        {"Bob.OU=Sales.Corp", "Bob.Sales.Corp"},
        {"Sales.Corp", "Sales.Corp"},
        {"CN=J\\.Smith.OU=Sales.O=Corp", "J\\.Smith.Sales.Corp"},
        {"CN=a\\=b.O=Corp", "a\\=b.Corp"},
        {"CN=back\\\\.O=Corp", "back\\\\.Corp"},
        {"CN=Nobody.OU=Nowhere.O=Ghost", "Nobody.Nowhere.Ghost"},
        {"C=US", "US"},
        {"L=Paris.O=Corp", "L=Paris.Corp"},
        {"CN=x=y.O=Corp", "x=y.Corp"},
        {"", ""},
        {"CN=trailing\\", "trailing\\"},
    };
    for (const Case& c : cases) {
        char out[kNameRoom] = "untouched";
        EXPECT_EQ(network->NWDSRemoveAllTypes(context, c.typed, out, sizeof(out)), kSuccess)
            << c.typed;
        EXPECT_STREQ(out, c.typeless) << c.typed;
    }
}

TEST_F(NameHandlingTest, ReadObjectInfoResolvesCompleteNamesToTypedOnes) {
    struct Case {
        const char* name;
        CompletionCode result;
        const char* distinguished;
    };
    // Typeless components take the type of the object they match in the tree, matched in any case,
    // and the output uses the directory's own spelling ("ou=SALES" gives "OU=Sales"). An unescaped
    // dot splits "J.Smith" into two components, so that name fails. A trailing "[Root]" is
    // accepted. A name must run all the way to the top, so "Acme" and "Bob.Corp" fail. DC is not a
    // known type, so it is an illegal name, and every failure leaves the output empty.
    const Case cases[] = {
        {"Sales.Corp", kSuccess, "OU=Sales.O=Corp"},
        {"OU=Sales.O=Corp", kSuccess, "OU=Sales.O=Corp"},
        {"ou=SALES.o=corp", kSuccess, "OU=Sales.O=Corp"},
        {"East.OU=Sales.Corp", kSuccess, "OU=East.OU=Sales.O=Corp"},
        {"bob.sales.corp", kSuccess, "CN=Bob.OU=Sales.O=Corp"},
        {"CN=CAROL.Sales.Corp", kSuccess, "CN=CAROL.OU=Sales.O=Corp"},
        {"J\\.Smith.Sales.Corp", kSuccess, "CN=J\\.Smith.OU=Sales.O=Corp"},
        {"US", kSuccess, "C=US"},
        {"Acme.US", kSuccess, "O=Acme.C=US"},
        {"O=Corp.[Root]", kSuccess, "O=Corp"},
        {"[Root]", kSuccess, "[Root]"},
        {"[ROOT]", kSuccess, "[Root]"},
        {"Nowhere", codes::kNoSuchEntry, ""},
        {"Acme", codes::kNoSuchEntry, ""},
        {"CN=Sales.O=Corp", codes::kNoSuchEntry, ""},
        {"J.Smith.Sales.Corp", codes::kNoSuchEntry, ""},
        {"Bob.Corp", codes::kNoSuchEntry, ""},
        {"Sales..Corp", codes::kIllegalName, ""},
        {"Sales.Corp.", codes::kIllegalName, ""},
        {"", codes::kIllegalName, ""},
        {"DC=Corp", codes::kIllegalName, ""},
    };
    for (const Case& c : cases) {
        char out[kNameRoom] = "untouched";
        EXPECT_EQ(network->NWDSReadObjectInfo(context, c.name, out, sizeof(out), nullptr), c.result)
            << c.name;
        EXPECT_STREQ(out, c.distinguished) << c.name;
    }
}

TEST_F(NameHandlingTest, CanonicalizeTypesByTheTreeOrByTheDefaultRule) {
    struct Case {
        const char* name;
        const char* canonical;
    };
    // In the default rule, "O=Ghost.Far" gets O for its rightmost component; the leaf rule does
    // not override the type given on the first one.
    const Case cases[] = {
        // Names that exist take the directory's own types and spelling.
        {"Admin.Admins.Corp", "CN=Admin.OU=Admins.O=Corp"},
        {"admin.admins.CORP", "CN=Admin.OU=Admins.O=Corp"},
        {"Sales.Corp", "OU=Sales.O=Corp"},
        {"Acme.US", "O=Acme.C=US"},
        {"j\\.smith.sales.corp", "CN=J\\.Smith.OU=Sales.O=Corp"},
        {"[Root]", "[Root]"},
        // Others: leaf CN, rightmost O, OU between; typed components stay.
        {"Ghost.Far.Away.Corp", "CN=Ghost.OU=Far.OU=Away.O=Corp"},
        {"Ghost.Corp", "CN=Ghost.O=Corp"},
        {"Ghost", "CN=Ghost"},
        {"Ghost.OU=Far.Corp", "CN=Ghost.OU=Far.O=Corp"},
        {"cn=Ghost.c=US", "CN=Ghost.C=US"},
        {"O=Ghost.Far", "O=Ghost.O=Far"},
        {"Mr\\.X.Corp", "CN=Mr\\.X.O=Corp"},
    };
    for (const Case& c : cases) {
        char out[kNameRoom] = "untouched";
        EXPECT_EQ(network->NWDSCanonicalizeName(context, c.name, out, sizeof(out)), kSuccess)
            << c.name;
        EXPECT_STREQ(out, c.canonical) << c.name;
    }
    char out[kNameRoom] = "untouched";
    // A malformed name fails with kIllegalName and clears the output.
    EXPECT_EQ(network->NWDSCanonicalizeName(context, "a..b", out, sizeof(out)),
              codes::kIllegalName);
    EXPECT_STREQ(out, "");
}

// A typeless component above the leaf prefers a container, so "x.Dup.Corp" goes through the unit
// even though the user comes first in the file. At the leaf the first match in file order wins
// ("Dup.Corp" gives the user), and a typed component selects exactly.
TEST(NameResolutionTest, TypelessNamesPreferContainersAboveTheLeaf) {
    // O=Corp holds a user and a unit of the same name; the user came first.
    auto network = NetworkOf(
        "dn: o=Corp\nobjectClass: organization\n\n"
        "dn: cn=Dup,o=Corp\nobjectClass: person\n\n"
        "dn: ou=Dup,o=Corp\nobjectClass: organizationalUnit\n\n"
        "dn: cn=x,ou=Dup,o=Corp\nobjectClass: person\n");
    const ContextHandle context = OpenRootContext(*network);
    char out[kNameRoom];
    ASSERT_EQ(network->NWDSReadObjectInfo(context, "x.Dup.Corp", out, sizeof(out), nullptr),
              kSuccess);
    EXPECT_STREQ(out, "CN=x.OU=Dup.O=Corp");
    ASSERT_EQ(network->NWDSReadObjectInfo(context, "Dup.Corp", out, sizeof(out), nullptr),
              kSuccess);
    EXPECT_STREQ(out, "CN=Dup.O=Corp");
    ASSERT_EQ(network->NWDSReadObjectInfo(context, "OU=Dup.Corp", out, sizeof(out), nullptr),
              kSuccess);
    EXPECT_STREQ(out, "OU=Dup.O=Corp");
}

// A freshly created context, not set to the top, resolves the partial name "East" to the unit
// under OU=Sales, while still resolving complete names.
TEST_F(NameHandlingTest, PartialNamesResolveAgainstANameContextOtherThanTheTop) {
    ContextHandle fresh = kNoContext;
    ASSERT_EQ(network->NWDSCreateContextHandle(&fresh), kSuccess);
    char out[kNameRoom];
    ASSERT_EQ(network->NWDSReadObjectInfo(fresh, "East", out, sizeof(out), nullptr), kSuccess);
    EXPECT_STREQ(out, "OU=East.OU=Sales.O=Corp");
    // Complete names still work there.
    ASSERT_EQ(network->NWDSReadObjectInfo(fresh, "Admins.Corp", out, sizeof(out), nullptr),
              kSuccess);
    EXPECT_STREQ(out, "OU=Admins.O=Corp");
    // From the top, "East" is no complete name.
    EXPECT_EQ(network->NWDSReadObjectInfo(context, "East", out, sizeof(out), nullptr),
              codes::kNoSuchEntry);
}

TEST_F(NameHandlingTest, ObjectInfoOfResolvedNames) {
    char out[kNameRoom];
    ObjectInfo info;
    ASSERT_EQ(network->NWDSReadObjectInfo(context, "Sales.Corp", out, sizeof(out), &info),
              kSuccess);
    EXPECT_STREQ(info.baseClass, "Organizational Unit");
    // Eight is the demo's count of direct subordinates of OU=Sales.
    EXPECT_EQ(info.subordinateCount, 8u);
    ASSERT_EQ(network->NWDSReadObjectInfo(context, "[Root]", out, sizeof(out), &info), kSuccess);
    // The top reports base class "Top" and two subordinates, O=Corp and C=US.
    EXPECT_STREQ(info.baseClass, "Top");
    EXPECT_EQ(info.subordinateCount, 2u);
}

}  // namespace
}  // namespace zelvane::netclient::sim
