// What the operator meets when the directory misbehaves: a certificate
// that does not match, a server that stops mid-session and comes back, a
// server that never answers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "ldap/DirectoryFixture.h"
#include "netclient/ldap/LdapCodes.h"

namespace zelvane::netclient::ldap::testing {
namespace {

using ClientFailure = DirectoryTest;

// A server of its own, so that stopping it disturbs no other test.
class OwnServer {
public:
    // The constructor loads the Corp data and starts the server, so the object is ready to use.
    // `*` and `->` give access to the `SlapdServer` inside.
    OwnServer(const std::filesystem::path& folder, SlapdOptions options)
        : server_(folder, std::move(options)) {
        server_.Load(CorpLdif());
        server_.Start();
    }
    SlapdServer& operator*() { return server_; }
    SlapdServer* operator->() { return &server_; }

private:
    SlapdServer server_;
};

// A TCP port that takes connections into its backlog and never answers.
class SilentPort {
public:
    // The socket is bound to loopback with port 0, so the system picks a free port, which
    // `getsockname` then reads back. The socket listens but never accepts, so connections wait in
    // its backlog of 8 and are never answered.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::string Uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The certificate is for another host, so TLS is refused both over ldaps and through StartTLS on
// the plain URI, with the same code and the same operator text.
TEST_F(ClientFailure, ACertificateForAnotherHostIsRefused) {
    OwnServer other(Scratch() / ("other-" + std::to_string(::getpid())),
                    SlapdOptions{Certificates().otherCert, Certificates().otherKey, 50});
    struct Case {
        std::string uri;
    };
    for (const std::string& uri : {other->LdapsUri(), other->LdapUri()}) {
        SCOPED_TRACE(uri);
        WriteConfig(uri);
        StoreLogin();
        auto client = MakeClient();
        EXPECT_EQ(client->NWCallsInit(nullptr, nullptr), codes::kTlsRefused);
        EXPECT_EQ(client->LastErrorText(),
                  "Cannot log in to the directory as CN=Admin.OU=Admins.O=Corp: the TLS "
                  "connection to the directory was refused (certificate not trusted or not "
                  "issued for that server).");
    }
}

TEST_F(ClientFailure, ACertificateFromAnotherAuthorityIsRefused) {
    // The configuration names a CA file from a separately made authority, so the server's
    // certificate cannot be verified.
    const TestCertificates stranger = TestCertificates::Make(configFolder_.Path() / "stranger");
    std::ofstream(configFolder_.Path() / kClientConfigFileName)
        << "[Directory]\nURI=" << Server().LdapsUri() << "\nCAFile=" << stranger.caFile.string()
        << "\nDefaultContext=O=Corp\n";
    StoreLogin();
    EXPECT_EQ(MakeClient()->NWCallsInit(nullptr, nullptr), codes::kTlsRefused);
}

TEST_F(ClientFailure, AServerThatNeverAnswersTimesOut) {
    SilentPort silent;
    // One-second connect and operation timeouts keep this test short. The connection is taken into
    // the backlog, but no reply comes, both with StartTLS off and with its default.
    for (const std::string& extra : {std::string("StartTLS=no\n"), std::string()}) {
        SCOPED_TRACE(extra);
        std::ofstream(configFolder_.Path() / kClientConfigFileName)
            << "[Directory]\nURI=" << silent.Uri() << "\nCAFile=" << Certificates().caFile.string()
            << "\nDefaultContext=O=Corp\nConnectTimeout=1\nOperationTimeout=1\n"
            << extra;
        StoreLogin();
        auto client = MakeClient();
        EXPECT_EQ(client->NWCallsInit(nullptr, nullptr), codes::kTimeout);
    }
}

// Calls made while the server is down give `kServerDown`. Once it is back, the same client and
// context work again without a new `NWCallsInit`.
TEST_F(ClientFailure, AServerStoppedMidSessionFailsTheCallAndIsUsedAgainWhenBack) {
    OwnServer own(Scratch() / ("own-" + std::to_string(::getpid())),
                  SlapdOptions{Certificates().matchingCert, Certificates().matchingKey, 50});
    WriteConfig(own->LdapUri());
    StoreLogin();
    auto client = MakeClient();
    const ContextHandle context = OpenContext(*client);
    EXPECT_EQ(ListAll(*client, context, "OU=Sales.O=Corp", "Organizational Unit").names.size(), 4u);

    own->Stop();
    CompletionCode code = kSuccess;
    ListAll(*client, context, "OU=Sales.O=Corp", "Organizational Unit", kResultBufferSize, &code);
    EXPECT_EQ(code, codes::kServerDown);
    char name[kNameRoom] = {};
    EXPECT_EQ(client->NWDSReadObjectInfo(context, "Sales.Corp", name, sizeof(name), nullptr),
              codes::kServerDown);
    EXPECT_EQ(client->NWDSWhoAmI(context, name, sizeof(name)), codes::kServerDown);

    own->Start();
    EXPECT_EQ(ListAll(*client, context, "OU=Sales.O=Corp", "Organizational Unit").names.size(), 4u);
    ASSERT_EQ(client->NWDSWhoAmI(context, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, kAdminName);
}

TEST_F(ClientFailure, AListingCutByALostServerReportsItInTheNextCall) {
    SlapdServer own(Scratch() / ("paged-" + std::to_string(::getpid())),
                    SlapdOptions{Certificates().matchingCert, Certificates().matchingKey, 50});
    // Forty users under Big, with names of 15 bytes each, put 4 names in each 64-byte buffer, so
    // the listing needs several calls and the first call leaves the iteration open.
    own.Load(CorpLdif() + "\ndn: ou=Big,o=Corp\nobjectClass: organizationalUnit\nou: Big\n\n" +
             UsersLdif("ou=Big,o=Corp", 40));
    own.Start();
    WriteConfig(own.LdapUri());
    StoreLogin();
    auto client = MakeClient();
    const ContextHandle context = OpenContext(*client);
    BufferHandle buffer = 0;
    ASSERT_EQ(client->NWDSAllocBuf(64, &buffer), kSuccess);
    std::int32_t iteration = kNoMoreIterations;
    ASSERT_EQ(client->NWDSListByClassAndName(context, "OU=Big.O=Corp", "User", nullptr, &iteration,
                                             buffer),
              kSuccess);
    ASSERT_NE(iteration, kNoMoreIterations);
    // The names of the page already fetched are handed out; the next page
    // cannot be fetched.
    CompletionCode code = kSuccess;
    // The server is stopped before the second call. The loop runs at most 20 calls and stops at
    // the first failure or at the end of the listing.
    for (int call = 0; call < 20 && code == kSuccess && iteration != kNoMoreIterations; ++call) {
        if (call == 0) own.Stop();
        code = client->NWDSListByClassAndName(context, "OU=Big.O=Corp", "User", nullptr, &iteration,
                                              buffer);
    }
    EXPECT_EQ(code, codes::kServerDown);
    // After the failed call, the buffer reports no names, so nothing from an earlier call is read
    // twice.
    std::int32_t count = -1;
    ASSERT_EQ(client->NWDSGetObjectCount(context, buffer, &count), kSuccess);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace zelvane::netclient::ldap::testing
