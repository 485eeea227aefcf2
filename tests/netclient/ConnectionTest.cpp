// Connections to servers and the reset service's extension on them.

#include <gtest/gtest.h>

#include "NetworkTestSupport.h"
#include "netclient/ResetProtocol.h"

namespace zelvane::netclient::sim {
namespace {

// Checks how connections to the demo servers are found and opened, and how the reset service's
// extension is looked up and called on them. A fresh demo network has the default connection to
// ZELVANE-FS1 open; FindConnection returns only connections already open, while Attach opens a new
// one to a configured server. LookUpExtension and ExtensionRequest succeed only on a connection
// whose server carries the reset service, and refused calls leave their outputs as they were.
class ConnectionTest : public ::testing::Test {
protected:
    std::unique_ptr<EmbeddedNetwork> network = EmbeddedNetwork::Demo();
};

TEST_F(ConnectionTest, OnlyOpenConnectionsAreFoundAndAttachOpensOne) {
    ConnectionHandle defaultConnection = 0;
    ASSERT_EQ(network->NWGetDefaultConnectionID(&defaultConnection), kSuccess);

    ConnectionHandle found = 0;
    ASSERT_EQ(network->FindConnection("ZELVANE-FS1", 0, &found), kSuccess);
    EXPECT_EQ(found, defaultConnection);
    found = 0;
    // Server names match without regard to case.
    ASSERT_EQ(network->FindConnection("zelvane-fs1", 0, &found), kSuccess);
    EXPECT_EQ(found, defaultConnection);

    ConnectionHandle untouched = 77;
    // FS2 is configured but not open, so find fails just as it does for a server that does not
    // exist; only Attach tells the two apart, with kServerUnknown.
    EXPECT_EQ(network->FindConnection("ZELVANE-FS2", 0, &untouched), codes::kNoConnection);
    EXPECT_EQ(network->FindConnection("NO-SUCH-SERVER", 0, &untouched), codes::kNoConnection);
    EXPECT_EQ(network->Attach("NO-SUCH-SERVER", 0, &untouched), codes::kServerUnknown);
    // None of the three refusals wrote the handle.
    EXPECT_EQ(untouched, 77u);

    ConnectionHandle attached = 0;
    ASSERT_EQ(network->Attach("Zelvane-FS2", 0, &attached), kSuccess);
    EXPECT_NE(attached, kNoContext);
    EXPECT_NE(attached, defaultConnection);
    ASSERT_EQ(network->FindConnection("ZELVANE-FS2", 0, &found), kSuccess);
    EXPECT_EQ(found, attached);

    // Another attach opens another connection; find keeps the first.
    ConnectionHandle again = 0;
    ASSERT_EQ(network->Attach("ZELVANE-FS2", 0, &again), kSuccess);
    EXPECT_NE(again, attached);
    ASSERT_EQ(network->FindConnection("ZELVANE-FS2", 0, &found), kSuccess);
    EXPECT_EQ(found, attached);
}

TEST_F(ConnectionTest, ExtensionIsFoundOnlyWhereItIsRegistered) {
    ConnectionHandle fs1 = 0;
    ConnectionHandle fs2 = 0;
    ASSERT_EQ(network->NWGetDefaultConnectionID(&fs1), kSuccess);
    ASSERT_EQ(network->Attach("ZELVANE-FS2", 0, &fs2), kSuccess);

    ExtensionId id = 0;
    unsigned char queryData[32];
    std::memset(queryData, 0xEE, sizeof(queryData));
    ASSERT_EQ(
        network->LookUpExtension(fs1, "PelkorClientServer", &id, queryData, sizeof(queryData)),
        kSuccess);
    EXPECT_EQ(id, kResetExtensionId);

    // Not registered on FS2 or unknown on FS1 gives kExtensionNotFound; an unknown or zero
    // connection gives kInvalidHandle instead.
    ExtensionId untouched = 5;
    EXPECT_EQ(network->LookUpExtension(fs2, "PelkorClientServer", &untouched, nullptr, 0),
              codes::kExtensionNotFound);
    EXPECT_EQ(network->LookUpExtension(fs1, "SomeOtherService", &untouched, nullptr, 0),
              codes::kExtensionNotFound);
    EXPECT_EQ(network->LookUpExtension(999, "PelkorClientServer", &untouched, nullptr, 0),
              codes::kInvalidHandle);
    EXPECT_EQ(network->LookUpExtension(0, "PelkorClientServer", &untouched, nullptr, 0),
              codes::kInvalidHandle);
    EXPECT_EQ(untouched, 5u);
}

TEST_F(ConnectionTest, NetworkWithoutServersHasNoDefaultConnection) {
    NetworkConfig config = EmbeddedNetwork::DemoConfig();
    config.servers.clear();
    // Built from the demo directory with an empty server list.
    EmbeddedNetwork empty(EmbeddedNetwork::DemoLdif(), config);
    ConnectionHandle connection = 77;
    // With no servers there is no default connection, and find fails without writing the handle.
    EXPECT_EQ(empty.NWGetDefaultConnectionID(&connection), codes::kNoConnection);
    EXPECT_EQ(empty.FindConnection("ZELVANE-FS1", 0, &connection), codes::kNoConnection);
    EXPECT_EQ(connection, 77u);
}

TEST_F(ConnectionTest, ExtensionRequestChecksConnectionIdAndLengths) {
    ConnectionHandle fs1 = 0;
    ConnectionHandle fs2 = 0;
    ASSERT_EQ(network->NWGetDefaultConnectionID(&fs1), kSuccess);
    ASSERT_EQ(network->Attach("ZELVANE-FS2", 0, &fs2), kSuccess);
    ResetBlock request{};
    // Only the request code is set; the text area stays zero.
    PutLittleEndian32(request, kResetRequestCode);

    struct Case {
        const char* name;
        ConnectionHandle connection;
        ExtensionId id;
        std::size_t requestLength;
        std::size_t replyRoom;
        CompletionCode result;
    };
    // A 259-byte request, one byte over kMaxRequestLength, or 259 bytes of reply room are all
    // refused with kRequestTooLarge, while extra reply room such as 4096 is accepted.
    const Case cases[] = {
        {"good", fs1, kResetExtensionId, 260, 260, kSuccess},
        {"more room than needed", fs1, kResetExtensionId, 260, 4096, kSuccess},
        {"unknown connection", 999, kResetExtensionId, 260, 260, codes::kInvalidHandle},
        {"wrong extension ID", fs1, kResetExtensionId + 1, 260, 260, codes::kExtensionNotFound},
        {"server without the service", fs2, kResetExtensionId, 260, 260, codes::kExtensionNotFound},
        {"short request", fs1, kResetExtensionId, 259, 260, codes::kRequestTooLarge},
        {"huge request", fs1, kResetExtensionId, kMaxRequestLength + 1, 260,
         codes::kRequestTooLarge},
        {"short reply room", fs1, kResetExtensionId, 260, 259, codes::kRequestTooLarge},
    };
    for (const Case& c : cases) {
        ResetBlock reply;
        reply.fill(0xEE);
        // Goes in as the reply room and, on success, comes back as the reply's length.
        std::size_t replyLength = c.replyRoom;
        EXPECT_EQ(network->ExtensionRequest(c.connection, c.id, request.data(), c.requestLength,
                                            reply.data(), &replyLength),
                  c.result)
            << c.name;
        if (c.result == kSuccess) {
            // Even with 4096 bytes of room, the length returned is the block size.
            EXPECT_EQ(replyLength, kResetBlockSize) << c.name;
            // This request text is empty: the service refuses it, in its reply.
            EXPECT_NE(GetLittleEndian32(reply), 0u) << c.name;
        } else {
            EXPECT_EQ(replyLength, c.replyRoom) << c.name;
            // A refused request writes neither the length nor the reply.
            EXPECT_EQ(reply[0], 0xEE) << c.name;
        }
    }
}

}  // namespace
}  // namespace zelvane::netclient::sim
