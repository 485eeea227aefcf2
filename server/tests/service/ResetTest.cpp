// Resets against the test directory: the three modes on both kinds of
// directory, every refusal with its reason and nothing changed, the rate
// limit, the directory going away and coming back, and the audit line of
// each request.

#include <ldap.h>

#include <chrono>
#include <thread>

#include "ServiceEnvironment.h"

namespace zelvane::server::testing {
namespace {

// Returns true only when the attribute came back with at least one value. at() is reached only
// after count() has shown that the key is there, and a key with an empty list counts as absent.
bool Has(const std::map<std::string, std::vector<std::string>>& values, const std::string& name) {
    return values.count(name) > 0 && !values.at(name).empty();
}

// These are the lockout attributes the ppolicy directory keeps. A user locked by LockByFailedBinds
// has pwdAccountLockedTime and three pwdFailureTime values.
const std::vector<std::string> kPpolicyLock = {"pwdAccountLockedTime", "pwdFailureTime"};
// These are the lockout attributes of the intruder kind of directory. Modes 2 and 3 must remove
// all three of them and mode 1 must leave them.
const std::vector<std::string> kIntruderLock = {"lockedByIntruder", "loginIntruderAttempts",
                                                "loginIntruderResetTime"};

// The audit line of the latest request, after checking that no line holds
// any of the passwords.
std::string LastResetLine(const std::vector<std::string>& lines,
                          const std::vector<std::string>& passwords) {
    std::string last;
    for (const std::string& line : lines) {
        // Every line, login lines included, is checked against every password, not only the reset
        // lines.
        for (const std::string& password : passwords)
            EXPECT_EQ(line.find(password), std::string::npos) << line;
        // Later reset lines overwrite earlier ones, so the result is the newest. When there is
        // none the result is empty, and the callers' find then fails their EXPECT_NE.
        if (line.find("event=reset") != std::string::npos) last = line;
    }
    return last;
}

TEST_F(ServiceTest, Mode3UnlocksAUserLockedByFailedBindsAndSetsThePassword) {
    StartDaemon();
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("Locked");
    probe.AddUser(user, "first-password");
    // Once locked, even the right password is refused, which shows that the lock is in force
    // before the reset.
    probe.LockByFailedBinds(user);
    ASSERT_EQ(probe.Bind(user, "first-password"), LDAP_INVALID_CREDENTIALS);
    ASSERT_TRUE(Has(probe.Read(user, kPpolicyLock), "pwdAccountLockedTime"));

    // The commas in the new password reach the directory intact: the bind below succeeds with
    // exactly this text.
    const auto reply = Reset(Dotted(user), "new,pass,word", 3);
    EXPECT_EQ(ReplyStatus(reply), 0u);
    // A successful reply carries status 0 and an empty message.
    EXPECT_EQ(ReplyMessage(reply), "");

    const auto after = probe.Read(user, kPpolicyLock);
    EXPECT_FALSE(Has(after, "pwdAccountLockedTime"));
    EXPECT_FALSE(Has(after, "pwdFailureTime"));
    EXPECT_EQ(probe.Bind(user, "new,pass,word"), LDAP_SUCCESS);
    EXPECT_EQ(probe.Bind(user, "first-password"), LDAP_INVALID_CREDENTIALS);
    const std::string line = LastResetLine(Audit(), {"new,pass,word", "first-password"});
    // The operator is audited as the DN it logged in with, while the target appears in the dotted
    // form the request carried. The mode is quoted, and result is "done".
    EXPECT_NE(line.find(" event=reset operator=\"cn=Operator,ou=Staff,o=Corp\" target=\"" +
                        Dotted(user) + "\" mode=\"3\" status=0 result=\"done\""),
              std::string::npos)
        << line;
}

TEST_F(ServiceTest, Mode2UnlocksAndKeepsTheOldPassword) {
    StartDaemon();
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("Unlock");
    probe.AddUser(user, "kept-password");
    probe.LockByFailedBinds(user);
    ASSERT_EQ(probe.Bind(user, "kept-password"), LDAP_INVALID_CREDENTIALS);

    // Mode 2 ignores the password it is sent. Only the lock is lifted, so the old password binds
    // and the sent one does not.
    const auto reply = Reset(Dotted(user), "unused-password", 2);
    EXPECT_EQ(ReplyStatus(reply), 0u);
    EXPECT_EQ(probe.Bind(user, "kept-password"), LDAP_SUCCESS);
    EXPECT_EQ(probe.Bind(user, "unused-password"), LDAP_INVALID_CREDENTIALS);
    EXPECT_NE(
        LastResetLine(Audit(), {"unused-password", "kept-password"}).find("mode=\"2\" status=0"),
        std::string::npos);
}

TEST_F(ServiceTest, Mode1ChangesThePassword) {
    StartDaemon();
    const DirectoryProbe probe = Probe();
    // The user sits in ou=West below ou=Sales, and the reset still succeeds. Compare the
    // ou=Engineering user, who is refused with status 8 in the refusal table.
    const std::string user = UniqueUserDn("Change", "ou=West,ou=Sales,o=Corp");
    probe.AddUser(user, "old-password");

    const auto reply = Reset(Dotted(user), "fresh-password", 1);
    EXPECT_EQ(ReplyStatus(reply), 0u) << ReplyMessage(reply);
    EXPECT_EQ(probe.Bind(user, "fresh-password"), LDAP_SUCCESS);
    EXPECT_EQ(probe.Bind(user, "old-password"), LDAP_INVALID_CREDENTIALS);
    EXPECT_NE(
        LastResetLine(Audit(), {"fresh-password", "old-password"}).find("mode=\"1\" status=0"),
        std::string::npos);
}

// One row of the refusal table. operatorDn and operatorPassword are who logs in, requester is who
// the request claims to come from (dotted), and status and message are the reply expected back.
struct Refusal {
    const char* name;
    std::string target;  // dotted; empty: the fresh user
    std::string password;
    int mode;
    std::string requester;
    std::string operatorDn;
    std::string operatorPassword;
    std::uint32_t status;
    std::string message;  // "%t" stands for the target
};

TEST_F(ServiceTest, RefusesWhatThePolicyForbidsSayingWhyAndChangingNothing) {
    DaemonOptions options = Defaults();
    const DirectoryProbe probe = Probe();
    // Chief is created before the daemon starts and named in an Account= line of the daemon's
    // extra configuration, which makes it the "protected by name" case. Admin is protected only
    // through membership of kAdminsGroup.
    const std::string chief = UniqueUserDn("Chief");
    probe.AddUser(chief, "chief-password");
    options.extra = "Account=" + chief + "\n";
    StartDaemon(options);

    const std::string admin = UniqueUserDn("Admin");
    probe.AddUser(admin, "admin-password");
    probe.AddMember(kAdminsGroup, admin);
    // Engineer lives outside ou=Sales, so resetting it is refused with status 8.
    const std::string engineer = UniqueUserDn("Engineer", "ou=Engineering,o=Corp");
    probe.AddUser(engineer, "engineer-password");

    // The outsider's dotted name is sent as requester while the connection is logged in as the
    // operator. The service refuses this with status 2.
    const std::string forgedBy = kOutsiderDotted;
    // Each refusal has its own status. 2 covers both a forged requester and the operator's own
    // name without attribute types, so the requester must match the login in typed dotted form.
    // Status 10 passes the directory's own reason through. Mode 1 on the service account itself
    // gets 8.
    const Refusal cases[] = {
        {"operator in no group", "", "new-password", 3, kOutsiderDotted, kOutsiderDn,
         kOutsiderPassword, 7,
         "The request was refused: you are not in a group that may reset users."},
        {"forged requester", "", "new-password", 3, forgedBy, kOperatorDn, kOperatorPassword, 2,
         "The request was refused: the requester is not the operator logged in on this "
         "connection."},
        {"requester typeless", "", "new-password", 3, "Operator.Staff.Corp", kOperatorDn,
         kOperatorPassword, 2,
         "The request was refused: the requester is not the operator logged in on this "
         "connection."},
        {"protected by group", Dotted(admin), "new-password", 3, kOperatorDotted, kOperatorDn,
         kOperatorPassword, 9, "The request was refused: \"%t\" is a protected account."},
        {"protected by name", Dotted(chief), "new-password", 3, kOperatorDotted, kOperatorDn,
         kOperatorPassword, 9, "The request was refused: \"%t\" is a protected account."},
        {"outside the containers", Dotted(engineer), "new-password", 3, kOperatorDotted,
         kOperatorDn, kOperatorPassword, 8,
         "The request was refused: \"%t\" is outside the containers you may reset users in."},
        {"the service account", "CN=resetd.OU=Services.O=Corp", "new-password", 1, kOperatorDotted,
         kOperatorDn, kOperatorPassword, 8,
         "The request was refused: \"%t\" is outside the containers you may reset users in."},
        {"no such user", "CN=Nobody.OU=Sales.O=Corp", "new-password", 3, kOperatorDotted,
         kOperatorDn, kOperatorPassword, 4, "The user \"%t\" does not exist."},
        {"not a user", "CN=Printer.OU=Sales.O=Corp", "new-password", 3, kOperatorDotted,
         kOperatorDn, kOperatorPassword, 5, "The object \"%t\" is not a user."},
        {"empty password", "", "", 3, kOperatorDotted, kOperatorDn, kOperatorPassword, 6,
         "The request was refused: the new password is empty."},
        {"mode 4", "", "new-password", 4, kOperatorDotted, kOperatorDn, kOperatorPassword, 3,
         "The request was refused: mode 4 is not 1, 2 or 3."},
        {"password the directory's policy refuses", "", "abc", 3, kOperatorDotted, kOperatorDn,
         kOperatorPassword, 10,
         "The directory refused the new password: Password fails quality checking policy."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh user locked with "same-password". It serves as the control for
        // "nothing changed", even when the case targets another account.
        const std::string user = UniqueUserDn("Target");
        probe.AddUser(user, "same-password");
        probe.LockByFailedBinds(user);
        const std::string target = c.target.empty() ? Dotted(user) : c.target;

        const auto reply =
            Reset(target, c.password, c.mode, c.requester, c.operatorDn, c.operatorPassword);
        std::string expected = c.message;
        // The first "%t" is replaced with the target actually sent, for example Dotted(admin) in
        // the group case.
        if (const auto at = expected.find("%t"); at != std::string::npos)
            expected.replace(at, 2, target);
        EXPECT_EQ(ReplyStatus(reply), c.status);
        EXPECT_EQ(ReplyMessage(reply), expected);

        // Nothing changed: the fresh user is still locked with its password.
        const auto lock = probe.Read(user, kPpolicyLock);
        EXPECT_TRUE(Has(lock, "pwdAccountLockedTime"));
        // LockByFailedBinds leaves three pwdFailureTime values. Still finding exactly three shows
        // that the refusal cleared none of them.
        EXPECT_EQ(probe.Read(user, {"pwdFailureTime"}).at("pwdFailureTime").size(), 3u);
        // After every case the protected and out-of-scope accounts still bind with their own
        // passwords.
        for (const auto& [dn, password] : {std::pair{chief, "chief-password"},
                                           {admin, "admin-password"},
                                           {engineer, "engineer-password"}})
            EXPECT_EQ(probe.Bind(dn, password), LDAP_SUCCESS) << dn;

        // The audit quotes its values, escaping the quotes inside them.
        std::string audited;
        // Each double quote gets a backslash in front of it. For example, The user "X" does not
        // exist. becomes The user \"X\" does not exist. before it is searched for in the audit
        // line.
        for (char ch : expected) {
            if (ch == '"') audited.push_back('\\');
            audited.push_back(ch);
        }
        const std::string line =
            LastResetLine(Audit(), {"new-password", "chief-password", "same-password"});
        EXPECT_NE(
            line.find(" target=\"" + target + "\" mode=\"" + std::to_string(c.mode) +
                      "\" status=" + std::to_string(c.status) + " result=\"" + audited + "\""),
            std::string::npos)
            << line;
    }
}

TEST_F(ServiceTest, RefusesMalformedRequestTexts) {
    StartDaemon();
    struct Case {
        const char* name;
        netclient::ResetBlock block;
    };
    netclient::ResetBlock wrongCode =
        RequestBlock("CN=x.OU=Sales.O=Corp", "pw", 1, kOperatorDotted);
    // This overwrites the lowest byte of the little-endian request code at the start of the block;
    // the text after it is well formed.
    wrongCode[0] = 0x12;
    netclient::ResetBlock unterminated{};
    netclient::PutLittleEndian32(unterminated, netclient::kResetRequestCode);
    // Every byte after the code is 'x', so the text has no terminating zero anywhere in the block.
    std::fill(unterminated.begin() + 4, unterminated.end(), 'x');
    netclient::ResetBlock threeFields{};
    netclient::PutLittleEndian32(threeFields, netclient::kResetRequestCode);
    // The 16 bytes are followed by the zeros from the {} initialisation, so the text is terminated
    // and only its three comma-separated parts make it malformed.
    std::memcpy(threeFields.data() + 4, "CN=x.O=Corp,pw,3", 16);
    const Case cases[] = {
        {"wrong code", wrongCode}, {"no terminator", unterminated}, {"three fields", threeFields}};
    netclient::transport::TransportError error;
    auto connection = Connect(kOperatorDn, kOperatorPassword, &error);
    ASSERT_NE(connection, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        netclient::ResetBlock reply{};
        // The transport call itself succeeds. The refusal arrives inside the reply block as status
        // 1. 0x5a52 is the id the look-up returns in OperatorLogsInAndFindsTheExtensionOnly.
        ASSERT_EQ(connection->Request(0x5a52, c.block, &reply, &error), 0) << error.text;
        EXPECT_EQ(ReplyStatus(reply), 1u);
        EXPECT_EQ(ReplyMessage(reply), "The request is malformed.");
    }
    EXPECT_EQ(Audit().size(), 4u);  // the login and three requests
}

TEST_F(ServiceTest, NeverQuotesThePasswordInAReply) {
    StartDaemon();
    // The password is part of the target's name: the message that would name
    // the target names nothing.
    const auto reply = Reset("CN=Zed-topsecret.OU=Sales.O=Corp", "topsecret", 3);
    // The status stays 4, the no-such-user status from the refusal table; only the message drops
    // the name.
    EXPECT_EQ(ReplyStatus(reply), 4u);
    EXPECT_EQ(ReplyMessage(reply), "The request was refused.");
}

TEST_F(ServiceTest, IntruderDirectoryClearsItsOwnLockoutAttributes) {
    DaemonOptions options = Defaults();
    options.kind = "intruder";
    StartDaemon(options);
    const DirectoryProbe probe = Probe();
    // The lock is written straight into the new entry's attributes, not produced by failed binds.
    const std::map<std::string, std::string> locked = {
        {"lockedByIntruder", "TRUE"},
        {"loginIntruderAttempts", "3"},
        {"loginIntruderResetTime", "20300101000000Z"}};
    struct Case {
        int mode;
        bool lockCleared;
        bool passwordSet;
    };
    // Mode 1 only sets the password, mode 2 only clears the lock, and mode 3 does both.
    for (const Case& c : {Case{1, false, true}, Case{2, true, false}, Case{3, true, true}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const std::string user = UniqueUserDn("Intruded");
        probe.AddUser(user, "old-password", locked);
        const auto reply = Reset(Dotted(user), "new-password", c.mode);
        EXPECT_EQ(ReplyStatus(reply), 0u) << ReplyMessage(reply);
        const auto after = probe.Read(user, kIntruderLock);
        for (const std::string& attribute : kIntruderLock)
            EXPECT_EQ(Has(after, attribute), !c.lockCleared) << attribute;
        EXPECT_EQ(probe.Bind(user, "new-password") == LDAP_SUCCESS, c.passwordSet);
        EXPECT_EQ(probe.Bind(user, "old-password") == LDAP_SUCCESS, !c.passwordSet);
    }
}

TEST_F(ServiceTest, LimitsEachOperatorsRequestsPerMinute) {
    DaemonOptions options = Defaults();
    // With a limit of 2, the third reset within the same minute is refused with status 12.
    options.requestsPerMinute = 2;
    StartDaemon(options);
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("Busy");
    probe.AddUser(user, "old-password");
    EXPECT_EQ(ReplyStatus(Reset(Dotted(user), "password-1", 1)), 0u);
    EXPECT_EQ(ReplyStatus(Reset(Dotted(user), "password-2", 1)), 0u);
    const auto refused = Reset(Dotted(user), "password-3", 1);
    EXPECT_EQ(ReplyStatus(refused), 12u);
    EXPECT_EQ(ReplyMessage(refused),
              "The request was refused: too many requests from you in the last minute. Try "
              "again later.");
    // password-2 still binds, so the refused third request changed nothing. Its audit line carries
    // status=12.
    EXPECT_EQ(probe.Bind(user, "password-2"), LDAP_SUCCESS);
    EXPECT_NE(LastResetLine(Audit(), {"password-1", "password-2", "password-3"}).find("status=12"),
              std::string::npos);
}

TEST_F(ServiceTest, SaysWhenTheDirectoryIsAwayAndRecoversWhenItReturns) {
    StartDaemon();
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("Patient");
    probe.AddUser(user, "old-password");
    netclient::transport::TransportError error;
    auto connection = Connect(kOperatorDn, kOperatorPassword, &error);
    ASSERT_NE(connection, nullptr) << error.text;
    // One request first, so that the service holds a pooled connection that
    // the directory's restart breaks.
    netclient::ResetBlock reply{};
    ASSERT_EQ(
        connection->Request(0x5a52, RequestBlock(Dotted(user), "between-1", 1, kOperatorDotted),
                            &reply, &error),
        0);
    ASSERT_EQ(ReplyStatus(reply), 0u);

    // With slapd stopped, the request on the already logged-in connection still completes at the
    // transport and reports status 11. A new login fails with kDirectoryDown, because checking a
    // login needs the directory.
    TestSlapd().Stop();
    ASSERT_EQ(
        connection->Request(0x5a52, RequestBlock(Dotted(user), "between-2", 1, kOperatorDotted),
                            &reply, &error),
        0);
    EXPECT_EQ(ReplyStatus(reply), 11u);
    EXPECT_EQ(ReplyMessage(reply),
              "The directory cannot be reached; nothing was changed. Try again later.");
    EXPECT_EQ(Connect(kOperatorDn, kOperatorPassword, &error), nullptr);
    EXPECT_EQ(error.code, netclient::transport::codes::kDirectoryDown);
    EXPECT_EQ(error.text, "The directory cannot be reached to check the operator's login.");

    // After slapd restarts, the same client connection succeeds again without logging in anew, and
    // the password is set.
    TestSlapd().Start();
    ASSERT_EQ(
        connection->Request(0x5a52, RequestBlock(Dotted(user), "between-3", 1, kOperatorDotted),
                            &reply, &error),
        0);
    EXPECT_EQ(ReplyStatus(reply), 0u) << ReplyMessage(reply);
    EXPECT_EQ(probe.Bind(user, "between-3"), LDAP_SUCCESS);
}

}  // namespace
}  // namespace zelvane::server::testing

namespace zelvane::server::testing {
namespace {

TEST_F(ServiceTest, PassesToTheNextDirectoryWhenTheFirstDoesNotAnswer) {
    // FreePort's port is given as the first directory URI, ahead of the real slapd, in the
    // space-separated [Directory] URI value. The reset still succeeds through the second URI.
    const std::string dead = "ldap://127.0.0.1:" + std::to_string(FreePort()) + "/";
    StartDaemon(Defaults(), dead + " " + TestSlapd().Uri());
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("Failover");
    probe.AddUser(user, "old-password");
    const auto reply = Reset(Dotted(user), "other-password", 1);
    EXPECT_EQ(ReplyStatus(reply), 0u) << ReplyMessage(reply);
    EXPECT_EQ(probe.Bind(user, "other-password"), LDAP_SUCCESS);
}

// 0x5a53 is one above the id the look-up returns. A request sent to it is answered as malformed
// (status 1), and the password is left as it was.
TEST_F(ServiceTest, RefusesARequestForAnotherExtensionId) {
    StartDaemon();
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("WrongId");
    probe.AddUser(user, "old-password");
    netclient::transport::TransportError error;
    auto connection = Connect(kOperatorDn, kOperatorPassword, &error);
    ASSERT_NE(connection, nullptr) << error.text;
    netclient::ResetBlock reply{};
    ASSERT_EQ(
        connection->Request(0x5a53, RequestBlock(Dotted(user), "new-password", 1, kOperatorDotted),
                            &reply, &error),
        0);
    EXPECT_EQ(ReplyStatus(reply), 1u);
    EXPECT_EQ(ReplyMessage(reply), "The request is malformed.");
    EXPECT_EQ(probe.Bind(user, "old-password"), LDAP_SUCCESS);
}

}  // namespace
}  // namespace zelvane::server::testing

namespace zelvane::server::testing {
namespace {}  // namespace
}  // namespace zelvane::server::testing

namespace zelvane::server::testing {
namespace {

TEST_F(ServiceTest, SpeaksTlsToTheDirectoryAndChecksItsCertificate) {
    DaemonOptions options = Defaults();
    // StartTLS towards slapd, with the test CA as the only CA trusted for the directory.
    options.startTls = true;
    options.directoryCaFile = TestPki().caFile;
    StartDaemon(options);
    const DirectoryProbe probe = Probe();
    const std::string user = UniqueUserDn("Secured");
    probe.AddUser(user, "old-password");
    const auto reply = Reset(Dotted(user), "tls-password", 1);
    EXPECT_EQ(ReplyStatus(reply), 0u) << ReplyMessage(reply);
    EXPECT_EQ(probe.Bind(user, "tls-password"), LDAP_SUCCESS);

    // A directory whose certificate another CA signed is not talked to, and
    // a scheme in capitals asks for StartTLS all the same (in the clear the
    // reset would go through).
    options.directoryCaFile = TestPki().otherCaFile;
    std::string shouting = TestSlapd().Uri();
    // The first four characters of the URI, its scheme, are replaced with "LDAP".
    shouting.replace(0, 4, "LDAP");
    for (const std::string& uri : {TestSlapd().Uri(), shouting}) {
        SCOPED_TRACE(uri);
        // StartDaemon stops the previous daemon through TearDown, so each URI is tried on a fresh
        // daemon, and that daemon's output is what gets searched.
        StartDaemon(options, uri);
        netclient::transport::TransportError error;
        EXPECT_EQ(Connect(kOperatorDn, kOperatorPassword, &error), nullptr);
        EXPECT_EQ(error.code, netclient::transport::codes::kDirectoryDown);
        EXPECT_EQ(error.text, "The directory cannot be reached to check the operator's login.");
        EXPECT_NE(daemon_->Output().find("the service account cannot log in to the directory"),
                  std::string::npos)
            << daemon_->Output();
    }
    // The password set over TLS at the start is still the one that binds, so neither refused start
    // changed anything.
    EXPECT_EQ(probe.Bind(user, "tls-password"), LDAP_SUCCESS);
}

}  // namespace
}  // namespace zelvane::server::testing
