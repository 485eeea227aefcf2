#pragma once

// What the directory tests share: one slapd with TLS holding the test
// directory (corp.ldif, plus ou=Big with more users than the server's size
// limit), and per test a fresh config folder with client.conf and the
// operator's stored login.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ldap/SlapdServer.h"
#include "netclient/ldap/LdapClient.h"
#include "support/TestSupport.h"

namespace zelvane::netclient::ldap::testing {

inline constexpr char kAdminName[] = "CN=Admin.OU=Admins.O=Corp";
inline constexpr char kAdminPassword[] = "admin-secret";
inline constexpr int kBigUsers = 120;  // more than the server's size limit of 50
inline constexpr int kServerSizeLimit = 50;

class DirectoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

public:
    // client.conf with these URIs (default: the shared server, StartTLS)
    // and extra [Directory] lines.
    void WriteConfig(const std::string& uris, const std::string& extra = "");
    void WriteConfig() { WriteConfig(Server().LdapUri()); }
    void StoreLogin(const std::string& name = kAdminName,
                    const std::string& password = kAdminPassword);
    // The client client.conf asks for; fails the test if there is none.
    std::unique_ptr<LdapClient> MakeClient();
    // The usual start: the default client.conf, the administrator's stored
    // login, and the client they give.
    std::unique_ptr<LdapClient> LoggedInClient() {
        WriteConfig();
        StoreLogin();
        return MakeClient();
    }
    // NWCallsInit, a context whose name context is "[Root]", as the
    // program sets it up.
    ContextHandle OpenContext(LdapClient& client);

    struct Listed {
        std::vector<std::string> names;
        std::vector<int> perBuffer;  // how many names each call brought
    };
    // Every name of one class in the container, through as many calls as
    // the client needs. code is the first failing call's code.
    Listed ListAll(LdapClient& client, ContextHandle context, const std::string& container,
                   const std::string& className, std::size_t bufferSize = kResultBufferSize,
                   CompletionCode* code = nullptr);

    static SlapdServer& Server() { return *server_; }
    static const TestCertificates& Certificates() { return *certificates_; }
    static const std::filesystem::path& Scratch() { return scratch_->Path(); }

    zelvane::testing::TempFolder configFolder_;

private:
    static zelvane::testing::TempFolder* scratch_;
    static TestCertificates* certificates_;
    static SlapdServer* server_;
};

}  // namespace zelvane::netclient::ldap::testing
