// What the embedded network does with handles it never gave out, outputs
// too small for their text, and missing pointers.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "NetworkTestSupport.h"
#include "netclient/ResetProtocol.h"

namespace zelvane::netclient::sim {
namespace {

using testing::OpenRootContext;

// Checks how the embedded network answers misuse: handles it never issued or already freed, text
// outputs without room for their terminator, and null pointers. Each test gets a fresh demo
// network, a context from OpenRootContext and a result buffer already filled by listing the users
// of OU=Sales.O=Corp, so calls that read the buffer have entries to return. Refusals come back as
// kInvalidHandle, kNameTooLong or kBadArgument, and the tests check that text outputs are left
// empty and that a refused entry stays in the buffer. The last two tests cover the context's flag
// and name keys and the byte layout of the locale record.
class ClientBoundaryTest : public ::testing::Test {
protected:
    // Runs after the member initializers, so the context already exists; it allocates the buffer,
    // which gets handle 1, and lists the Sales users into it from a fresh iteration.
    ClientBoundaryTest() {
        EXPECT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
        std::int32_t iteration = kNoMoreIterations;
        EXPECT_EQ(network->NWDSListByClassAndName(context, "OU=Sales.O=Corp", "User", nullptr,
                                                  &iteration, buffer),
                  kSuccess);
    }

    std::unique_ptr<EmbeddedNetwork> network = EmbeddedNetwork::Demo();
    // Declared after network, so network is already built when OpenRootContext runs; swapping the
    // two declarations would call it through an empty pointer.
    ContextHandle context = OpenRootContext(*network);
    BufferHandle buffer = 0;
};

TEST_F(ClientBoundaryTest, HandlesAreSmallNumbersFromOne) {
    // Contexts, buffers and connections are numbered separately, each starting from 1.
    EXPECT_EQ(context, 1u);
    EXPECT_EQ(buffer, 1u);
    ContextHandle second = 0;
    ASSERT_EQ(network->NWDSCreateContextHandle(&second), kSuccess);
    EXPECT_EQ(second, 2u);
    ConnectionHandle connection = 0;
    ASSERT_EQ(network->NWGetDefaultConnectionID(&connection), kSuccess);
    EXPECT_EQ(connection, 1u);
    // Freed handles are not handed out again.
    ASSERT_EQ(network->FreeContext(second), kSuccess);
    ContextHandle third = 0;
    ASSERT_EQ(network->NWDSCreateContextHandle(&third), kSuccess);
    EXPECT_EQ(third, 3u);
}

TEST_F(ClientBoundaryTest, UnknownAndFreedHandlesAreRefused) {
    // One context and one buffer are created and freed so the tables below can try handles that
    // were valid once.
    ContextHandle freedContext = 0;
    ASSERT_EQ(network->NWDSCreateContextHandle(&freedContext), kSuccess);
    ASSERT_EQ(network->FreeContext(freedContext), kSuccess);
    BufferHandle freedBuffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(64, &freedBuffer), kSuccess);
    ASSERT_EQ(network->FreeBuffer(freedBuffer), kSuccess);

    // Whether the call takes a buffer, and whether it has a text output that
    // a refusal leaves empty.
    struct Call {
        const char* name;
        bool usesBuffer;
        bool writesText;
        // Each row fits its call to one signature of context, buffer, text output and room, and
        // ignores what its call does not take.
        std::function<CompletionCode(ContextHandle, BufferHandle, char*, std::size_t)> run;
    };
    EmbeddedNetwork& n = *network;
    const Call calls[] = {
        {"NWDSGetContext flags", false, false,
         [&n](ContextHandle c, BufferHandle, char* out, std::size_t room) {
             return n.NWDSGetContext(c, kContextFlags, out, room);
         }},
        {"NWDSGetContext name", false, true,
         [&n](ContextHandle c, BufferHandle, char* out, std::size_t room) {
             return n.NWDSGetContext(c, kContextName, out, room);
         }},
        {"NWDSSetContext", false, false,
         [&n](ContextHandle c, BufferHandle, char*, std::size_t) {
             return n.NWDSSetContext(c, kContextName, kRootName);
         }},
        {"NWDSReadObjectInfo", false, true,
         [&n](ContextHandle c, BufferHandle, char* out, std::size_t room) {
             return n.NWDSReadObjectInfo(c, "O=Corp", out, room, nullptr);
         }},
        {"NWDSRemoveAllTypes", false, true,
         [&n](ContextHandle c, BufferHandle, char* out, std::size_t room) {
             return n.NWDSRemoveAllTypes(c, "O=Corp", out, room);
         }},
        {"NWDSCanonicalizeName", false, true,
         [&n](ContextHandle c, BufferHandle, char* out, std::size_t room) {
             return n.NWDSCanonicalizeName(c, "Corp", out, room);
         }},
        {"NWDSWhoAmI", false, true,
         [&n](ContextHandle c, BufferHandle, char* out, std::size_t room) {
             return n.NWDSWhoAmI(c, out, room);
         }},
        {"NWDSListByClassAndName", true, false,
         [&n](ContextHandle c, BufferHandle b, char*, std::size_t) {
             std::int32_t iteration = kNoMoreIterations;
             return n.NWDSListByClassAndName(c, "O=Corp", "User", nullptr, &iteration, b);
         }},
        {"NWDSGetObjectCount", true, false,
         [&n](ContextHandle c, BufferHandle b, char*, std::size_t) {
             std::int32_t count = 0;
             return n.NWDSGetObjectCount(c, b, &count);
         }},
        {"NWDSGetObjectName", true, true,
         [&n](ContextHandle c, BufferHandle b, char* out, std::size_t room) {
             return n.NWDSGetObjectName(c, b, out, room, nullptr, nullptr);
         }},
    };
    for (const Call& call : calls) {
        // Three kinds of bad context: kNoContext, one created and then freed, and 999, never
        // issued.
        for (ContextHandle bad : {kNoContext, freedContext, ContextHandle{999}}) {
            // Prefilled so a text-writing call can be seen to clear its output when it refuses;
            // the other calls are checked only for the code.
            char out[kNameRoom] = "untouched";
            EXPECT_EQ(call.run(bad, buffer, out, sizeof(out)), codes::kInvalidHandle)
                << call.name << " context " << bad;
            if (call.writesText) {
                EXPECT_STREQ(out, "") << call.name;
            }
        }
        // Only calls that take a buffer get the buffer cases, and these use the fixture's valid
        // context so the refusal can only come from the buffer.
        if (!call.usesBuffer) continue;
        for (BufferHandle bad : {BufferHandle{0}, freedBuffer, BufferHandle{999}}) {
            char out[kNameRoom];
            EXPECT_EQ(call.run(context, bad, out, sizeof(out)), codes::kInvalidHandle)
                << call.name << " buffer " << bad;
        }
    }
    // Freeing a second time, or freeing the null handles, is refused as well.
    EXPECT_EQ(network->FreeContext(freedContext), codes::kInvalidHandle);
    EXPECT_EQ(network->FreeContext(kNoContext), codes::kInvalidHandle);
    EXPECT_EQ(network->FreeBuffer(freedBuffer), codes::kInvalidHandle);
    EXPECT_EQ(network->FreeBuffer(0), codes::kInvalidHandle);
}

TEST_F(ClientBoundaryTest, TextOutputsNeedRoomForTheirTerminator) {
    // Each call writes a known text; one byte less room than it needs must
    // leave the output empty.
    struct Call {
        const char* name;
        std::string text;
        std::function<CompletionCode(char*, std::size_t)> run;
    };
    EmbeddedNetwork& n = *network;
    const ContextHandle c = context;
    // A new context still holds the default name context "Sales.Corp", which gives the first row
    // its known text.
    ContextHandle fresh = 0;
    ASSERT_EQ(n.NWDSCreateContextHandle(&fresh), kSuccess);
    const Call calls[] = {
        {"NWDSGetContext", "Sales.Corp",
         [&n, fresh](char* out, std::size_t room) {
             return n.NWDSGetContext(fresh, kContextName, out, room);
         }},
        {"NWDSReadObjectInfo", "OU=East.OU=Sales.O=Corp",
         [&n, c](char* out, std::size_t room) {
             // Typeless "East.Sales.Corp" reads back in typed form, and the next row turns that
             // typed form back into the typeless one.
             return n.NWDSReadObjectInfo(c, "East.Sales.Corp", out, room, nullptr);
         }},
        {"NWDSRemoveAllTypes", "East.Sales.Corp",
         [&n, c](char* out, std::size_t room) {
             return n.NWDSRemoveAllTypes(c, "OU=East.OU=Sales.O=Corp", out, room);
         }},
        {"NWDSCanonicalizeName", "CN=Admin.OU=Admins.O=Corp",
         [&n, c](char* out, std::size_t room) {
             // For this name, CN= goes on the first part, OU= on the middle one and O= on the
             // last.
             return n.NWDSCanonicalizeName(c, "Admin.Admins.Corp", out, room);
         }},
        {"NWDSWhoAmI", "Admin.Admins.Corp",
         [&n, c](char* out, std::size_t room) { return n.NWDSWhoAmI(c, out, room); }},
    };
    for (const Call& call : calls) {
        // Room equal to the text length leaves no byte for the terminator: "Sales.Corp" has 10
        // characters, so 10 bytes must fail with kNameTooLong and 11 must succeed.
        std::vector<char> room(call.text.size(), 'x');
        EXPECT_EQ(call.run(room.data(), room.size()), codes::kNameTooLong) << call.name;
        // The refusal writes a terminator at the start, so the caller sees an empty string instead
        // of the 'x' filler.
        EXPECT_EQ(room[0], '\0') << call.name;
        // Zero room is refused with the same code.
        EXPECT_EQ(call.run(room.data(), 0), codes::kNameTooLong) << call.name;

        room.assign(call.text.size() + 1, 'x');
        // With one byte more the whole text fits and comes back exactly.
        EXPECT_EQ(call.run(room.data(), room.size()), kSuccess) << call.name;
        EXPECT_EQ(std::string(room.data()), call.text) << call.name;
    }
}

TEST_F(ClientBoundaryTest, ObjectNameTooLongForItsRoomIsNotConsumed) {
    char small[6] = "xxxxx";  // "CN=Bob" needs 7
    EXPECT_EQ(network->NWDSGetObjectName(context, buffer, small, sizeof(small), nullptr, nullptr),
              codes::kNameTooLong);
    // The refused output is emptied.
    EXPECT_STREQ(small, "");
    char name[kNameRoom];
    // The same entry comes back, not the next one: the refusal left the buffer's read position
    // where it was.
    ASSERT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
              kSuccess);
    EXPECT_STREQ(name, "CN=Bob");
}

TEST_F(ClientBoundaryTest, MissingPointersAreBadArguments) {
    EmbeddedNetwork& n = *network;
    char out[kNameRoom];
    std::int32_t number = 0;
    std::uint32_t id = 0;
    ConnectionHandle connection = 0;
    // A valid connection is fetched first so the connection-taking cases fail only because of
    // their null pointer.
    ASSERT_EQ(n.NWGetDefaultConnectionID(&connection), kSuccess);
    unsigned char block[kResetBlockSize] = {};
    std::size_t length = kResetBlockSize;
    struct Case {
        const char* name;
        CompletionCode result;
    };
    // Each call runs while the array is built, in the listed order, and only its code is kept;
    // rows with a null output pass a nonzero room such as 257, since zero room is refused as
    // kNameTooLong instead.
    const Case cases[] = {
        {"ReadLocaleRecord", n.ReadLocaleRecord(nullptr)},
        {"NWGetDefaultConnectionID", n.NWGetDefaultConnectionID(nullptr)},
        {"FindConnection name", n.FindConnection(nullptr, 0, &connection)},
        {"FindConnection out", n.FindConnection("ZELVANE-FS1", 0, nullptr)},
        {"Attach name", n.Attach(nullptr, 0, &connection)},
        {"Attach out", n.Attach("ZELVANE-FS1", 0, nullptr)},
        {"LookUpExtension name", n.LookUpExtension(connection, nullptr, &id, nullptr, 0)},
        {"LookUpExtension out",
         n.LookUpExtension(connection, kResetExtensionName, nullptr, nullptr, 0)},
        {"ExtensionRequest request", n.ExtensionRequest(connection, kResetExtensionId, nullptr,
                                                        kResetBlockSize, block, &length)},
        {"ExtensionRequest reply", n.ExtensionRequest(connection, kResetExtensionId, block,
                                                      kResetBlockSize, nullptr, &length)},
        {"ExtensionRequest reply length",
         n.ExtensionRequest(connection, kResetExtensionId, block, kResetBlockSize, block, nullptr)},
        {"NWDSCreateContextHandle", n.NWDSCreateContextHandle(nullptr)},
        {"NWDSGetContext", n.NWDSGetContext(context, kContextFlags, nullptr, 4)},
        {"NWDSSetContext", n.NWDSSetContext(context, kContextFlags, nullptr)},
        {"NWDSReadObjectInfo name",
         n.NWDSReadObjectInfo(context, nullptr, out, sizeof(out), nullptr)},
        {"NWDSReadObjectInfo out", n.NWDSReadObjectInfo(context, "O=Corp", nullptr, 257, nullptr)},
        {"NWDSRemoveAllTypes name", n.NWDSRemoveAllTypes(context, nullptr, out, sizeof(out))},
        {"NWDSRemoveAllTypes out", n.NWDSRemoveAllTypes(context, "O=Corp", nullptr, 257)},
        {"NWDSCanonicalizeName name", n.NWDSCanonicalizeName(context, nullptr, out, sizeof(out))},
        {"NWDSCanonicalizeName out", n.NWDSCanonicalizeName(context, "Corp", nullptr, 257)},
        {"NWDSWhoAmI", n.NWDSWhoAmI(context, nullptr, 257)},
        {"NWDSListByClassAndName container",
         n.NWDSListByClassAndName(context, nullptr, "User", nullptr, &number, buffer)},
        {"NWDSListByClassAndName class",
         n.NWDSListByClassAndName(context, "O=Corp", nullptr, nullptr, &number, buffer)},
        {"NWDSListByClassAndName iteration",
         n.NWDSListByClassAndName(context, "O=Corp", "User", nullptr, nullptr, buffer)},
        {"NWDSGetObjectCount", n.NWDSGetObjectCount(context, buffer, nullptr)},
        {"NWDSGetObjectName", n.NWDSGetObjectName(context, buffer, nullptr, 257, nullptr, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, codes::kBadArgument) << c.name;
}

TEST_F(ClientBoundaryTest, ContextKeysKeepFlagsAndNameContext) {
    ContextHandle fresh = 0;
    ASSERT_EQ(network->NWDSCreateContextHandle(&fresh), kSuccess);
    std::uint32_t flags = 0;
    ASSERT_EQ(network->NWDSGetContext(fresh, kContextFlags, &flags, sizeof(flags)), kSuccess);
    EXPECT_EQ(flags, 0x17u);
    // Clearing kFlagCanonicalizeNames from 0x17 leaves 0x07, so that flag is the 0x10 bit.
    const std::uint32_t cleared = flags & ~kFlagCanonicalizeNames;
    ASSERT_EQ(network->NWDSSetContext(fresh, kContextFlags, &cleared), kSuccess);
    ASSERT_EQ(network->NWDSGetContext(fresh, kContextFlags, &flags, sizeof(flags)), kSuccess);
    EXPECT_EQ(flags, 0x07u);

    char name[kNameRoom];
    ASSERT_EQ(network->NWDSGetContext(fresh, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "Sales.Corp");
    ASSERT_EQ(network->NWDSSetContext(fresh, kContextName, "[Root]"), kSuccess);
    ASSERT_EQ(network->NWDSGetContext(fresh, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "[Root]");

    // Each context keeps its own settings.
    ContextHandle other = 0;
    ASSERT_EQ(network->NWDSCreateContextHandle(&other), kSuccess);
    ASSERT_EQ(network->NWDSGetContext(other, kContextFlags, &flags, sizeof(flags)), kSuccess);
    // The second context still has 0x17, so the change stayed in fresh.
    EXPECT_EQ(flags, 0x17u);

    // A 3-byte room is too small for the 4-byte flags value, and key 2 is refused for both get and
    // set.
    EXPECT_EQ(network->NWDSGetContext(fresh, kContextFlags, &flags, 3), codes::kBadArgument);
    EXPECT_EQ(network->NWDSGetContext(fresh, 2, name, sizeof(name)), codes::kBadArgument);
    EXPECT_EQ(network->NWDSSetContext(fresh, 2, name), codes::kBadArgument);
    // "O=" plus 255 characters makes a 257-character name, which is refused as too long.
    const std::string tooLong = "O=" + std::string(255, 'x');
    EXPECT_EQ(network->NWDSSetContext(fresh, kContextName, tooLong.c_str()), codes::kNameTooLong);
    // An empty part between two dots is refused as an illegal name.
    EXPECT_EQ(network->NWDSSetContext(fresh, kContextName, "a..b"), codes::kIllegalName);
    // Neither refused set changed the name context.
    ASSERT_EQ(network->NWDSGetContext(fresh, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "[Root]");
}

TEST_F(ClientBoundaryTest, LocaleRecordCarriesItsTwoValuesLittleEndian) {
    EXPECT_EQ(network->SelectLocale(0, ""), kSuccess);
    LocaleRecord record;
    // Filled with 0xEE so the two compared values can only match if the read wrote them.
    std::memset(record.bytes, 0xEE, sizeof(record.bytes));
    ASSERT_EQ(network->ReadLocaleRecord(&record), kSuccess);
    // Each value is four bytes, low byte first: 0x09 + 0x04 × 256 = 1033, and 0xE4 + 0x04 × 256 =
    // 228 + 1024 = 1252.
    const unsigned char at56[] = {0x09, 0x04, 0x00, 0x00};  // 1033
    const unsigned char at60[] = {0xE4, 0x04, 0x00, 0x00};  // 1252
    EXPECT_EQ(std::memcmp(record.bytes + kLocaleValueAt56, at56, 4), 0);
    EXPECT_EQ(std::memcmp(record.bytes + kLocaleValueAt60, at60, 4), 0);
    // The same two values are passed back, the one stored at offset 60 first.
    EXPECT_EQ(network->FinishLocaleSetUp(1252, 1033), kSuccess);
    EXPECT_EQ(network->NWCallsInit(nullptr, nullptr), kSuccess);
}

}  // namespace
}  // namespace zelvane::netclient::sim
