// Loading the embedded directory from LDIF, and the faults it reports.

#include <gtest/gtest.h>

#include <string>

#include "NetworkTestSupport.h"

namespace zelvane::netclient::sim {
namespace {

using testing::ListClass;
using testing::NetworkOf;
using testing::OpenRootContext;
using Names = std::vector<std::string>;

constexpr char kCorpRecord[] = "dn: o=Corp\nobjectClass: top\nobjectClass: organization\n\n";

// Records are separated by one or more blank lines, and a line that starts with a space continues
// the line before it, even inside a comment or a dn ("ou=Sa" plus "les" gives "ou=Sales"). CRLF
// and LF endings may be mixed in one file, and an attribute outside the known set, such as
// description, is skipped.
TEST(LdifLoadingTest, ReadsContinuationsCommentsBase64EscapesAndCrLf) {
    const std::string ldif =
        "version: 1\r\n"
        "# A comment\r\n"
        "#  that goes on\r\n"
        " over a continuation line\r\n"
        "\r\n"
        "dn: o=Corp\r\n"
        "objectClass: organization\r\n"
        "\r\n"
        "\r\n"
        "dn: ou=Sa\r\n"
        " les,o=Corp\r\n"
        "objectClass: organizationalUnit\r\n"
        "description: ignored\r\n"
        "\r\n"
        // "cn=Amy,ou=Sales,o=Corp" in base64, with a password in base64.
        "dn:: Y249QW15LG91PVNhbGVzLG89Q29ycA==\r\n"
        "objectClass: inetOrgPerson\r\n"
        "userPassword:: cGFzcyB3b3Jk\r\n"
        "lockedByIntruder: true\r\n"
        "\r\n"
        "dn: cn=J.Smith,ou=Sales,o=Corp\n"
        "objectClass: person\n"
        "userPassword: plain\n"
        "lockedByIntruder: FALSE\n"
        "\n"
        "dn: cn=Smith\\, Jo,ou=Sales,o=Corp\n"
        "objectClass: organizationalPerson\n"
        "\n"
        "dn: cn=a\\3Db\\5C,  ou=Sales , o=Corp\n"
        "objectClass: user\n";
    // All four person-like classes (inetOrgPerson, person, organizationalPerson, user) are listed
    // under the one class "User", in the order the file gives them.
    auto network = NetworkOf(ldif);
    const ContextHandle context = OpenRootContext(*network);
    EXPECT_EQ(ListClass(*network, context, "O=Corp", "Organizational Unit").names,
              Names{"OU=Sales"});
    // A dot inside a value must come out as "\." because the dot separates components. The LDIF
    // comma escape is dropped, the hex escapes come out as "\=" and "\\", and the spaces around
    // the commas in the last dn are trimmed.
    EXPECT_EQ(ListClass(*network, context, "OU=Sales.O=Corp", "User").names,
              (Names{"CN=Amy", "CN=J\\.Smith", "CN=Smith, Jo", "CN=a\\=b\\\\"}));
    // Amy's dn was given only in base64, yet she is found under her dotted name, so a "dn::" value
    // is decoded before it is parsed.
    EXPECT_EQ(network->PasswordOf("CN=Amy.OU=Sales.O=Corp"),
              std::optional<std::string>("pass word"));
    // The lockout value matches TRUE and FALSE in any case: "true" gives true here and "FALSE"
    // gives false below.
    EXPECT_EQ(network->IsLockedOut("CN=Amy.OU=Sales.O=Corp"), std::optional<bool>(true));
    EXPECT_EQ(network->PasswordOf("CN=J\\.Smith.OU=Sales.O=Corp"),
              std::optional<std::string>("plain"));
    EXPECT_EQ(network->IsLockedOut("CN=J\\.Smith.OU=Sales.O=Corp"), std::optional<bool>(false));
    // A user whose record has no userPassword reports an empty password, not an empty optional.
    EXPECT_EQ(network->PasswordOf("CN=Smith, Jo.OU=Sales.O=Corp"), std::optional<std::string>(""));
}

// A file holding only blank lines, only comments or only a version line yields no records, and
// listing the top still succeeds with no names.
TEST(LdifLoadingTest, EmptyTextGivesAnEmptyTree) {
    for (const char* ldif : {"", "\n\n", "# nothing here\n", "version: 1\n"}) {
        auto network = NetworkOf(ldif);
        const ContextHandle context = OpenRootContext(*network);
        EXPECT_EQ(ListClass(*network, context, "[Root]", "Organization").names, Names{}) << ldif;
    }
}

// One malformed file, the 1-based line the error must point at, and the text that must follow
// "line N: " in what().
struct BadLdif {
    const char* name;
    std::string ldif;
    int line;
    std::string reason;
};

class LdifErrorTest : public ::testing::TestWithParam<BadLdif> {};

// Each case has to throw LdifError from the constructor, and its message must never echo the
// marker "s3cret" that several of the bad lines carry.
TEST_P(LdifErrorTest, NamesTheLineAndTheFault) {
    const BadLdif& c = GetParam();
    try {
        NetworkOf(c.ldif);
        ADD_FAILURE() << "no error";
    } catch (const LdifError& error) {
        EXPECT_EQ(error.Line(), c.line);
        EXPECT_EQ(std::string(error.what()), "line " + std::to_string(c.line) + ": " + c.reason);
        // Errors never quote a password, whatever the line holds.
        EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LdifErrorTest,
    ::testing::Values(
        BadLdif{"RecordWithoutDn",
                std::string(kCorpRecord) + "# a unit\nobjectClass: organizationalUnit\n", 6,
                "a record must begin with \"dn:\""},
        BadLdif{"MissingParent",
                std::string(kCorpRecord) + "dn: ou=East,ou=Sales,o=Corp\nobjectClass: "
                                           "organizationalUnit\n",
                5, "the parent of \"ou=East,ou=Sales,o=Corp\" does not exist"},
        BadLdif{
            "ParentAfterChild",
            "dn: ou=Sales,o=Corp\nobjectClass: organizationalUnit\n\n" + std::string(kCorpRecord),
            1, "the parent of \"ou=Sales,o=Corp\" does not exist"},
        BadLdif{"UnknownObjectClass",
                std::string(kCorpRecord) + "dn: cn=lp1,o=Corp\nobjectClass: top\nobjectClass: "
                                           "printer\n",
                7, "unknown objectClass \"printer\""},
        BadLdif{"ConflictingObjectClasses",
                "dn: o=Corp\nobjectClass: organization\nobjectClass: country\n", 3,
                "objectClass \"country\" conflicts with \"organization\""},
        BadLdif{"NoObjectClass", std::string(kCorpRecord) + "dn: ou=Sales,o=Corp\ndescription: x\n",
                5, "\"ou=Sales,o=Corp\" has no objectClass"},
        BadLdif{"DuplicateDnInOtherCase",
                std::string(kCorpRecord) + "dn: O=CORP\nobjectClass: organization\n", 5,
                "\"O=CORP\" already exists in the top of the tree"},
        BadLdif{"DuplicateUser",
                std::string(kCorpRecord) + "dn: cn=Bob,o=Corp\nobjectClass: person\n\n"
                                           "dn: cn=bob,o=Corp\nobjectClass: person\n",
                8, "\"CN=bob\" already exists in \"O=Corp\""},
        BadLdif{"AttributeLineWithoutColon",
                std::string(kCorpRecord) + "dn: cn=Bob,o=Corp\nobjectClass: person\ns3cret\n", 7,
                "expected \"attribute: value\""},
        BadLdif{"AttributeLineWithBadName",
                std::string(kCorpRecord) + "dn: cn=Bob,o=Corp\nobjectClass: person\nuser "
                                           "Password: s3cret\n",
                7, "expected \"attribute: value\""},
        BadLdif{"BadBase64Password",
                std::string(kCorpRecord) + "dn: cn=Bob,o=Corp\nobjectClass: person\n"
                                           "userPassword:: s3cret!!\n",
                7, "the base64 value of \"userPassword\" is malformed"},
        BadLdif{"ValueFromUrl",
                std::string(kCorpRecord) + "dn: cn=Bob,o=Corp\nobjectClass: person\n"
                                           "userPassword:< file:///etc/s3cret\n",
                7, "values read from a URL are not supported"},
        BadLdif{"BadLockoutValue",
                std::string(kCorpRecord) + "dn: cn=Bob,o=Corp\nobjectClass: person\n"
                                           "lockedByIntruder: yes\n",
                7, "lockedByIntruder must be TRUE or FALSE"},
        BadLdif{"PasswordOnAUnit",
                std::string(kCorpRecord) + "dn: ou=Sales,o=Corp\nobjectClass: "
                                           "organizationalUnit\nuserPassword: s3cret\n",
                7, "only users carry userPassword and lockedByIntruder"},
        BadLdif{"NamingTypeDoesNotFitClass",
                std::string(kCorpRecord) + "dn: cn=Sales,o=Corp\nobjectClass: "
                                           "organizationalUnit\n",
                5,
                "the naming type \"cn\" of \"cn=Sales,o=Corp\" does not fit objectClass "
                "\"organizationalUnit\""},
        BadLdif{"UserAtTheTop", "dn: cn=Bob\nobjectClass: person\n", 1,
                "\"CN=Bob\" cannot be placed in the top of the tree"},
        BadLdif{"UnitInACountry",
                "dn: c=US\nobjectClass: country\n\ndn: ou=Sales,c=US\nobjectClass: "
                "organizationalUnit\n",
                4, "\"OU=Sales\" cannot be placed in \"C=US\""},
        BadLdif{"UnknownNamingType", "dn: dc=example\nobjectClass: organization\n", 1,
                "unknown naming type \"dc\" in \"dc=example\""},
        BadLdif{"EmptyComponent", "dn: o=Corp,,\nobjectClass: organization\n", 1,
                "the name \"o=Corp,,\" is malformed"},
        BadLdif{"SeveralValuesInOneComponent", "dn: o=Corp+l=Paris\nobjectClass: organization\n", 1,
                "the name \"o=Corp+l=Paris\" is malformed"},
        BadLdif{"NameTooLong", "dn: o=" + std::string(255, 'x') + "\nobjectClass: organization\n",
                1, "the name \"o=" + std::string(255, 'x') + "\" is longer than 256 characters"},
        BadLdif{"SecondDn", "dn: o=Corp\nobjectClass: organization\ndn: o=Other\n", 3,
                "a second \"dn:\" in one record"},
        BadLdif{"ContinuationWithNothingBefore", std::string(kCorpRecord) + " stray\n", 5,
                "a continuation line follows no line"},
        BadLdif{"ChangeRecord", "dn: o=Corp\nchangetype: delete\n", 2,
                "change records are not supported"},
        BadLdif{"OtherVersion", "version: 2\n\n" + std::string(kCorpRecord), 1,
                "only LDIF version 1 is supported"}),
    [](const ::testing::TestParamInfo<BadLdif>& info) { return std::string(info.param.name); });

// The limit counts the typed relative name: 254 characters pass here, while 255 characters ("O="
// plus 255 = 257) are rejected in NameTooLong.
TEST(LdifLoadingTest, NameOfExactlyTheLimitIsAccepted) {
    // "O=" and 254 characters: 256 in all, the most a name output can hold.
    const std::string value(254, 'x');
    // The type is written in lower case but is listed as "O=", so types come out upper case.
    auto network = NetworkOf("dn: o=" + value + "\nobjectClass: organization\n");
    const ContextHandle context = OpenRootContext(*network);
    EXPECT_EQ(ListClass(*network, context, "[Root]", "Organization").names, Names{"O=" + value});
}

}  // namespace
}  // namespace zelvane::netclient::sim
