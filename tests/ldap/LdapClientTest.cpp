// The LDAP backend against a real slapd: start-up and login, names, the
// context, listings through paged searches into result buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "ldap/DirectoryFixture.h"
#include "netclient/ldap/LdapCodes.h"
#include "netclient/ldap/LdapConnection.h"
#include "netclient/transport/TransportCodes.h"

namespace zelvane::netclient::ldap::testing {
namespace {

using ClientStart = DirectoryTest;
using ClientNames = DirectoryTest;
using ClientListing = DirectoryTest;

// After a login over StartTLS, `NWDSWhoAmI` gives back the stored login name in its typed form.
// Canonicalizing that name leaves it unchanged, and no error text is left behind.
TEST_F(ClientStart, LogsInWithTheStoredLoginOverStartTls) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    EXPECT_EQ(client->ConnectedUri(), Server().LdapUri());
    EXPECT_TRUE(client->LastErrorText().empty());
    char name[kNameRoom] = {};
    ASSERT_EQ(client->NWDSWhoAmI(context, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, kAdminName);
    char canonical[kNameRoom] = {};
    ASSERT_EQ(client->NWDSCanonicalizeName(context, name, canonical, sizeof(canonical)), kSuccess);
    EXPECT_STREQ(canonical, kAdminName);
}

TEST_F(ClientStart, LogsInOverLdapsAndOverPlainLoopbackWhenAllowed) {
    struct Case {
        std::string uri;
        std::string extra;
    };
    // The first five characters of the ldaps URI, its scheme, are rewritten as "LdapS", which
    // checks that the scheme is matched ignoring case. `ConnectedUri` gives back the spelling that
    // was configured.
    std::string shouted = Server().LdapsUri();
    shouted.replace(0, 5, "LdapS");
    const Case cases[] = {
        {Server().LdapsUri(), ""}, {shouted, ""}, {Server().LdapUri(), "StartTLS=no\n"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.uri + " " + row.extra);
        WriteConfig(row.uri, row.extra);
        StoreLogin();
        auto client = MakeClient();
        EXPECT_EQ(client->NWCallsInit(nullptr, nullptr), kSuccess) << client->LastErrorText();
        EXPECT_EQ(client->ConnectedUri(), row.uri);
    }
}

TEST_F(ClientStart, FailsOverToTheNextUriInOrder) {
    // `FreePort` gives a port that nothing listens on. URIs are tried from left to right, so the
    // first one that answers is the ldaps URI, and the later plain ldap URI is never used.
    const std::string down = "ldap://127.0.0.1:" + std::to_string(FreePort());
    WriteConfig(down + " " + Server().LdapsUri() + " " + Server().LdapUri());
    StoreLogin();
    auto client = MakeClient();
    ASSERT_EQ(client->NWCallsInit(nullptr, nullptr), kSuccess) << client->LastErrorText();
    EXPECT_EQ(client->ConnectedUri(), Server().LdapsUri());
}

// Each row prepares its own configuration and login, then checks the completion code and the exact
// error text. The text names the login, or tells the operator how to log in when none is stored.
TEST_F(ClientStart, FailedStartsGiveTheirCodeAndSayWhy) {
    struct Case {
        const char* what;
        std::function<void(DirectoryTest&)> prepare;
        CompletionCode code;
        std::string text;
    };
    const std::string down = "ldap://127.0.0.1:" + std::to_string(FreePort());
    const Case cases[] = {
        {"no login", [](DirectoryTest& t) { t.WriteConfig(); }, codes::kNotLoggedIn,
         "Not logged in to the directory: run zelvane-login."},
        {"wrong password",
         [](DirectoryTest& t) {
             t.WriteConfig();
             t.StoreLogin(kAdminName, "wrong");
         },
         codes::kBindRefused,
         "Cannot log in to the directory as CN=Admin.OU=Admins.O=Corp: the directory refused the "
         "name or password."},
        {"no such operator",
         [](DirectoryTest& t) {
             t.WriteConfig();
             t.StoreLogin("CN=Nobody.O=Corp", kAdminPassword);
         },
         codes::kBindRefused,
         "Cannot log in to the directory as CN=Nobody.O=Corp: the directory refused the name or "
         "password."},
        {"every server down",
         [down](DirectoryTest& t) {
             t.WriteConfig(down);
             t.StoreLogin();
         },
         codes::kServerDown,
         "Cannot log in to the directory as CN=Admin.OU=Admins.O=Corp: no directory server "
         "answered."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // The configuration folder is wiped for each row, so that a login or config written by an
        // earlier row cannot leak into the next one.
        std::filesystem::remove_all(configFolder_.Path());
        std::filesystem::create_directories(configFolder_.Path());
        row.prepare(*this);
        auto client = MakeClient();
        EXPECT_EQ(client->NWCallsInit(nullptr, nullptr), row.code);
        EXPECT_EQ(client->LastErrorText(), row.text);
        ContextHandle context = kNoContext;
        // After a failed start, every further call is refused with `kNotInitialized`, and context
        // creation shows this.
        EXPECT_EQ(client->NWDSCreateContextHandle(&context), codes::kNotInitialized);
    }
}

// A login.ini written by hand with the password in clear is rejected as `kLoginUnreadable`, so
// `StoreLogin` must write the password in some other form.
TEST_F(ClientStart, AClearPasswordWrittenByHandIsNotTaken) {
    WriteConfig();
    std::ofstream(configFolder_.Path() / "login.ini")
        << "[Login]\nName=" << kAdminName << "\nPassword=" << kAdminPassword << "\n";
    auto client = MakeClient();
    EXPECT_EQ(client->NWCallsInit(nullptr, nullptr), codes::kLoginUnreadable);
}

TEST_F(ClientStart, AMalformedConfigurationFailsTheStartWithItsMessage) {
    std::ofstream(configFolder_.Path() / kClientConfigFileName) << "[Directory]\nURI ldaps://x\n";
    std::string error;
    auto client = OpenConfiguredClient(configFolder_.Path(), &error);
    ASSERT_TRUE(client);
    const std::string expected = (configFolder_.Path() / kClientConfigFileName).string() +
                                 ": line 2: expected key=value, a [Section] header or a comment";
    EXPECT_EQ(error, expected);
    EXPECT_EQ(client->NWCallsInit(nullptr, nullptr), codes::kBadConfiguration);
    EXPECT_EQ(static_cast<LdapClient&>(*client).LastErrorText(), expected);
}

// With no client.conf there is no client at all, and `error` is not written.
TEST_F(ClientStart, NoConfigurationMeansNoDirectoryClient) {
    std::string error = "untouched";
    EXPECT_FALSE(OpenConfiguredClient(configFolder_.Path(), &error));
    EXPECT_EQ(error, "untouched");
}

// Even after the three wrong attempts, the right password is refused, so locking shows up as the
// same `kBindRefused` as a wrong password.
TEST_F(ClientStart, ALockedOutOperatorIsRefused) {
    WriteConfig();
    // The password policy locks the account after three wrong passwords.
    for (int attempt = 0; attempt < 3; ++attempt) {
        StoreLogin("CN=Locked.OU=Admins.O=Corp", "wrong");
        EXPECT_EQ(MakeClient()->NWCallsInit(nullptr, nullptr), codes::kBindRefused);
    }
    StoreLogin("CN=Locked.OU=Admins.O=Corp", "locked-secret");
    EXPECT_EQ(MakeClient()->NWCallsInit(nullptr, nullptr), codes::kBindRefused);
}

// Both file servers point at a port with no listener. Before init, connection calls give
// `kNotInitialized`. After it, a name outside [Servers] gives `kServerUnknown`, while "fs2"
// matches FS2 and fails at the transport with `kServiceDown`. The error text must not contain the
// password. A failed attach leaves no connection for `FindConnection` to find.
TEST_F(ClientStart, ConnectionsGoOnlyToTheServersClientConfNames) {
    const int nobody = FreePort();
    WriteConfig(Server().LdapUri(), "[Servers]\nFS1=127.0.0.1:" + std::to_string(nobody) +
                                        "\nFS2=127.0.0.1:" + std::to_string(nobody) + "\n");
    StoreLogin();
    auto client = MakeClient();
    ConnectionHandle connection = 0;
    EXPECT_EQ(client->NWGetDefaultConnectionID(&connection), codes::kNotInitialized);
    EXPECT_EQ(client->Attach("FS1", 0, &connection), codes::kNotInitialized);
    OpenContext(*client);

    EXPECT_EQ(client->FindConnection("FS1", 0, &connection), codes::kNoConnection);
    EXPECT_EQ(client->Attach("FS9", 0, &connection), codes::kServerUnknown);
    EXPECT_EQ(client->LastErrorText(),
              "The server \"FS9\" is not named in client.conf's [Servers].");
    // Named servers are known whatever their letter case; nothing answers
    // at their address here.
    EXPECT_EQ(client->Attach("fs2", 0, &connection), transport::codes::kServiceDown);
    EXPECT_FALSE(client->LastErrorText().empty());
    EXPECT_EQ(client->LastErrorText().find(kAdminPassword), std::string::npos);
    EXPECT_EQ(client->NWGetDefaultConnectionID(&connection), transport::codes::kServiceDown);
    EXPECT_EQ(client->FindConnection("FS2", 0, &connection), codes::kNoConnection);
}

// Without a [Servers] section there is no default connection, and the text points at that section.
TEST_F(ClientStart, WithoutServersThereIsNoDefaultConnection) {
    auto client = LoggedInClient();
    OpenContext(*client);
    ConnectionHandle connection = 0;
    EXPECT_EQ(client->NWGetDefaultConnectionID(&connection), codes::kServerUnknown);
    EXPECT_EQ(client->LastErrorText(), "client.conf names no server in [Servers].");
}

// A new context starts with flags 0x17 and the typeless default context "Sales.Corp". It reads
// back whatever `NWDSSetContext` stores.
TEST_F(ClientNames, ContextStartsWithTheDefaultContextAndFlags0x17) {
    auto client = LoggedInClient();
    ASSERT_EQ(client->NWCallsInit(nullptr, nullptr), kSuccess);
    ContextHandle context = kNoContext;
    ASSERT_EQ(client->NWDSCreateContextHandle(&context), kSuccess);
    std::uint32_t flags = 0;
    ASSERT_EQ(client->NWDSGetContext(context, kContextFlags, &flags, sizeof(flags)), kSuccess);
    EXPECT_EQ(flags, 0x17u);
    char name[kNameRoom] = {};
    ASSERT_EQ(client->NWDSGetContext(context, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "Sales.Corp");

    flags = 0x07;
    ASSERT_EQ(client->NWDSSetContext(context, kContextFlags, &flags), kSuccess);
    ASSERT_EQ(client->NWDSSetContext(context, kContextName, "[Root]"), kSuccess);
    flags = 0;
    ASSERT_EQ(client->NWDSGetContext(context, kContextFlags, &flags, sizeof(flags)), kSuccess);
    EXPECT_EQ(flags, 0x07u);
    ASSERT_EQ(client->NWDSGetContext(context, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "[Root]");

    // "[Root]" needs 7 bytes with its terminator, so a 5-byte buffer gets `kNameTooLong` rather
    // than a cut name.
    char small[5] = {};
    EXPECT_EQ(client->NWDSGetContext(context, kContextName, small, sizeof(small)),
              codes::kNameTooLong);
    // An empty value after "CN=" is an illegal name, and key 2 is refused as a bad argument.
    EXPECT_EQ(client->NWDSSetContext(context, kContextName, "CN=.O=Corp"), codes::kIllegalName);
    EXPECT_EQ(client->NWDSGetContext(context, 2, name, sizeof(name)), codes::kBadArgument);
    // Once freed, the handle is invalid both for reading and for a second free.
    EXPECT_EQ(client->FreeContext(context), kSuccess);
    EXPECT_EQ(client->NWDSGetContext(context, kContextFlags, &flags, sizeof(flags)),
              codes::kInvalidHandle);
    EXPECT_EQ(client->FreeContext(context), codes::kInvalidHandle);
}

// Names may be typed, typeless or mixed, and in any letter case. `NWDSReadObjectInfo` resolves
// each one against the directory and writes the complete typed name in the directory's own
// spelling, with escapes such as "\\." and "\\+" kept.
TEST_F(ClientNames, ReadObjectInfoGivesTheCompleteTypedName) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    struct Case {
        const char* given;
        const char* complete;
    };
    const Case cases[] = {
        {"OU=Sales.O=Corp", "OU=Sales.O=Corp"},
        {"ou=sales.o=corp", "OU=Sales.O=Corp"},  // the directory's own spelling comes back
        {"Sales.Corp", "OU=Sales.O=Corp"},
        {"sales.CORP", "OU=Sales.O=Corp"},
        {"OU=Sales.Corp", "OU=Sales.O=Corp"},
        {"east.Sales.O=Corp", "OU=east.OU=Sales.O=Corp"},
        {"Corp", "O=Corp"},
        {"Corp.US", "O=Corp.C=US"},
        {"Boston.Corp.US", "OU=Boston.O=Corp.C=US"},
        {"Sales\\.East.Odd.Corp", "OU=Sales\\.East.OU=Odd.O=Corp"},
        {"Smith, Bob.Odd.Corp", "CN=Smith, Bob.OU=Odd.O=Corp"},
        {"a\\+b.Odd.Corp", "CN=a\\+b.OU=Odd.O=Corp"},
        {"[Root]", "[Root]"},
    };
    for (const Case& row : cases) {
        char complete[kNameRoom] = {};
        EXPECT_EQ(
            client->NWDSReadObjectInfo(context, row.given, complete, sizeof(complete), nullptr),
            kSuccess)
            << row.given;
        EXPECT_STREQ(complete, row.complete) << row.given;
    }
}

// A typeless name that matches both an organizational unit and a user is ambiguous. Giving the
// type, as in "OU=Twin", resolves it.
TEST_F(ClientNames, ReadObjectInfoRefusesWhatItCannotFind) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    struct Case {
        const char* given;
        CompletionCode code;
    };
    const Case cases[] = {
        {"OU=Nowhere.O=Corp", codes::kNoSuchEntry},
        {"Nowhere.Corp", codes::kNoSuchEntry},
        {"Sales.Nowhere", codes::kNoSuchEntry},
        {"Twin.Sales.Corp", codes::kAmbiguousName},  // an OU and a user of that name
        {"OU=Twin.Sales.Corp", kSuccess},
        {"CN=.O=Corp", codes::kIllegalName},
    };
    for (const Case& row : cases) {
        char complete[kNameRoom] = {};
        EXPECT_EQ(
            client->NWDSReadObjectInfo(context, row.given, complete, sizeof(complete), nullptr),
            row.code)
            << row.given;
    }
    // "OU=Sales.O=Corp" has 15 characters and does not fit in 8 bytes, so the call is refused
    // rather than cut.
    char small[8] = {};
    EXPECT_EQ(client->NWDSReadObjectInfo(context, "Sales.Corp", small, sizeof(small), nullptr),
              codes::kNameTooLong);
    // A name one character over `kMaxNameChars` is refused as illegal before any lookup.
    const std::string tooLong(kMaxNameChars + 1, 'x');
    char complete[kNameRoom] = {};
    EXPECT_EQ(
        client->NWDSReadObjectInfo(context, tooLong.c_str(), complete, sizeof(complete), nullptr),
        codes::kIllegalName);
}

// With the name context set to "O=Corp", "OU=Sales" completes to "OU=Sales.O=Corp", and
// "Admin.Admins" canonicalizes to "CN=Admin.OU=Admins.O=Corp".
TEST_F(ClientNames, NamesAreReadRelativeToTheNameContext) {
    auto client = LoggedInClient();
    ASSERT_EQ(client->NWCallsInit(nullptr, nullptr), kSuccess);
    ContextHandle context = kNoContext;
    ASSERT_EQ(client->NWDSCreateContextHandle(&context), kSuccess);
    ASSERT_EQ(client->NWDSSetContext(context, kContextName, "O=Corp"), kSuccess);
    char complete[kNameRoom] = {};
    ASSERT_EQ(client->NWDSReadObjectInfo(context, "OU=Sales", complete, sizeof(complete), nullptr),
              kSuccess);
    EXPECT_STREQ(complete, "OU=Sales.O=Corp");
    // A leading dot names from the top.
    ASSERT_EQ(client->NWDSReadObjectInfo(context, ".C=US", complete, sizeof(complete), nullptr),
              kSuccess);
    EXPECT_STREQ(complete, "C=US");
    char canonical[kNameRoom] = {};
    ASSERT_EQ(client->NWDSCanonicalizeName(context, "Admin.Admins", canonical, sizeof(canonical)),
              kSuccess);
    EXPECT_STREQ(canonical, "CN=Admin.OU=Admins.O=Corp");
}

// Only the "TYPE=" prefixes are removed: escaped dots, equals signs and pluses stay escaped.
// "[ROOT]" comes back as "[Root]", and a name that is already typeless is unchanged.
TEST_F(ClientNames, RemoveAllTypesKeepsTheEscapes) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    struct Case {
        const char* typed;
        const char* typeless;
    };
    const Case cases[] = {
        {"OU=Sales.O=Corp", "Sales.Corp"},
        {"[Root]", "[Root]"},
        {"[ROOT]", "[Root]"},
        {"OU=Sales\\.East.OU=Odd.O=Corp", "Sales\\.East.Odd.Corp"},
        {"CN=x\\=y.OU=Odd.O=Corp", "x\\=y.Odd.Corp"},
        {"Sales.Corp", "Sales.Corp"},
    };
    for (const Case& row : cases) {
        char typeless[kNameRoom] = {};
        EXPECT_EQ(client->NWDSRemoveAllTypes(context, row.typed, typeless, sizeof(typeless)),
                  kSuccess)
            << row.typed;
        EXPECT_STREQ(typeless, row.typeless) << row.typed;
    }
    char typeless[kNameRoom] = {};
    // An empty value is illegal even when only the types are being removed, and `kNoContext` is
    // not a valid handle.
    EXPECT_EQ(client->NWDSRemoveAllTypes(context, "OU=.O=Corp", typeless, sizeof(typeless)),
              codes::kIllegalName);
    EXPECT_EQ(client->NWDSRemoveAllTypes(kNoContext, "O=Corp", typeless, sizeof(typeless)),
              codes::kInvalidHandle);
}

// Only direct children of the container that are of the named class are returned, as relative
// typed names. `std::sort` orders them by byte value, so "OU=Twin" comes before "OU=east", unlike
// the browser's case-ignoring order.
TEST_F(ClientListing, ListsOneClassOfTheContainerOnly) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    struct Case {
        const char* container;
        const char* className;
        std::vector<std::string> names;  // as the server hands them over, sorted here
    };
    const Case cases[] = {
        {"OU=Sales.O=Corp", "Organizational Unit", {"OU=Twin", "OU=West", "OU=Zulu", "OU=east"}},
        {"OU=Sales.O=Corp", "User", {"CN=Aaron", "CN=Beta", "CN=Twin", "CN=alpha", "CN=gamma"}},
        {"OU=Sales.O=Corp", "Country", {}},
        {"[Root]", "Organization", {"O=Corp"}},
        {"[Root]", "Country", {"C=US"}},
        {"[Root]", "User", {}},
        {"C=US", "Organization", {"O=Corp"}},
        {"Sales.Corp", "User", {"CN=Aaron", "CN=Beta", "CN=Twin", "CN=alpha", "CN=gamma"}},
        {"OU=Odd.O=Corp", "User", {"CN=Dot\\.Name", "CN=Smith, Bob", "CN=a\\+b", "CN=x\\=y"}},
        {"OU=Odd.O=Corp", "Organizational Unit", {"OU=Sales\\.East"}},
        {"OU=Empty.O=Corp", "User", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.container) + " " + row.className);
        auto names = ListAll(*client, context, row.container, row.className).names;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.names);
    }
}

TEST_F(ClientListing, ClassesMapToTheConfiguredObjectClasses) {
    // The [Classes] section maps the class "User" to objectClass device, so a User listing of
    // Sales returns only the printer.
    WriteConfig(Server().LdapUri(), "[Classes]\nUser=device\n");
    StoreLogin();
    auto client = MakeClient();
    const ContextHandle context = OpenContext(*client);
    EXPECT_EQ(ListAll(*client, context, "OU=Sales.O=Corp", "User").names,
              std::vector<std::string>{"CN=Printer1"});
}

TEST_F(ClientListing, AContainerLargerThanTheSizeLimitListsWhole) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);

    // The server does cut an ordinary search short...
    LdapConnection plain(ConnectSettings{{Server().LdapUri()}, "", false, 2, 3});
    ASSERT_EQ(plain.Open("cn=Admin,ou=Admins,o=Corp", kAdminPassword), kSuccess);
    std::vector<std::string> dns;
    EXPECT_EQ(plain.Search("ou=Big,o=Corp", SearchScope::OneLevel, "(objectClass=*)", &dns),
              codes::kSizeLimit);

    // ...but the paged listing brings every user, each once.
    auto names = ListAll(*client, context, "OU=Big.O=Corp", "User").names;
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kBigUsers));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.front(), "CN=User000001");
    EXPECT_EQ(names.back(), "CN=User000120");
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(ClientListing, EachBufferHoldsAsManyNamesAsFit) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    // Pages of 7 names: a 4096-byte buffer still takes all 120 at once.
    EXPECT_EQ(ListAll(*client, context, "OU=Big.O=Corp", "User").perBuffer,
              std::vector<int>{kBigUsers});
    // "CN=User000001" takes 13 bytes and its length 2; a 64-byte buffer
    // keeps 4 bytes for its count and so holds 4 of them, whatever the pages.
    const auto small = ListAll(*client, context, "OU=Big.O=Corp", "User", 64);
    // By the 15 bytes per name above, 60 usable bytes hold 4 names, so the 120 users fill 30
    // buffers.
    EXPECT_EQ(small.perBuffer, std::vector<int>(kBigUsers / 4, 4));
    EXPECT_EQ(small.names.size(), static_cast<std::size_t>(kBigUsers));
}

TEST_F(ClientListing, AnEmptyContainerEndsAtOnce) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    BufferHandle buffer = 0;
    ASSERT_EQ(client->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    // An iteration of `kNoMoreIterations` starts a new listing, and it is still
    // `kNoMoreIterations` afterwards, so an empty container finishes in one call.
    std::int32_t iteration = kNoMoreIterations;
    ASSERT_EQ(client->NWDSListByClassAndName(context, "OU=Empty.O=Corp", "User", nullptr,
                                             &iteration, buffer),
              kSuccess);
    EXPECT_EQ(iteration, kNoMoreIterations);
    // The count starts at -5, so reading 0 shows that it was written. Reading a name from the
    // empty buffer gives `kNoMoreEntries`.
    std::int32_t count = -5;
    ASSERT_EQ(client->NWDSGetObjectCount(context, buffer, &count), kSuccess);
    EXPECT_EQ(count, 0);
    char name[kNameRoom] = {};
    EXPECT_EQ(client->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
              codes::kNoMoreEntries);
}

TEST_F(ClientListing, ListingFailuresGiveTheirCodes) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    struct Case {
        const char* container;
        const char* className;
        CompletionCode code;
    };
    const Case cases[] = {
        {"OU=Nowhere.O=Corp", "User", codes::kNoSuchEntry},
        {"Nowhere.Corp", "User", codes::kNoSuchEntry},
        {"OU=Sales.O=Corp", "Printer", codes::kNoSuchClass},
        {"OU=.O=Corp", "User", codes::kIllegalName},
    };
    for (const Case& row : cases) {
        CompletionCode code = kSuccess;
        ListAll(*client, context, row.container, row.className, kResultBufferSize, &code);
        EXPECT_EQ(code, row.code) << row.container << " " << row.className;
    }
    BufferHandle buffer = 0;
    ASSERT_EQ(client->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    // An iteration value that no listing handed out is refused as an invalid handle.
    std::int32_t unknown = 12345;
    EXPECT_EQ(client->NWDSListByClassAndName(context, "OU=Sales.O=Corp", "User", nullptr, &unknown,
                                             buffer),
              codes::kInvalidHandle);
    // A freed buffer cannot be freed again or used for a listing.
    EXPECT_EQ(client->FreeBuffer(buffer), kSuccess);
    EXPECT_EQ(client->FreeBuffer(buffer), codes::kInvalidHandle);
    std::int32_t iteration = kNoMoreIterations;
    EXPECT_EQ(client->NWDSListByClassAndName(context, "OU=Sales.O=Corp", "User", nullptr,
                                             &iteration, buffer),
              codes::kInvalidHandle);
}

TEST_F(ClientListing, ANameLongerThanTheCallersRoomIsRefusedNotCut) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    BufferHandle buffer = 0;
    ASSERT_EQ(client->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    std::int32_t iteration = kNoMoreIterations;
    ASSERT_EQ(client->NWDSListByClassAndName(context, "OU=Odd.O=Corp", "Organizational Unit",
                                             nullptr, &iteration, buffer),
              kSuccess);
    // "OU=Sales\\.East" has 14 characters and does not fit in 8 bytes. The refusal does not use up
    // the entry, because the next call with enough room gets the same name.
    char room[8] = {};
    EXPECT_EQ(client->NWDSGetObjectName(context, buffer, room, sizeof(room), nullptr, nullptr),
              codes::kNameTooLong);
    char name[kNameRoom] = {};
    ObjectInfo info;
    // `attributes` starts at 99, so reading 0 shows that the call wrote it. The object info
    // carries the base class.
    std::uint32_t attributes = 99;
    ASSERT_EQ(client->NWDSGetObjectName(context, buffer, name, sizeof(name), &attributes, &info),
              kSuccess);
    EXPECT_STREQ(name, "OU=Sales\\.East");
    EXPECT_STREQ(info.baseClass, "Organizational Unit");
    EXPECT_EQ(attributes, 0u);
}

TEST_F(ClientListing, SubordinateNamesFilterWithWildcards) {
    auto client = LoggedInClient();
    const ContextHandle context = OpenContext(*client);
    BufferHandle buffer = 0;
    ASSERT_EQ(client->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    std::int32_t iteration = kNoMoreIterations;
    // The filter "*A" matches names ending in "a" in either case. From Aaron, alpha, Beta, gamma
    // and Twin, this keeps Beta, alpha and gamma.
    ASSERT_EQ(client->NWDSListByClassAndName(context, "OU=Sales.O=Corp", "User", "*A", &iteration,
                                             buffer),
              kSuccess);
    std::vector<std::string> names;
    std::int32_t count = 0;
    ASSERT_EQ(client->NWDSGetObjectCount(context, buffer, &count), kSuccess);
    for (std::int32_t i = 0; i < count; ++i) {
        char name[kNameRoom] = {};
        ASSERT_EQ(client->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
                  kSuccess);
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CN=Beta", "CN=alpha", "CN=gamma"}));
}

}  // namespace
}  // namespace zelvane::netclient::ldap::testing
