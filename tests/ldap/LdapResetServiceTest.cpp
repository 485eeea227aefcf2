// The reset road over the directory backend: the default connection and a
// named server reach zelvane-resetd through client.conf's [Servers], the
// extension is found, and one request block resets a user in the real
// directory, logged in with the operator's stored login.

#include <gtest/gtest.h>
#include <ldap.h>

#include <fstream>
#include <memory>

#include "netclient/ResetProtocol.h"
#include "netclient/ldap/LdapClient.h"
#include "netclient/ldap/LdapCodes.h"
#include "netclient/ldap/StoredLogin.h"
#include "server/testbed/Testbed.h"
#include "support/TestSupport.h"

namespace zelvane::netclient::ldap {
namespace {

namespace bed = zelvane::server::testing;

// Each test gets a fresh client over one slapd and one reset daemon that the whole suite shares.
class LdapResetService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The scratch folder comes first: the PKI, slapd and daemon all keep their files under it.
        scratch_ = new bed::ScratchFolder;
        std::filesystem::create_directories(scratch_->Path() / "pki");
        pki_ = new bed::Pki(scratch_->Path() / "pki");
        slapd_ = new bed::Slapd(scratch_->Path() / "slapd");  // loaded and started
        bed::DaemonOptions options;
        options.cert = pki_->serverCert;
        options.key = pki_->serverKey;
        // The daemon is pointed at the running slapd and serves the PKI's server certificate, so
        // it needs both made first.
        daemon_ = new bed::Daemon(scratch_->Path() / "daemon", slapd_->Uri(), options);
    }
    static void TearDownTestSuite() {
        // Deleted in reverse order of creation, so the daemon ends before the slapd it uses.
        delete daemon_;
        delete slapd_;
        delete pki_;
        delete scratch_;
    }

    // The operator's client over the test directory, with the service as
    // FS1 (the default) and again as FS2.
    std::unique_ptr<LdapClient> StartClient() {
        const std::string service = "127.0.0.1:" + std::to_string(daemon_->Port());
        // FS1 and FS2 name the same daemon address, so the default server and a named one reach
        // one service.
        std::ofstream(config_.Path() / kClientConfigFileName)
            << "[Directory]\nURI=" << slapd_->Uri()
            << "\nStartTLS=no\nCAFile=" << pki_->caFile.string() << "\nDefaultContext=Sales.Corp\n"
            << "[Servers]\nFS1=" << service << "\nFS2=" << service << "\n";
        // Stored before the client opens so NWCallsInit can log in with the operator's name and
        // password.
        LoginStore(config_.Path()).Save({bed::kOperatorDotted, bed::kOperatorPassword});
        std::string error;
        auto client = OpenConfiguredClient(config_.Path(), &error);
        EXPECT_TRUE(client) << error;
        // The test calls LdapClient's own methods, so the client that OpenConfiguredClient returns
        // for this configuration is cast to that type.
        auto ldapClient = std::unique_ptr<LdapClient>(static_cast<LdapClient*>(client.release()));
        EXPECT_EQ(ldapClient->NWCallsInit(nullptr, nullptr), kSuccess)
            << ldapClient->LastErrorText();
        // context_ is kept in the fixture because Send uses it for NWDSWhoAmI and
        // NWDSCanonicalizeName.
        EXPECT_EQ(ldapClient->NWDSCreateContextHandle(&context_), kSuccess);
        EXPECT_EQ(ldapClient->NWDSSetContext(context_, kContextName, kRootName), kSuccess);
        return ldapClient;
    }

    // What ResetUser sends: the block for target, with the canonical name
    // of the operator who asks.
    ResetBlock Send(LdapClient& client, ConnectionHandle connection, const std::string& target,
                    const std::string& password, int mode, CompletionCode* code) {
        // The extension is looked up by name on each connection, giving the id ExtensionRequest
        // needs.
        ExtensionId extension = 0;
        EXPECT_EQ(client.LookUpExtension(connection, kResetExtensionName, &extension, nullptr, 0),
                  kSuccess)
            << client.LastErrorText();
        char me[kNameRoom] = {};
        char canonical[kNameRoom] = {};
        EXPECT_EQ(client.NWDSWhoAmI(context_, me, sizeof(me)), kSuccess);
        EXPECT_EQ(client.NWDSCanonicalizeName(context_, me, canonical, sizeof(canonical)),
                  kSuccess);
        // The request names the operator by this canonical name, so the check proves the block
        // carries who is logged in.
        EXPECT_STREQ(canonical, bed::kOperatorDotted);
        const ResetBlock request = bed::RequestBlock(target, password, mode, canonical);
        ResetBlock reply{};
        // replyLength goes in as the buffer's size, and ExtensionRequest receives its address.
        std::size_t replyLength = reply.size();
        *code = client.ExtensionRequest(connection, extension, request.data(), request.size(),
                                        reply.data(), &replyLength);
        return reply;
    }

    static bed::ScratchFolder* scratch_;
    static bed::Pki* pki_;
    static bed::Slapd* slapd_;
    static bed::Daemon* daemon_;
    // A new temporary folder per test, so client.conf and the stored login never carry over
    // between tests.
    zelvane::testing::TempFolder config_;
    // Stays kNoContext until StartClient creates a context.
    ContextHandle context_ = kNoContext;
};

bed::ScratchFolder* LdapResetService::scratch_ = nullptr;
bed::Pki* LdapResetService::pki_ = nullptr;
bed::Slapd* LdapResetService::slapd_ = nullptr;
bed::Daemon* LdapResetService::daemon_ = nullptr;

// The reset is proven in the directory itself: the new password binds and the old one is refused.
TEST_F(LdapResetService, TheDefaultConnectionResetsAUsersPassword) {
    const bed::DirectoryProbe probe(slapd_->Uri());
    probe.AddUser("cn=Reset1,ou=Sales,o=Corp", "old-password");
    auto client = StartClient();
    ConnectionHandle connection = 0;
    ASSERT_EQ(client->NWGetDefaultConnectionID(&connection), kSuccess) << client->LastErrorText();
    CompletionCode code = -1;
    const ResetBlock reply =
        Send(*client, connection, "CN=Reset1.OU=Sales.O=Corp", "new-password-1", 1, &code);
    ASSERT_EQ(code, kSuccess) << client->LastErrorText();
    EXPECT_EQ(bed::ReplyStatus(reply), 0u) << bed::ReplyMessage(reply);
    EXPECT_EQ(probe.Bind("cn=Reset1,ou=Sales,o=Corp", "new-password-1"), LDAP_SUCCESS);
    EXPECT_EQ(probe.Bind("cn=Reset1,ou=Sales,o=Corp", "old-password"), LDAP_INVALID_CREDENTIALS);

    // The same connection serves the next call for the default server.
    ConnectionHandle again = 0;
    // Asking again for the default connection gives the handle from the first call.
    ASSERT_EQ(client->NWGetDefaultConnectionID(&again), kSuccess);
    EXPECT_EQ(again, connection);
}

// A named server from [Servers] has no connection until Attach; names are matched without regard
// to case, as "fs2" attaches and "Fs2" finds the entry configured as FS2.
TEST_F(LdapResetService, ANamedServerIsFoundOnlyOnceAttached) {
    const bed::DirectoryProbe probe(slapd_->Uri());
    probe.AddUser("cn=Reset2,ou=Sales,o=Corp", "old-password");
    auto client = StartClient();
    ConnectionHandle connection = 0;
    EXPECT_EQ(client->FindConnection("FS2", 0, &connection), codes::kNoConnection);
    ASSERT_EQ(client->Attach("fs2", 0, &connection), kSuccess) << client->LastErrorText();
    ConnectionHandle found = 0;
    ASSERT_EQ(client->FindConnection("Fs2", 0, &found), kSuccess);
    EXPECT_EQ(found, connection);

    ExtensionId extension = 0;
    // A name the daemon does not offer is reported as kExtensionNotFound.
    EXPECT_EQ(client->LookUpExtension(connection, "SomethingElse", &extension, nullptr, 0),
              codes::kExtensionNotFound);
    CompletionCode code = -1;
    const ResetBlock reply =
        Send(*client, connection, "CN=Reset2.OU=Sales.O=Corp", "new-password-2", 1, &code);
    ASSERT_EQ(code, kSuccess) << client->LastErrorText();
    EXPECT_EQ(bed::ReplyStatus(reply), 0u) << bed::ReplyMessage(reply);
    EXPECT_EQ(probe.Bind("cn=Reset2,ou=Sales,o=Corp", "new-password-2"), LDAP_SUCCESS);
}

// A refusal is not a transport failure: ExtensionRequest succeeds and the refusal is in the
// reply's status and message.
TEST_F(LdapResetService, TheServicesRefusalComesBackInTheReply) {
    auto client = StartClient();
    ConnectionHandle connection = 0;
    ASSERT_EQ(client->NWGetDefaultConnectionID(&connection), kSuccess) << client->LastErrorText();
    CompletionCode code = -1;
    // Outside the containers the service may reset in.
    const ResetBlock reply =
        Send(*client, connection, "CN=Operator.OU=Staff.O=Corp", "new-password-3", 1, &code);
    ASSERT_EQ(code, kSuccess) << client->LastErrorText();
    EXPECT_NE(bed::ReplyStatus(reply), 0u);
    EXPECT_FALSE(bed::ReplyMessage(reply).empty());
    // The operator's own password still binds, so the refused request changed nothing.
    EXPECT_EQ(bed::DirectoryProbe(slapd_->Uri()).Bind(bed::kOperatorDn, bed::kOperatorPassword),
              LDAP_SUCCESS);
}

}  // namespace
}  // namespace zelvane::netclient::ldap
