/*
 * Checks conversion between dotted entry names and RFC 4514 distinguished names. ParseDottedName
 * and ParseDn both yield a name made of components, each a list of typed values. FormatDn writes
 * such a name back as a DN, while SameEntry and IsWithin compare names. The tests trace escaping
 * through a round trip, list the inputs each parser refuses, and pin what comparison ignores.
 */
#include <gtest/gtest.h>

#include "server/core/EntryName.h"

namespace zelvane::server {
namespace {

TEST(DottedName, MapsToTheDnTheDirectoryUses) {
    struct Case {
        const char* dotted;
        const char* dn;
    };
    // A backslash in the dotted form keeps a dot or comma inside a value. On output the comma, a
    // leading space and a leading '#' are escaped, while the dot needs none. '+' joins several
    // values in one component.
    const Case cases[] = {
        {"CN=Bob.OU=Sales.O=Corp", "CN=Bob,OU=Sales,O=Corp"},
        {"CN=Bob Smith.O=Corp", "CN=Bob Smith,O=Corp"},
        {"CN=A\\.B.OU=Sales.O=Corp", "CN=A.B,OU=Sales,O=Corp"},
        {"CN=Smith\\, Bob.O=Corp", "CN=Smith\\, Bob,O=Corp"},
        {"CN=Bob+UID=42.O=Corp", "CN=Bob+UID=42,O=Corp"},
        {"CN=a\\=b.O=Corp", "CN=a\\=b,O=Corp"},
        {"CN=back\\\\slash.O=Corp", "CN=back\\\\slash,O=Corp"},
        {"CN= lead.O=Corp", "CN=\\ lead,O=Corp"},
        {"CN=#x.O=Corp", "CN=\\#x,O=Corp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotted);
        const auto name = ParseDottedName(c.dotted);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(FormatDn(*name), c.dn);
        // Reparsing the formatted DN must name the same entry, which checks that the escapes
        // FormatDn adds are ones ParseDn reads back.
        const auto back = ParseDn(FormatDn(*name));
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(SameEntry(*back, *name));
    }
}

TEST(DottedName, RefusesWhatIsNotACompleteTypedName) {
    // Refused: empty text, a bracketed root name, components without a type or value, empty
    // components from stray dots, a dangling escape, a bare '=' in a value, an empty '+' part, and
    // types that are neither a name starting with a letter nor a well-formed dotted number.
    const char* refused[] = {
        "",         "[Root]",   "[root]",         "Bob.Sales.Corp", "CN=Bob.Sales.O=Corp",
        "CN=Bob.",  ".CN=Bob",  "CN=Bob..O=Corp", "CN=.O=Corp",     "CN=Bob\\",
        "=Bob",     "C N=Bob",  "CN=a=b.O=Corp",  "CN=Bob+.O=Corp", "1x=Bob",
        "2..5=Bob", "C\\N=Bob",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDottedName(text).has_value());
    }
}

TEST(Dn, ReadsRfc4514Spellings) {
    struct Case {
        const char* dn;
        std::size_t components;
        const char* leafValue;
    };
    // Spaces around '=' and separators are dropped, a backslash with two hex digits stands for one
    // byte, an escaped trailing space is kept, ';' separates like ',', and a dotted number may be
    // the type. components.front() is the leftmost component.
    const Case cases[] = {
        {"cn=Bob,ou=Sales,o=Corp", 3, "Bob"},
        {"cn = Bob , ou=Sales , o=Corp", 3, "Bob"},
        {"cn=Smith\\, Bob,o=Corp", 2, "Smith, Bob"},
        {"cn=\\42ob,o=Corp", 2, "Bob"},
        {"cn=trailing\\ ,o=Corp", 2, "trailing "},
        {"cn=caf\\C3\\A9,o=Corp", 2, "caf\xC3\xA9"},
        {"cn=Bob;o=Corp", 2, "Bob"},
        {"2.5.4.3=Bob,o=Corp", 2, "Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dn);
        const auto name = ParseDn(c.dn);
        ASSERT_TRUE(name.has_value());
        ASSERT_EQ(name->components.size(), c.components);
        EXPECT_EQ(name->components.front().front().value, c.leafValue);
    }
    // Also refused: a value in '#' hex form, an unescaped '"' or '<', an escape without two hex
    // digits, and empty components.
    const char* refused[] = {"",        "   ",    "cn",      "cn=",      "cn=Bob,",
                             "=Bob",    "cn=#04", "cn=a\"b", "cn=a\\",   "cn=a\\x",
                             "cn=a,,o", "cn=a<b", "c n=Bob", "cn=a+,o=b"};
    for (const char* dn : refused) {
        SCOPED_TRACE(dn);
        EXPECT_FALSE(ParseDn(dn).has_value());
    }
}

TEST(EntryComparison, IgnoresCaseAndValueOrderButNotStructure) {
    // dn() dereferences without a check, so every text given to it must parse.
    const auto dn = [](const char* text) { return *ParseDn(text); };
    EXPECT_TRUE(
        SameEntry(dn("cn=Admin,ou=Admins,o=Corp"), *ParseDottedName("CN=ADMIN.OU=admins.O=Corp")));
    EXPECT_TRUE(SameEntry(dn("cn=Bob+uid=4,o=Corp"), dn("UID=4+CN=bob,O=corp")));
    EXPECT_FALSE(SameEntry(dn("cn=Admin,ou=Admins,o=Corp"), dn("cn=Admin,o=Corp")));
    EXPECT_FALSE(SameEntry(dn("cn=Admin,o=Corp"), dn("uid=Admin,o=Corp")));
    EXPECT_FALSE(SameEntry(dn("cn=Bob+uid=4,o=Corp"), dn("cn=Bob,o=Corp")));

    // IsWithin matches whole components from the right, in any case, and counts a name as within
    // itself. A look-alike value such as Salesmen, a different type, or a shorter name does not
    // count.
    const auto sales = dn("ou=Sales,o=Corp");
    EXPECT_TRUE(IsWithin(dn("cn=Bob,ou=Sales,o=Corp"), sales));
    EXPECT_TRUE(IsWithin(dn("cn=Bob,ou=West,OU=SALES,o=corp"), sales));
    EXPECT_TRUE(IsWithin(sales, sales));
    EXPECT_FALSE(IsWithin(dn("cn=Bob,ou=Salesmen,o=Corp"), sales));
    EXPECT_FALSE(IsWithin(dn("cn=Sales,o=Corp"), sales));
    EXPECT_FALSE(IsWithin(dn("o=Corp"), sales));
    // A value that only looks like a container's suffix is not inside it.
    EXPECT_FALSE(IsWithin(dn("cn=x\\,ou=Sales,o=Corp"), dn("ou=Sales,o=Corp,c=X")));
}

}  // namespace
}  // namespace zelvane::server
