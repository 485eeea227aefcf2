/*
 * Builds the directory test fixture: one slapd with TLS certificates, created in SetUpTestSuite
 * and held through static pointers. Per-test helpers write client.conf, store the login, and open
 * the configured client and a context. ListAll drives the listing calls in a fixed order: list
 * into a buffer, read the count, then read each name. It repeats this while the client hands back
 * an iteration value other than kNoMoreIterations.
 */
#include "ldap/DirectoryFixture.h"

#include <fstream>

#include "netclient/ldap/StoredLogin.h"

namespace zelvane::netclient::ldap::testing {

zelvane::testing::TempFolder* DirectoryTest::scratch_ = nullptr;
TestCertificates* DirectoryTest::certificates_ = nullptr;
SlapdServer* DirectoryTest::server_ = nullptr;

void DirectoryTest::SetUpTestSuite() {
    // An existing server is reused rather than a second one started.
    if (server_ != nullptr) return;
    scratch_ = new zelvane::testing::TempFolder;
    certificates_ = new TestCertificates(TestCertificates::Make(scratch_->Path() / "certs"));
    server_ = new SlapdServer(
        scratch_->Path() / "slapd",
        SlapdOptions{certificates_->matchingCert, certificates_->matchingKey, kServerSizeLimit});
    // A blank line ends the last corp.ldif record, and ou=Big comes before its 120 users so that
    // their parent exists; 120 exceeds the server's size limit of 50.
    server_->Load(CorpLdif() + "\ndn: ou=Big,o=Corp\nobjectClass: organizationalUnit\nou: Big\n\n" +
                  UsersLdif("ou=Big,o=Corp", kBigUsers));
    server_->Start();
}

void DirectoryTest::TearDownTestSuite() {
    // Deleted in reverse order of creation, the server before the certificates and the folder
    // whose files it uses, and nulled so that a later suite builds them anew.
    delete server_;
    server_ = nullptr;
    delete certificates_;
    certificates_ = nullptr;
    delete scratch_;
    scratch_ = nullptr;
}

void DirectoryTest::WriteConfig(const std::string& uris, const std::string& extra) {
    // PageSize=7 is far below the 120 users of ou=Big.
    std::ofstream(configFolder_.Path() / kClientConfigFileName)
        << "[Directory]\nURI=" << uris << "\nCAFile=" << Certificates().caFile.string()
        << "\nDefaultContext=Sales.Corp\nConnectTimeout=2\nOperationTimeout=3\nPageSize=7\n"
        << extra;
}

void DirectoryTest::StoreLogin(const std::string& name, const std::string& password) {
    LoginStore(configFolder_.Path()).Save(StoredLogin{name, password});
}

std::unique_ptr<LdapClient> DirectoryTest::MakeClient() {
    std::string error;
    std::unique_ptr<NetClient> client = OpenConfiguredClient(configFolder_.Path(), &error);
    EXPECT_TRUE(client) << error;
    // OpenConfiguredClient returns a NetClient; with a directory configured, the result is taken
    // to be an LdapClient, and a null result stays null after the cast.
    return std::unique_ptr<LdapClient>(static_cast<LdapClient*>(client.release()));
}

ContextHandle DirectoryTest::OpenContext(LdapClient& client) {
    EXPECT_EQ(client.NWCallsInit(nullptr, nullptr), kSuccess) << client.LastErrorText();
    ContextHandle context = kNoContext;
    EXPECT_EQ(client.NWDSCreateContextHandle(&context), kSuccess);
    EXPECT_EQ(client.NWDSSetContext(context, kContextName, kRootName), kSuccess);
    return context;
}

DirectoryTest::Listed DirectoryTest::ListAll(LdapClient& client, ContextHandle context,
                                             const std::string& container,
                                             const std::string& className, std::size_t bufferSize,
                                             CompletionCode* code) {
    Listed listed;
    CompletionCode result = kSuccess;
    BufferHandle buffer = 0;
    EXPECT_EQ(client.NWDSAllocBuf(bufferSize, &buffer), kSuccess);
    // Passed in and out of every list call; the client sets it to kNoMoreIterations when the
    // listing has ended.
    std::int32_t iteration = kNoMoreIterations;
    // Bounded so that a client that never ends a listing fails the test.
    for (int call = 0; call < 10000 && result == kSuccess; ++call) {
        result = client.NWDSListByClassAndName(context, container.c_str(), className.c_str(),
                                               nullptr, &iteration, buffer);
        if (result != kSuccess) break;
        std::int32_t count = 0;
        result = client.NWDSGetObjectCount(context, buffer, &count);
        listed.perBuffer.push_back(count);
        for (std::int32_t i = 0; i < count && result == kSuccess; ++i) {
            // Zeroed so that a failing read still appends an empty name before the loop stops.
            char name[kNameRoom] = {};
            result =
                client.NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr);
            listed.names.emplace_back(name);
        }
        if (iteration == kNoMoreIterations) break;
    }
    client.FreeBuffer(buffer);
    // With code given, the caller judges the result; without it, any failure fails the test.
    if (code != nullptr) *code = result;
    EXPECT_TRUE(code != nullptr || result == kSuccess) << "listing failed: " << result;
    return listed;
}

}  // namespace zelvane::netclient::ldap::testing
