// The pool the directory backend's connection operations stand on.

#include <chrono>
#include <cstring>
#include <thread>

#include "ServiceEnvironment.h"
#include "netclient/transport/ResetServicePool.h"

namespace zelvane::server::testing {
namespace {

using netclient::transport::ResetServicePool;

TEST_F(ServiceTest, PoolFindsOnlyOpenConnectionsAndCarriesWholeBlocks) {
    DaemonOptions options = Defaults();
    // The one-second idle timeout is what the 1.8-second sleep further down outlasts, so the
    // daemon has already dropped the pooled connection when the test looks for it again.
    options.idleTimeoutSeconds = 1;
    StartDaemon(options);
    ResetServicePool pool(TestPki().caFile.string(), kOperatorDn, kOperatorPassword);

    netclient::ConnectionHandle handle = 0;
    // Before any Attach the pool holds nothing, so Find reports kNoConnection and not a handle.
    EXPECT_EQ(pool.Find("ZELVANE-FS1", &handle), netclient::codes::kNoConnection);
    ASSERT_EQ(pool.Attach("zelvane-fs1", "127.0.0.1", daemon_->Port(), &handle), 0)
        << pool.LastError().text;
    netclient::ConnectionHandle found = 0;
    // The connection was attached as "zelvane-fs1" and is found as "ZELVANE-fs1", so names match
    // without regard to case; a different name (FS2) still finds nothing.
    EXPECT_EQ(pool.Find("ZELVANE-fs1", &found), 0);
    EXPECT_EQ(found, handle);
    EXPECT_EQ(pool.Find("ZELVANE-FS2", &found), netclient::codes::kNoConnection);

    netclient::ExtensionId id = 0;
    ASSERT_EQ(pool.LookUpExtension(handle, "PelkorClientServer", &id), 0);
    // handle + 7 is simply a value other than the one Attach returned, and the pool refuses it
    // with kInvalidHandle.
    EXPECT_EQ(pool.LookUpExtension(handle + 7, "PelkorClientServer", &id),
              netclient::codes::kInvalidHandle);

    const auto request = RequestBlock("CN=Nobody.OU=Sales.O=Corp", "password", 3, kOperatorDotted);
    unsigned char reply[300] = {};
    std::size_t replyLength = 259;
    // Only whole blocks pass. A 260-byte request with room for only 259 bytes back fails, and so
    // does a 259-byte request with room to spare.
    EXPECT_EQ(pool.Request(handle, id, request.data(), 260, reply, &replyLength),
              netclient::codes::kRequestTooLarge);
    replyLength = sizeof reply;
    EXPECT_EQ(pool.Request(handle, id, request.data(), 259, reply, &replyLength),
              netclient::codes::kRequestTooLarge);
    // With exactly 260 bytes out and a 300-byte buffer the request goes through, and replyLength
    // is cut down from 300 to the 260 bytes actually returned.
    ASSERT_EQ(pool.Request(handle, id, request.data(), 260, reply, &replyLength), 0)
        << pool.LastError().text;
    EXPECT_EQ(replyLength, 260u);
    netclient::ResetBlock block{};
    std::memcpy(block.data(), reply, block.size());
    EXPECT_EQ(ReplyStatus(block), 4u);
    EXPECT_EQ(ReplyMessage(block), "The user \"CN=Nobody.OU=Sales.O=Corp\" does not exist.");

    // The service drops the idle connection: find fails, attach mends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(pool.Find("ZELVANE-FS1", &found), netclient::codes::kNoConnection);
    ASSERT_EQ(pool.Attach("ZELVANE-FS1", "127.0.0.1", daemon_->Port(), &found), 0);
    // Mending the connection yields a new handle, and the extension is looked up again on that
    // handle.
    EXPECT_NE(found, handle);
    EXPECT_EQ(pool.LookUpExtension(found, "PelkorClientServer", &id), 0);

    // A refused login says why, without the password.
    ResetServicePool wrong(TestPki().caFile.string(), kOperatorDn, "not-it");
    EXPECT_EQ(wrong.Attach("ZELVANE-FS1", "127.0.0.1", daemon_->Port(), &found),
              netclient::transport::codes::kLoginRefused);
    EXPECT_EQ(wrong.LastError().text, "The directory refused the operator's name or password.");
}

}  // namespace
}  // namespace zelvane::server::testing
