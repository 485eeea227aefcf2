// The reset service behind the extension, reached as the program reaches
// it: one 260-byte request on a connection, one 260-byte reply.

#include <gtest/gtest.h>

#include <cstring>

#include "NetworkTestSupport.h"
#include "netclient/ResetProtocol.h"
#include "netclient/sim/ResetService.h"

namespace zelvane::netclient::sim {
namespace {

using testing::NetworkOf;

// Bob starts with "old-pw" and locked out, so a refused request must leave both unchanged.
// Secret99 is a user whose name is also used as a password in one case.
constexpr char kDirectory[] =
    "dn: o=Corp\nobjectClass: organization\n\n"
    "dn: cn=Admin,o=Corp\nobjectClass: person\nuserPassword: admin-pw\n\n"
    "dn: ou=Sales,o=Corp\nobjectClass: organizationalUnit\n\n"
    "dn: cn=Bob,ou=Sales,o=Corp\nobjectClass: person\nuserPassword: old-pw\n"
    "lockedByIntruder: TRUE\n\n"
    "dn: cn=Secret99,ou=Sales,o=Corp\nobjectClass: person\nuserPassword: old-pw\n";

constexpr char kBob[] = "CN=Bob.OU=Sales.O=Corp";

// The block starts zeroed, so text shorter than kResetTextRoom is followed by a zero byte. Longer
// text is cut to the room and left unterminated.
ResetBlock RequestOf(std::string_view text, std::uint32_t code = kResetRequestCode) {
    ResetBlock block{};
    PutLittleEndian32(block, code);
    std::memcpy(block.data() + kResetTextOffset, text.data(),
                std::min(text.size(), kResetTextRoom));
    return block;
}

// Besides the request, each case gives the expected status, the expected message, and Bob's
// password and lockout afterwards.
struct ResetCase {
    const char* name;
    ResetBlock request;
    std::string password;  // the password the request carries, if any
    std::uint32_t status;
    std::string message;
    std::string bobsPassword;  // afterwards
    bool bobLockedOut;         // afterwards
};

ResetCase Case(const char* name, std::string_view text, std::string password, std::uint32_t status,
               std::string message, std::string bobsPassword, bool bobLockedOut) {
    return {name,    RequestOf(text),         std::move(password), status,
            message, std::move(bobsPassword), bobLockedOut};
}

class ResetServiceTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetServiceTest, AnswersWithStatusAndMessage) {
    const ResetCase& c = GetParam();
    auto network = NetworkOf(kDirectory);
    ConnectionHandle connection = 0;
    ASSERT_EQ(network->NWGetDefaultConnectionID(&connection), kSuccess);

    // 0xEE fills the reply so any status, text or terminator found must have been written by the
    // call, not left from zero-initialisation.
    ResetBlock reply;
    reply.fill(0xEE);
    std::size_t replyLength = kResetBlockSize;
    ASSERT_EQ(network->ExtensionRequest(connection, kResetExtensionId, c.request.data(),
                                        kResetBlockSize, reply.data(), &replyLength),
              kSuccess);
    EXPECT_EQ(GetLittleEndian32(reply), c.status);
    // Checked first because BlockText reads up to a terminator.
    ASSERT_TRUE(BlockTextTerminated(reply));
    const std::string message(BlockText(reply));
    EXPECT_EQ(message, c.message);
    // The reply must never echo the password. The check is skipped for an empty password because
    // find("") returns 0, not npos.
    if (!c.password.empty()) {
        EXPECT_EQ(message.find(c.password), std::string::npos);
    }
    EXPECT_EQ(network->PasswordOf(kBob), std::optional<std::string>(c.bobsPassword));
    EXPECT_EQ(network->IsLockedOut(kBob), std::optional<bool>(c.bobLockedOut));
    // Nobody else is touched.
    EXPECT_EQ(network->PasswordOf("CN=Admin.O=Corp"), std::optional<std::string>("admin-pw"));
}

constexpr char kRefusedRequester[] =
    "The request was refused: the requester is not the operator logged in on this connection.";

ResetBlock Unterminated() {
    ResetBlock block{};
    PutLittleEndian32(block, kResetRequestCode);
    std::memset(block.data() + kResetTextOffset, 'a', kResetTextRoom);
    return block;
}

// The text is target, password, mode and requester, with commas between them. The password itself
// may contain commas. Mode 1 sets the password only, 2 clears the lockout only, and 3 does both.
// Names match without regard to case, but the requester must be the operator's typed name. When
// the message would include the password, here inside a user name, the service sends a plain
// refusal instead. An empty password is refused only when it is to be set, and a wrong request
// code is malformed.
INSTANTIATE_TEST_SUITE_P(
    Requests, ResetServiceTest,
    ::testing::Values(
        Case("PasswordOnly", "CN=Bob.OU=Sales.O=Corp,Fresh-77,1,CN=Admin.O=Corp", "Fresh-77", 0, "",
             "Fresh-77", true),
        Case("LockoutOnly", "CN=Bob.OU=Sales.O=Corp,Fresh-77,2,CN=Admin.O=Corp", "Fresh-77", 0, "",
             "old-pw", false),
        Case("PasswordAndLockout", "CN=Bob.OU=Sales.O=Corp,Fresh-77,3,CN=Admin.O=Corp", "Fresh-77",
             0, "", "Fresh-77", false),
        Case("LockoutOnlyWithEmptyPassword", "CN=Bob.OU=Sales.O=Corp,,2,CN=Admin.O=Corp", "", 0, "",
             "old-pw", false),
        Case("PasswordWithCommas", "CN=Bob.OU=Sales.O=Corp,a,b,,c,1,CN=Admin.O=Corp", "a,b,,c", 0,
             "", "a,b,,c", true),
        Case("NamesInOtherCase", "cn=bob.ou=sales.o=corp,Fresh-77,3,cn=admin.o=CORP", "Fresh-77", 0,
             "", "Fresh-77", false),
        Case("ForgedRequester", "CN=Bob.OU=Sales.O=Corp,Fresh-77,3,CN=Bob.OU=Sales.O=Corp",
             "Fresh-77", ResetService::kStatusForgedRequester, kRefusedRequester, "old-pw", true),
        Case("RequesterInTypelessForm", "CN=Bob.OU=Sales.O=Corp,Fresh-77,3,Admin.Corp", "Fresh-77",
             ResetService::kStatusForgedRequester, kRefusedRequester, "old-pw", true),
        Case("UnknownUser", "CN=Nobody.OU=Sales.O=Corp,Fresh-77,3,CN=Admin.O=Corp", "Fresh-77",
             ResetService::kStatusNoSuchUser,
             "The user \"CN=Nobody.OU=Sales.O=Corp\" does not exist.", "old-pw", true),
        Case("TargetNotAUser", "OU=Sales.O=Corp,Fresh-77,3,CN=Admin.O=Corp", "Fresh-77",
             ResetService::kStatusNotAUser, "The object \"OU=Sales.O=Corp\" is not a user.",
             "old-pw", true),
        Case("UnknownUserNamedLikeThePassword",
             "CN=Ghost-Secret99.OU=Sales.O=Corp,Secret99,1,CN=Admin.O=Corp", "Secret99",
             ResetService::kStatusNoSuchUser, "The request was refused.", "old-pw", true),
        Case("ModeSeven", "CN=Bob.OU=Sales.O=Corp,Fresh-77,7,CN=Admin.O=Corp", "Fresh-77",
             ResetService::kStatusBadMode, "The request was refused: mode 7 is not 1, 2 or 3.",
             "old-pw", true),
        Case("ModeZero", "CN=Bob.OU=Sales.O=Corp,Fresh-77,0,CN=Admin.O=Corp", "Fresh-77",
             ResetService::kStatusBadMode, "The request was refused: mode 0 is not 1, 2 or 3.",
             "old-pw", true),
        Case("ModeNotANumber", "CN=Bob.OU=Sales.O=Corp,Fresh-77,+1,CN=Admin.O=Corp", "Fresh-77",
             ResetService::kStatusBadMode, "The request was refused: the mode is not 1, 2 or 3.",
             "old-pw", true),
        Case("EmptyPasswordToSet", "CN=Bob.OU=Sales.O=Corp,,1,CN=Admin.O=Corp", "",
             ResetService::kStatusEmptyPassword,
             "The request was refused: the new password is empty.", "old-pw", true),
        Case("TooFewFields", "CN=Bob.OU=Sales.O=Corp,Fresh-77,CN=Admin.O=Corp", "Fresh-77",
             ResetService::kStatusMalformed, "The request is malformed.", "old-pw", true),
        Case("EmptyText", "", "", ResetService::kStatusMalformed, "The request is malformed.",
             "old-pw", true),
        ResetCase{"NoTerminator", Unterminated(), "", ResetService::kStatusMalformed,
                  "The request is malformed.", "old-pw", true},
        ResetCase{"WrongCode",
                  RequestOf("CN=Bob.OU=Sales.O=Corp,Fresh-77,3,CN=Admin.O=Corp", 0x2222),
                  "Fresh-77", ResetService::kStatusMalformed, "The request is malformed.", "old-pw",
                  true}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

// The configured operator is typeless and in lowercase, yet a requester in the directory's typed,
// capitalised form is accepted and the password is set.
TEST(ResetServiceIdentityTest, RequesterMustBeTheOperatorAsTheDirectorySpellsIt) {
    // An operator named in typeless form and other case in the configuration
    // is still known by the directory's complete typed name.
    NetworkConfig config;
    config.operatorName = "admin.corp";
    config.servers = {{"FS1", true}};
    EmbeddedNetwork network(kDirectory, config);
    ConnectionHandle connection = 0;
    ASSERT_EQ(network.NWGetDefaultConnectionID(&connection), kSuccess);
    const ResetBlock request = RequestOf("CN=Bob.OU=Sales.O=Corp,Fresh-77,1,CN=Admin.O=Corp");
    ResetBlock reply{};
    std::size_t replyLength = kResetBlockSize;
    ASSERT_EQ(network.ExtensionRequest(connection, kResetExtensionId, request.data(),
                                       kResetBlockSize, reply.data(), &replyLength),
              kSuccess);
    EXPECT_EQ(GetLittleEndian32(reply), 0u);
    EXPECT_EQ(network.PasswordOf(kBob), std::optional<std::string>("Fresh-77"));
}

}  // namespace
}  // namespace zelvane::netclient::sim
