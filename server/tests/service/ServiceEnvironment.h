#pragma once

// One PKI and one slapd for the whole test program (made once, they take
// most of a second); each test starts its own zelvane-resetd and adds the
// users it needs under names of its own, so tests never share state.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "netclient/transport/ResetServiceConnection.h"
#include "server/testbed/Testbed.h"

namespace zelvane::server::testing {

class ServiceEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

ScratchFolder& Scratch();
Pki& TestPki();
Slapd& TestSlapd();
DirectoryProbe Probe();

// A DN under ou=Sales that no other test uses ("cn=<stem>-<n>,ou=Sales,o=Corp").
std::string UniqueUserDn(const std::string& stem, const std::string& container = "ou=Sales,o=Corp");
// The client's typed dotted spelling of a DN made by UniqueUserDn.
std::string Dotted(const std::string& dn);

class ServiceTest : public ::testing::Test {
protected:
    // Stops the daemon and fails the test when it reported a memory error
    // or a leak (it runs under the sanitizers as the tests do).
    void TearDown() override;
    // directoryUris: the [Directory] URI value; empty for the test slapd.
    void StartDaemon(DaemonOptions options = {}, const std::string& directoryUris = {});
    DaemonOptions Defaults() const;

    std::unique_ptr<netclient::transport::ResetServiceConnection> Connect(
        const std::string& dn = kOperatorDn, const std::string& password = kOperatorPassword,
        netclient::transport::TransportError* error = nullptr,
        const std::string& host = "127.0.0.1");

    // One request on a fresh connection as the operator; the reply block.
    netclient::ResetBlock Reset(const std::string& target, const std::string& password, int mode,
                                const std::string& requester = kOperatorDotted,
                                const std::string& operatorDn = kOperatorDn,
                                const std::string& operatorPassword = kOperatorPassword);

    // The audit lines of the daemon, and a check that none holds a password.
    std::vector<std::string> Audit() const;

    std::unique_ptr<Daemon> daemon_;
    int daemonNumber_ = 0;
};

}  // namespace zelvane::server::testing
