/*
 * Helpers shared by the directory tests. NetworkOf builds an embedded network from LDIF text with
 * one fixed configuration, and OpenRootContext gives a context whose name context is the top.
 * ListClass runs the whole list protocol: it allocates a buffer, then repeatedly calls
 * NWDSListByClassAndName, passing the iteration handle back each time, and reads each portion's
 * count and names. It stops at the end handle or at the first failing code and leaves that code in
 * result.
 */
#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zelvane::netclient::sim::testing {

std::unique_ptr<EmbeddedNetwork> NetworkOf(std::string_view ldif) {
    NetworkConfig config;
    config.operatorName = "CN=Admin.O=Corp";
    config.defaultContext = "O=Corp";
    config.servers = {{"FS1", true}, {"FS2", false}};
    return std::make_unique<EmbeddedNetwork>(ldif, config);
}

// EXPECT is used instead of ASSERT because ASSERT cannot appear in a function that returns a
// value. A failure is recorded, and the handle is still returned.
ContextHandle OpenRootContext(EmbeddedNetwork& network) {
    ContextHandle context = kNoContext;
    EXPECT_EQ(network.NWDSCreateContextHandle(&context), kSuccess);
    EXPECT_EQ(network.NWDSSetContext(context, kContextName, kRootName), kSuccess);
    return context;
}

Listing ListClass(EmbeddedNetwork& network, ContextHandle context, const std::string& container,
                  const std::string& className, std::size_t bufferSize) {
    Listing listing;
    BufferHandle buffer = 0;
    listing.result = network.NWDSAllocBuf(bufferSize, &buffer);
    // If the allocation fails there is no buffer to free, so the listing comes back with no counts
    // or names.
    if (listing.result != kSuccess) return listing;
    std::int32_t iteration = kNoMoreIterations;
    // A bound on the portions, so that a handle that never comes back as -1
    // fails the test instead of hanging it.
    for (int portion = 0; portion < 100000; ++portion) {
        // A failing list call stops the loop before any count is pushed, which is why a
        // kBufferFull listing has empty counts.
        listing.result = network.NWDSListByClassAndName(
            context, container.c_str(), className.c_str(), nullptr, &iteration, buffer);
        if (listing.result != kSuccess) break;
        std::int32_t count = -1;
        listing.result = network.NWDSGetObjectCount(context, buffer, &count);
        if (listing.result != kSuccess) break;
        listing.counts.push_back(count);
        for (std::int32_t i = 0; i < count; ++i) {
            char name[kNameRoom];
            std::uint32_t attributes = 99;
            ObjectInfo info;
            listing.result =
                network.NWDSGetObjectName(context, buffer, name, sizeof(name), &attributes, &info);
            if (listing.result != kSuccess) break;
            listing.names.emplace_back(name);
        }
        if (listing.result != kSuccess || iteration == kNoMoreIterations) break;
    }
    network.FreeBuffer(buffer);
    return listing;
}

// Copies up to the first NUL, or the whole room if it has none, so an unterminated buffer is never
// read past its end.
std::string NameFrom(const std::vector<char>& room) {
    return std::string(room.data(), strnlen(room.data(), room.size()));
}

}  // namespace zelvane::netclient::sim::testing
