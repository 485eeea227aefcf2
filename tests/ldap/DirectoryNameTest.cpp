// Names both ways: typed dotted names and LDAP DNs, with each spelling's
// escapes, and the typeless and canonical forms.

#include <gtest/gtest.h>

#include "netclient/ldap/DirectoryName.h"

namespace zelvane::netclient::ldap {
namespace {

// One name in three spellings: dotted with types, LDAP DN, and dotted without types.
struct SpellingCase {
    const char* dotted;
    const char* dn;
    const char* typeless;
};

// Each row: the same name in both spellings; each must turn into the other
// and back unchanged.
constexpr SpellingCase kSpellings[] = {
    {"CN=Bob.OU=Sales.O=Corp", "cn=Bob,ou=Sales,o=Corp", "Bob.Sales.Corp"},
    {"O=Corp", "o=Corp", "Corp"},
    {"O=Corp.C=US", "o=Corp,c=US", "Corp.US"},
    {"CN=Smith, Bob.OU=Odd.O=Corp", "cn=Smith\\, Bob,ou=Odd,o=Corp", "Smith, Bob.Odd.Corp"},
    {"CN=Dot\\.Name.O=Corp", "cn=Dot.Name,o=Corp", "Dot\\.Name.Corp"},
    {"CN=a\\+b.O=Corp", "cn=a\\+b,o=Corp", "a\\+b.Corp"},
    {"CN=x\\=y.O=Corp", "cn=x\\=y,o=Corp", "x\\=y.Corp"},
    {"CN=back\\\\slash.O=Corp", "cn=back\\\\slash,o=Corp", "back\\\\slash.Corp"},
    {"CN=Bob+UID=b1.O=Corp", "cn=Bob+uid=b1,o=Corp", "Bob+b1.Corp"},
    {"CN=#1;<x>.O=Corp", "cn=\\#1\\;\\<x\\>,o=Corp", "#1;<x>.Corp"},
    {"CN= padded .O=Corp", "cn=\\ padded\\ ,o=Corp", " padded .Corp"},
};

TEST(DirectoryName, EachSpellingTurnsIntoTheOtherAndBack) {
    for (const SpellingCase& row : kSpellings) {
        SCOPED_TRACE(row.dotted);
        // Per row: dotted to DN, DN back to DN, a dotted round trip compared by value, DN to
        // dotted, and DN to the typeless form. The spellings escape differently: a dot needs a
        // backslash only in dotted names and a comma only in DNs. Plus, equals and backslash are
        // escaped in both, and only DNs escape #, ;, <, > and the padding blanks.
        const auto fromDotted = ParseDotted(row.dotted);
        ASSERT_TRUE(fromDotted);
        EXPECT_EQ(FormatDn(*fromDotted), row.dn);
        const auto fromDn = ParseDn(row.dn);
        ASSERT_TRUE(fromDn);
        EXPECT_EQ(FormatDn(*fromDn), row.dn);
        EXPECT_EQ(ParseDotted(FormatDotted(*fromDotted)), fromDotted);
        EXPECT_EQ(FormatDotted(*fromDn), row.dotted);
        EXPECT_EQ(FormatDotted(*fromDn, false), row.typeless);
    }
}

TEST(DirectoryName, ReadsTheValuesOutOfTheirEscapes) {
    // Parsing removes escapes, and + joins pairs into one component: CN=Dot\.Name+UID=a\=b gives
    // the values Dot.Name and a=b.
    const auto name = ParseDotted("CN=Dot\\.Name+UID=a\\=b.OU=x\\\\y.O=Corp");
    ASSERT_TRUE(name);
    ASSERT_EQ(name->components.size(), 3u);
    EXPECT_EQ(name->components[0], (NameComponent{{"CN", "Dot.Name"}, {"UID", "a=b"}}));
    EXPECT_EQ(name->components[1], (NameComponent{{"OU", "x\\y"}}));
    EXPECT_EQ(name->components[2], (NameComponent{{"O", "Corp"}}));

    const auto dn = ParseDn("cn=Smith\\2C Bob,o=Corp");  // hex escape of ","
    ASSERT_TRUE(dn);
    EXPECT_EQ(dn->components[0], (NameComponent{{"cn", "Smith, Bob"}}));
}

// Type names come out upper-case in dotted names and lower-case in DNs, whatever case they were
// read in.
TEST(DirectoryName, TypeNamesAreCapitalsDottedAndSmallInDns) {
    const auto name = ParseDn("CN=Bob,Ou=Sales,o=Corp");
    ASSERT_TRUE(name);
    EXPECT_EQ(FormatDotted(*name), "CN=Bob.OU=Sales.O=Corp");
    EXPECT_EQ(FormatDn(*name), "cn=Bob,ou=Sales,o=Corp");
}

TEST(DirectoryName, RootIsTheEmptyNameInEitherSpelling) {
    // [Root] in any case is the root; the root prints as [Root] with or without types, and as the
    // empty DN.
    for (const char* text : {"[Root]", "[ROOT]", "[root]"}) {
        const auto name = ParseDotted(text);
        ASSERT_TRUE(name) << text;
        EXPECT_TRUE(name->IsRoot());
    }
    const auto top = ParseDn("");
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->IsRoot());
    EXPECT_EQ(FormatDotted(*top), "[Root]");
    EXPECT_EQ(FormatDotted(*top, false), "[Root]");
    EXPECT_EQ(FormatDn(*top), "");
}

TEST(DirectoryName, RefusesMalformedDottedNames) {
    for (const char* text :
         {"", ".", "CN=Bob.", ".O=Corp", "CN=Bob..O=Corp", "CN=", "=Bob", "CN=Bob\\", "C N=Bob",
          "1CN=Bob", "CN=Bob+.O=Corp", "CN=a+=b", "CN=a=b", "cn=Admin,ou=Admins,o=Corp"}) {
        EXPECT_FALSE(ParseDotted(text)) << text;
    }
}

TEST(DirectoryName, RefusesMalformedAndBinaryDns) {
    // A value starting with # and a numeric OID type are refused, as are a trailing comma and a
    // missing type or =.
    for (const char* text :
         {"cn=Bob,", "cn", "=Bob,o=Corp", "cn=#04024869,o=Corp", "2.5.4.3=Bob,o=Corp"}) {
        EXPECT_FALSE(ParseDn(text)) << text;
    }
}

TEST(DirectoryName, TypelessNamesHaveNoDn) {
    // One typeless component is enough for IsTyped to be false and for FormatDn to give no DN,
    // even with OU=Sales typed.
    const auto name = ParseDotted("Bob.OU=Sales.Corp");
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->IsTyped());
    EXPECT_FALSE(FormatDn(*name));
}

TEST(DirectoryName, LeafOfDnIsTheEntrysOwnName) {
    // Gives only the first component of the DN, with its escapes removed; the empty DN has no
    // leaf.
    const auto leaf = ParseLeafOfDn("cn=Smith\\, Bob+uid=s1,ou=Odd,o=Corp");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(*leaf, (NameComponent{{"cn", "Smith, Bob"}, {"uid", "s1"}}));
    EXPECT_FALSE(ParseLeafOfDn(""));
    EXPECT_FALSE(ParseLeafOfDn("cn=#0401,o=Corp"));
}

TEST(DirectoryName, ListedLeavesAndTypelessFormsMatchTheFullParsers) {
    struct Case {
        const char* dn;
        const char* leaf;  // nullptr: refused
    };
    // DottedLeafOfDn goes straight from the DN to dotted text: dot and = gain a backslash, the
    // DN's escaped comma and blank lose theirs, + stays escaped, and types turn upper-case.
    const Case leaves[] = {
        {"cn=User000001,ou=Big,o=Corp", "CN=User000001"},
        {"cn=Dot.Name,o=Corp", "CN=Dot\\.Name"},
        {"cn=x=y,o=Corp", "CN=x\\=y"},
        {"o=Corp", "O=Corp"},
        {"cn=Smith\\, Bob,o=Corp", "CN=Smith, Bob"},
        {"cn=a\\+b,o=Corp", "CN=a\\+b"},
        {"cn=Bob+uid=b1,o=Corp", "CN=Bob+UID=b1"},
        {"cn=\\ padded,o=Corp", "CN= padded"},
        {"cn=#0401,o=Corp", nullptr},
        {"2.5.4.3=Bob,o=Corp", nullptr},
        {"cn=,o=Corp", nullptr},
        {"", nullptr},
    };
    for (const Case& row : leaves) {
        const auto leaf = DottedLeafOfDn(row.dn);
        if (row.leaf == nullptr) {
            EXPECT_FALSE(leaf) << row.dn;
        } else {
            EXPECT_EQ(leaf, std::optional<std::string>(row.leaf)) << row.dn;
        }
    }
    for (const SpellingCase& row : kSpellings)
        EXPECT_EQ(TypelessForm(row.dotted), std::optional<std::string>(row.typeless)) << row.dotted;
    // TypelessForm must agree with parsing and then formatting without types, and must refuse the
    // malformed inputs below.
    for (const char* text : {"Sales.Corp", "OU=Sales.Corp", "[root]"})
        EXPECT_EQ(TypelessForm(text), FormatDotted(*ParseDotted(text), false)) << text;
    for (const char* text : {"", "CN=.O=Corp", "CN=a=b", "1X=a", "a..b", "a.", "=a"})
        EXPECT_FALSE(TypelessForm(text)) << text;
}

TEST(DirectoryName, DefaultTypesFillOnlyTheTypelessComponents) {
    struct Case {
        const char* given;
        const char* canonical;
    };
    // Components without a type take one by position: the first gets CN, the last gets O, and any
    // between get OU, while given types are kept. A single component counts as the first, so Admin
    // becomes CN=Admin.
    const Case cases[] = {
        {"Admin.Admins.Corp", "CN=Admin.OU=Admins.O=Corp"},
        {"Admin.Corp", "CN=Admin.O=Corp"},
        {"Admin", "CN=Admin"},
        {"Admin.OU=Admins.C=US", "CN=Admin.OU=Admins.C=US"},
        {"CN=Admin.East.Sales.Corp", "CN=Admin.OU=East.OU=Sales.O=Corp"},
        {"cn=Admin.o=Corp", "CN=Admin.O=Corp"},
    };
    for (const Case& row : cases) {
        const auto name = ParseDotted(row.given);
        ASSERT_TRUE(name) << row.given;
        EXPECT_EQ(FormatDotted(WithDefaultTypes(*name)), row.canonical) << row.given;
    }
}

}  // namespace
}  // namespace zelvane::netclient::ldap
