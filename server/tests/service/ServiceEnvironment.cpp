/*
 * Builds the objects every test shares once per run: a scratch folder, a PKI inside it, and a
 * slapd that uses that PKI. They are kept in file-level pointers that Scratch, TestPki, TestSlapd
 * and Probe hand out, so those accessors work only between ServiceEnvironment::SetUp and TearDown.
 * ServiceTest runs one zelvane-resetd per test. StartDaemon stops any running daemon, supplies the
 * server certificate when none is set, and starts a new one in its own numbered folder; TearDown
 * stops it and checks its output. Reset logs in on a fresh connection, looks up the extension and
 * sends one request. One atomic counter numbers both user names and daemon folders, so no number
 * repeats within a run.
 */
#include "ServiceEnvironment.h"

#include <atomic>

namespace zelvane::server::testing {

namespace {
std::unique_ptr<ScratchFolder> scratch;
std::unique_ptr<Pki> pki;
std::unique_ptr<Slapd> slapd;
std::atomic<int> counter{0};
}  // namespace

void ServiceEnvironment::SetUp() {
    scratch = std::make_unique<ScratchFolder>();
    // The pki folder must exist before Pki writes into it, and slapd is built last because it is
    // given the PKI.
    std::filesystem::create_directories(scratch->Path() / "pki");
    pki = std::make_unique<Pki>(scratch->Path() / "pki");
    slapd = std::make_unique<Slapd>(scratch->Path() / "slapd", pki.get());
}

void ServiceEnvironment::TearDown() {
    // Objects go in reverse order of creation, so slapd is gone before the PKI it was given.
    slapd.reset();
    pki.reset();
    scratch.reset();
}

ScratchFolder& Scratch() {
    return *scratch;
}
Pki& TestPki() {
    return *pki;
}
Slapd& TestSlapd() {
    return *slapd;
}
DirectoryProbe Probe() {
    return DirectoryProbe(slapd->Uri());
}

std::string UniqueUserDn(const std::string& stem, const std::string& container) {
    // For example, UniqueUserDn("Locked") can give cn=Locked3,ou=Sales,o=Corp; the number comes
    // from the counter shared with daemon folders.
    return "cn=" + stem + std::to_string(++counter) + "," + container;
}

// Turns each comma into a dot and upper-cases each attribute type up to its '=', leaving values as
// they are. For example, cn=Locked3,ou=Sales,o=Corp becomes CN=Locked3.OU=Sales.O=Corp.
std::string Dotted(const std::string& dn) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = dn.find(',', start);
        std::string part =
            dn.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t equals = part.find('=');
        for (std::size_t i = 0; i < equals; ++i)
            part[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[i])));
        out += part;
        if (comma == std::string::npos) return out;
        out += ".";
        start = comma + 1;
    }
}

DaemonOptions ServiceTest::Defaults() const {
    DaemonOptions options;
    options.cert = TestPki().serverCert;
    options.key = TestPki().serverKey;
    return options;
}

void ServiceTest::TearDown() {
    if (!daemon_) return;
    daemon_->Stop();
    const std::string output = daemon_->Output();
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_NE(output.find("zelvane-resetd: stopped"), std::string::npos) << output;
}

void ServiceTest::StartDaemon(DaemonOptions options, const std::string& directoryUris) {
    if (options.cert.empty()) {
        options.cert = TestPki().serverCert;
        options.key = TestPki().serverKey;
    }
    // Stopping the previous daemon through TearDown also runs its output checks before it is
    // replaced.
    if (daemon_) TearDown();
    daemon_.reset();
    const auto folder = Scratch().Path() / ("daemon-" + std::to_string(++counter));
    daemon_ = std::make_unique<Daemon>(
        folder, directoryUris.empty() ? TestSlapd().Uri() : directoryUris, options);
}

std::unique_ptr<netclient::transport::ResetServiceConnection> ServiceTest::Connect(
    const std::string& dn, const std::string& password, netclient::transport::TransportError* error,
    const std::string& host) {
    netclient::transport::TransportTimeouts timeouts;
    timeouts.connectSeconds = 5;
    timeouts.replySeconds = 10;
    return netclient::transport::ResetServiceConnection::Open(
        host, daemon_->Port(), TestPki().caFile.string(), dn, password, timeouts, error);
}

netclient::ResetBlock ServiceTest::Reset(const std::string& target, const std::string& password,
                                         int mode, const std::string& requester,
                                         const std::string& operatorDn,
                                         const std::string& operatorPassword) {
    netclient::transport::TransportError error;
    auto connection = Connect(operatorDn, operatorPassword, &error);
    if (!connection) {
        // A failed login is recorded as a test failure, and an all-zero block is returned so that
        // the test goes on.
        ADD_FAILURE() << "login failed: " << error.code << " " << error.text;
        return {};
    }
    netclient::ExtensionId id = 0;
    EXPECT_EQ(connection->LookUpExtension(netclient::kResetExtensionName, &id, &error), 0)
        << error.text;
    netclient::ResetBlock reply{};
    EXPECT_EQ(
        connection->Request(id, RequestBlock(target, password, mode, requester), &reply, &error), 0)
        << error.text;
    return reply;
}

std::vector<std::string> ServiceTest::Audit() const {
    return daemon_->AuditLines();
}

}  // namespace zelvane::server::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new zelvane::server::testing::ServiceEnvironment);
    return RUN_ALL_TESTS();
}
