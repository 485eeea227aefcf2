// The channel: login, certificates, look-ups, malformed frames, timeouts
// and the bound on connections.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ServiceEnvironment.h"
#include "server/wire/Frame.h"
#include "server/wire/TlsChannel.h"

namespace zelvane::server::testing {
namespace {

namespace codes = netclient::transport::codes;
using netclient::transport::TransportError;
using wire::Clock;

// Returns a plain TCP socket connected to the loopback port with no TLS started. When connect
// fails, the socket is closed and -1 is returned.
int ConnectRaw(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A TLS client that sends whatever bytes the test asks for.
class RawClient {
public:
    // The client checks the service's certificate against the test CA. The handshake runs at once
    // with a five-second deadline, and its result is kept for HandshakeDone rather than asserted.
    explicit RawClient(int port) {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context_, TestPki().caFile.c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        SSL* ssl = SSL_new(context_);
        SSL_set_connect_state(ssl);
        channel_ = std::make_unique<wire::TlsChannel>(ConnectRaw(port), ssl);
        handshake_ = channel_->Handshake(Clock::now() + std::chrono::seconds(5));
    }
    ~RawClient() {
        channel_.reset();
        SSL_CTX_free(context_);
    }
    bool HandshakeDone() const { return handshake_ == wire::IoStatus::kOk; }
    void Send(const std::vector<unsigned char>& bytes) {
        ASSERT_EQ(
            channel_->WriteAll(bytes.data(), bytes.size(), Clock::now() + std::chrono::seconds(5)),
            wire::IoStatus::kOk);
    }
    void SendFrame(wire::FrameType type, const std::vector<unsigned char>& payload) {
        Send(*wire::EncodeFrame(type, payload));
    }
    // The ASSERTs here end only this helper on failure. The calling test goes on, so later reads
    // are likely to fail as well.
    void LogIn() {
        SendFrame(wire::FrameType::kLogin, wire::EncodeLogin(kOperatorDn, kOperatorPassword));
        const wire::FrameRead reply = Read();
        ASSERT_EQ(reply.status, wire::FrameStatus::kOk);
        ASSERT_EQ(reply.frame.type, wire::FrameType::kLoginReply);
        ASSERT_EQ(wire::DecodeStatus(reply.frame.payload)->status, wire::status::kOk);
    }
    wire::FrameRead Read(std::chrono::seconds wait = std::chrono::seconds(5)) {
        return wire::ReadFrame(*channel_, Clock::now() + wait, wait);
    }
    // The refusal's status and message; fails the test for anything else.
    wire::StatusPayload ReadRefusal() {
        const wire::FrameRead read = Read();
        EXPECT_EQ(read.status, wire::FrameStatus::kOk);
        EXPECT_EQ(read.frame.type, wire::FrameType::kRefusal);
        // A payload that does not decode yields status 99 with an empty message, which matches
        // none of the statuses the tests expect.
        return wire::DecodeStatus(read.frame.payload).value_or(wire::StatusPayload{99, ""});
    }

private:
    SSL_CTX* context_;
    std::unique_ptr<wire::TlsChannel> channel_;
    wire::IoStatus handshake_;
};

TEST_F(ServiceTest, OperatorLogsInAndFindsTheExtensionOnly) {
    StartDaemon();
    TransportError error;
    auto connection = Connect(kOperatorDn, kOperatorPassword, &error);
    ASSERT_NE(connection, nullptr) << error.text;
    netclient::ExtensionId id = 0;
    EXPECT_EQ(connection->LookUpExtension("PelkorClientServer", &id, &error), 0);
    // The tests that skip the look-up send their requests to this id directly.
    EXPECT_EQ(id, 0x5a52u);
    // The look-up is case-sensitive: the lower-case spelling of the name is not found.
    EXPECT_EQ(connection->LookUpExtension("pelkorclientserver", &id, &error),
              netclient::codes::kExtensionNotFound);
    EXPECT_EQ(error.text, "the reset service has no extension \"pelkorclientserver\"");
    // A name the service does not know leaves the connection usable.
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_EQ(connection->LookUpExtension("PelkorClientServer", &id, &error), 0);

    const auto lines = Audit();
    // Only the login is audited; neither the look-ups nor the failed one add a line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("event=login operator=\"cn=Operator,ou=Staff,o=Corp\" target=\"\" "
                            "mode=\"\" status=0 result=\"done\""),
              std::string::npos)
        << lines[0];
}

TEST_F(ServiceTest, RefusesLoginsTheDirectoryRefuses) {
    StartDaemon();
    struct Case {
        const char* name;
        std::string dn;
        std::string password;
        netclient::CompletionCode code;
        const char* text;
    };
    // A dotted name gets its own message but the same code as a wrong password.
    const Case cases[] = {
        {"wrong password", kOperatorDn, "not-the-password", codes::kLoginRefused,
         "The directory refused the operator's name or password."},
        {"no such operator", "cn=Nobody,ou=Staff,o=Corp", "whatever", codes::kLoginRefused,
         "The directory refused the operator's name or password."},
        {"not a DN", "Operator.Staff.Corp", "whatever", codes::kLoginRefused,
         "The operator's name is not a distinguished name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportError error;
        EXPECT_EQ(Connect(c.dn, c.password, &error), nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, c.text);
    }
    const auto lines = Audit();
    // Each refused login leaves one audit line with status=1, and neither password that was tried
    // appears in it.
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("event=login"), std::string::npos);
        EXPECT_NE(line.find("status=1"), std::string::npos);
        EXPECT_EQ(line.find("not-the-password"), std::string::npos) << line;
        EXPECT_EQ(line.find("whatever"), std::string::npos) << line;
    }
}

TEST_F(ServiceTest, StopsCheckingAPasswordAfterTooManyFailedLogins) {
    DaemonOptions options = Defaults();
    options.failedLoginsPerMinute = 3;
    StartDaemon(options);
    TransportError error;
    // The three wrong guesses use up a limit of 3, so the fourth attempt is refused without its
    // password being checked.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Connect(kOutsiderDn, "guess", &error), nullptr);
    // Even the right password is not tried now: guessing has to wait.
    EXPECT_EQ(Connect(kOutsiderDn, kOutsiderPassword, &error), nullptr);
    EXPECT_EQ(error.code, codes::kTooManyLogins);
    EXPECT_EQ(error.text, "Too many failed logins for this operator; try again in a minute.");
    // Other operators are not held up.
    EXPECT_NE(Connect(kOperatorDn, kOperatorPassword, &error), nullptr) << error.text;
}

TEST_F(ServiceTest, ClientRefusesAServiceWhoseCertificateItCannotTrust) {
    struct Case {
        const char* name;
        std::filesystem::path cert, key;
        std::string host;
    };
    const Case cases[] = {
        {"signed by another CA", TestPki().foreignCert, TestPki().foreignKey, "127.0.0.1"},
        {"issued for another name", TestPki().misnamedCert, TestPki().misnamedKey, "127.0.0.1"},
        {"issued for another name, asked by name", TestPki().misnamedCert, TestPki().misnamedKey,
         "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DaemonOptions options = Defaults();
        options.cert = c.cert;
        options.key = c.key;
        StartDaemon(options);
        TransportError error;
        EXPECT_EQ(Connect(kOperatorDn, kOperatorPassword, &error, c.host), nullptr);
        EXPECT_EQ(error.code, codes::kTlsRefused);
        EXPECT_NE(error.text.find("certificate verification failed"), std::string::npos)
            << error.text;
        // The credential never reached the service.
        EXPECT_TRUE(Audit().empty());
    }
    StartDaemon();
    TransportError error;
    // With the default server certificate, verification passes when the service is asked for by
    // the name localhost.
    EXPECT_NE(Connect(kOperatorDn, kOperatorPassword, &error, "localhost"), nullptr) << error.text;
}

TEST_F(ServiceTest, SaysWhenNothingListens) {
    TransportError error;
    netclient::transport::TransportTimeouts timeouts;
    // FreePort's port has no daemon listening, so Open fails with kServiceDown and the system's
    // connection error text.
    EXPECT_EQ(netclient::transport::ResetServiceConnection::Open(
                  "127.0.0.1", FreePort(), TestPki().caFile.string(), kOperatorDn,
                  kOperatorPassword, timeouts, &error),
              nullptr);
    EXPECT_EQ(error.code, codes::kServiceDown);
    EXPECT_NE(error.text.find("Connection refused"), std::string::npos) << error.text;
}

TEST_F(ServiceTest, RefusesMalformedFramesWithoutFallingOver) {
    StartDaemon();
    {
        SCOPED_TRACE("a request before the login");
        RawClient client(daemon_->Port());
        ASSERT_TRUE(client.HandshakeDone());
        client.SendFrame(wire::FrameType::kRequest,
                         wire::EncodeRequest(0x5a52, RequestBlock("CN=x.O=Corp", "pw", 1, "r")));
        const auto refusal = client.ReadRefusal();
        EXPECT_EQ(refusal.status, wire::status::kNotLoggedIn);
        EXPECT_EQ(refusal.message, "Log in first.");
        // After refusing, the service closes the connection.
        EXPECT_EQ(client.Read().status, wire::FrameStatus::kClosed);
    }
    {
        SCOPED_TRACE("a login that is not one");
        RawClient client(daemon_->Port());
        client.SendFrame(wire::FrameType::kLogin, {0x00, 0x05, 'c', 'n'});
        // The service cannot decode this login payload, refuses it, and closes the connection.
        EXPECT_EQ(client.ReadRefusal().message, "The login is malformed.");
        EXPECT_EQ(client.Read().status, wire::FrameStatus::kClosed);
    }
    struct HeaderCase {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // Each header is sent after a successful login. All of them are refused with kMalformed, and
    // the connection is closed.
    const HeaderCase headers[] = {
        {"unknown type", {0x42, 0x01, 0x00, 0x00}},
        {"wrong version", {0x03, 0x07, 0x01, 0x08}},
        // The length is refused before a payload byte is read: the 300
        // bytes are never sent.
        {"request longer than a block", {0x03, 0x01, 0x01, 0x2c}},
        {"a frame only the service sends", {0x83, 0x01, 0x00, 0x00}},
    };
    for (const HeaderCase& c : headers) {
        SCOPED_TRACE(c.name);
        RawClient client(daemon_->Port());
        client.LogIn();
        client.Send(c.bytes);
        const auto refusal = client.ReadRefusal();
        EXPECT_EQ(refusal.status, wire::status::kMalformed);
        EXPECT_EQ(refusal.message, "The frame is malformed.");
        EXPECT_EQ(client.Read().status, wire::FrameStatus::kClosed);
    }
    {
        SCOPED_TRACE("a request of the wrong length gets a reply and the connection goes on");
        RawClient client(daemon_->Port());
        client.LogIn();
        // A kRequest frame whose payload has the wrong length is answered as a normal reply with
        // status 1, and the connection stays open: the look-up that follows is answered.
        client.SendFrame(wire::FrameType::kRequest, std::vector<unsigned char>(100, 'x'));
        const wire::FrameRead reply = client.Read();
        ASSERT_EQ(reply.frame.type, wire::FrameType::kReply);
        const auto block = wire::DecodeReply(reply.frame.payload);
        ASSERT_TRUE(block.has_value());
        EXPECT_EQ(ReplyStatus(*block), 1u);
        EXPECT_EQ(ReplyMessage(*block), "The request is malformed.");
        client.SendFrame(wire::FrameType::kLookUp, {'P', 'e', 'l', 'k', 'o', 'r'});
        EXPECT_EQ(client.Read().frame.type, wire::FrameType::kLookUpReply);
    }
    // And the service still serves.
    TransportError error;
    EXPECT_NE(Connect(kOperatorDn, kOperatorPassword, &error), nullptr) << error.text;
}

// Seconds until the service closes a connection on which fd says nothing.
double SecondsUntilClosed(int fd) {
    const auto start = Clock::now();
    char byte;
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    while (recv(fd, &byte, 1, 0) > 0) {
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(ServiceTest, DropsSilentAndSlowClientsAtTheirTimeouts) {
    DaemonOptions options = Defaults();
    // Read timeout 1 s, idle timeout 2 s. The 0.5 to 4 second bounds below cover either of them
    // with room for scheduling delay.
    options.readTimeoutSeconds = 1;
    options.idleTimeoutSeconds = 2;
    StartDaemon(options);
    {
        SCOPED_TRACE("no handshake");
        // Only TCP is opened; no TLS handshake is ever started on it.
        const int fd = ConnectRaw(daemon_->Port());
        const double seconds = SecondsUntilClosed(fd);
        close(fd);
        EXPECT_GT(seconds, 0.5);
        EXPECT_LT(seconds, 4.0);
    }
    {
        SCOPED_TRACE("half a header");
        RawClient client(daemon_->Port());
        client.LogIn();
        // A single byte, less than a whole header, is sent after the login; the service then
        // closes the connection within the bounds below.
        client.Send({0x03});
        const auto start = Clock::now();
        EXPECT_EQ(client.Read(std::chrono::seconds(8)).status, wire::FrameStatus::kClosed);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GT(seconds, 0.5);
        EXPECT_LT(seconds, 4.0);
    }
    {
        SCOPED_TRACE("idle after the login");
        TransportError error;
        auto connection = Connect(kOperatorDn, kOperatorPassword, &error);
        ASSERT_NE(connection, nullptr) << error.text;
        // The connection is still open after 1 s but closed by 3 s, which lies past the 2 s idle
        // timeout. A request after that returns kConnectionClosed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_TRUE(connection->IsOpen());
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        EXPECT_FALSE(connection->IsOpen());
        netclient::ResetBlock reply{};
        EXPECT_EQ(connection->Request(0x5a52, RequestBlock("a", "b", 1, "c"), &reply, &error),
                  codes::kConnectionClosed);
    }
}

TEST_F(ServiceTest, ServesNoMoreConnectionsThanItsBound) {
    DaemonOptions options = Defaults();
    options.maxConnections = 2;
    // A five-second read timeout keeps the two raw connections from being dropped while the test
    // runs.
    options.readTimeoutSeconds = 5;
    StartDaemon(options);
    const int first = ConnectRaw(daemon_->Port());
    const int second = ConnectRaw(daemon_->Port());
    // The two raw sockets never shake hands and take both slots; the 200 ms pause gives the
    // service time to accept them. A third client then fails during TLS with kTlsRefused.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TransportError error;
    EXPECT_EQ(Connect(kOperatorDn, kOperatorPassword, &error), nullptr);
    EXPECT_EQ(error.code, codes::kTlsRefused);
    close(first);
    close(second);
    // After both sockets are closed, a 300 ms pause lets the service notice this before the next
    // login is tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(Connect(kOperatorDn, kOperatorPassword, &error), nullptr) << error.text;
}

}  // namespace
}  // namespace zelvane::server::testing
