// The call log and the fault plan, which the program's own tests rely on.

#include <gtest/gtest.h>

#include <cstring>

#include "NetworkTestSupport.h"
#include "netclient/ResetProtocol.h"

namespace zelvane::netclient::sim {
namespace {

using testing::ListClass;
using Args = std::vector<std::string>;

// Checks the embedded network's call log and fault plan, with a fresh demo network for each test
// so the log starts empty and handles start at 1. A call on the network appends a CallRecord
// holding the operation name, its input arguments as text and its completion code; output buffers
// are not logged. FailOn plans a failure of the Nth later call of one named operation, which then
// returns the planned code and leaves the outputs checked here as they were. ClearCalls empties
// the log, and SetCallRecording stops logging without stopping fault counting.
class CallLogTest : public ::testing::Test {
protected:
    std::unique_ptr<EmbeddedNetwork> network = EmbeddedNetwork::Demo();
};

// Compares one log entry with the expected operation, arguments and code; the operation name is
// streamed into the argument and result failures so a mismatch shows which entry was wrong.
void ExpectCall(const CallRecord& record, const std::string& operation, const Args& arguments,
                CompletionCode result) {
    EXPECT_EQ(record.operation, operation);
    EXPECT_EQ(record.arguments, arguments) << operation;
    EXPECT_EQ(record.result, result) << operation;
}

TEST_F(CallLogTest, RecordsTheStartUpSequenceInOrderWithItsArguments) {
    EmbeddedNetwork& n = *network;
    LocaleRecord record;
    // Arguments are logged as text: 0 becomes "0" and the empty string stays "", as calls[0]
    // expects.
    n.SelectLocale(0, "");
    n.ReadLocaleRecord(&record);
    n.FinishLocaleSetUp(1252, 1033);
    n.NWCallsInit(nullptr, nullptr);
    ContextHandle context = 0;
    n.NWDSCreateContextHandle(&context);
    std::uint32_t flags = 0;
    n.NWDSGetContext(context, kContextFlags, &flags, sizeof(flags));
    // Clearing the canonicalize flag turns the default 0x17 into 0x07, so calls[6] logs the value
    // set as "7"; the two get calls log only the context and key, not the output room.
    flags &= ~kFlagCanonicalizeNames;
    n.NWDSSetContext(context, kContextFlags, &flags);
    char current[kNameRoom];
    char local[kNameRoom];
    // current receives the name context "Sales.Corp" before the next call switches the context to
    // the root name.
    n.NWDSGetContext(context, kContextName, current, sizeof(current));
    n.NWDSSetContext(context, kContextName, kRootName);
    // The typeless "Sales.Corp" reads back as "OU=Sales.O=Corp" in local, and that typed form is
    // what the next call logs as its input.
    n.NWDSReadObjectInfo(context, current, local, sizeof(local), nullptr);
    // This writes the typeless form of local, "Sales.Corp", back into current, which is what the
    // closing check sees.
    n.NWDSRemoveAllTypes(context, local, current, sizeof(current));
    n.FreeContext(context);

    const auto& calls = n.Calls();
    // One record per call in call order; null pointers are logged as "null", and context handle 1
    // as "1".
    ASSERT_EQ(calls.size(), 12u);
    ExpectCall(calls[0], "SelectLocale", {"0", ""}, kSuccess);
    ExpectCall(calls[1], "ReadLocaleRecord", {}, kSuccess);
    ExpectCall(calls[2], "FinishLocaleSetUp", {"1252", "1033"}, kSuccess);
    ExpectCall(calls[3], "NWCallsInit", {"null", "null"}, kSuccess);
    ExpectCall(calls[4], "NWDSCreateContextHandle", {}, kSuccess);
    ExpectCall(calls[5], "NWDSGetContext", {"1", "1"}, kSuccess);
    ExpectCall(calls[6], "NWDSSetContext", {"1", "1", "7"}, kSuccess);
    ExpectCall(calls[7], "NWDSGetContext", {"1", "3"}, kSuccess);
    ExpectCall(calls[8], "NWDSSetContext", {"1", "3", "[Root]"}, kSuccess);
    ExpectCall(calls[9], "NWDSReadObjectInfo", {"1", "Sales.Corp"}, kSuccess);
    ExpectCall(calls[10], "NWDSRemoveAllTypes", {"1", "OU=Sales.O=Corp"}, kSuccess);
    ExpectCall(calls[11], "FreeContext", {"1"}, kSuccess);
    EXPECT_STREQ(current, "Sales.Corp");
}

TEST_F(CallLogTest, RecordsListingArgumentsWithTheIterationHandlePassedIn) {
    network->AddUsers("OU=Empty.O=Corp", 300);
    const ContextHandle context = testing::OpenRootContext(*network);
    // Drops the calls made while opening the context, so front() and the fixed indices below count
    // from the listing's own first call, an NWDSAllocBuf of 4096 bytes.
    network->ClearCalls();
    ListClass(*network, context, "OU=Empty.O=Corp", "User");
    const auto& calls = network->Calls();
    std::vector<const CallRecord*> lists;
    for (const CallRecord& call : calls) {
        if (call.operation == "NWDSListByClassAndName") lists.push_back(&call);
    }
    // The 300 added users take exactly two NWDSListByClassAndName calls.
    ASSERT_EQ(lists.size(), 2u);
    ExpectCall(calls.front(), "NWDSAllocBuf", {"4096"}, kSuccess);
    // The first call starts with iteration "-1" on buffer "1", with a null fourth argument.
    ExpectCall(*lists[0], "NWDSListByClassAndName",
               {"1", "OU=Empty.O=Corp", "User", "null", "-1", "1"}, kSuccess);
    ASSERT_EQ(lists[1]->arguments.size(), 6u);
    // The second call passes back the iteration value the first one returned, so its fifth
    // argument is no longer the start value.
    EXPECT_NE(lists[1]->arguments[4], "-1");
    // calls[1] is the first listing call; the helper then asks for the object count of context 1
    // and buffer 1 before reading names.
    EXPECT_EQ(calls[2].operation, "NWDSGetObjectCount");
    EXPECT_EQ(calls[2].arguments, (Args{"1", "1"}));
    EXPECT_EQ(calls[3].operation, "NWDSGetObjectName");
    ExpectCall(calls.back(), "FreeBuffer", {"1"}, kSuccess);
}

TEST_F(CallLogTest, RecordsConnectionCallsWithoutTheRequestText) {
    EmbeddedNetwork& n = *network;
    ConnectionHandle connection = 0;
    // FS2 has no open connection yet, so the find is logged with kNoConnection; Attach then opens
    // one.
    n.FindConnection("ZELVANE-FS2", 0, &connection);
    n.Attach("ZELVANE-FS2", 0, &connection);
    ExtensionId id = 0;
    // Connection 1 is the default connection, the one whose server carries the reset service; the
    // FS2 connection just attached gets a different handle.
    n.LookUpExtension(1, kResetExtensionName, &id, nullptr, 0);
    ResetBlock request{};
    // The request code fills the block's first four bytes, low byte first; the comma-separated
    // text, terminator included, goes at kResetTextOffset.
    PutLittleEndian32(request, kResetRequestCode);
    const char text[] = "CN=Bob.OU=Sales.O=Corp,Tiger-42,3,CN=Admin.OU=Admins.O=Corp";
    std::memcpy(request.data() + kResetTextOffset, text, sizeof(text));
    ResetBlock reply{};
    std::size_t replyLength = kResetBlockSize;
    n.ExtensionRequest(1, id, request.data(), kResetBlockSize, reply.data(), &replyLength);

    const auto& calls = n.Calls();
    ASSERT_EQ(calls.size(), 4u);
    ExpectCall(calls[0], "FindConnection", {"ZELVANE-FS2", "0"}, codes::kNoConnection);
    ExpectCall(calls[1], "Attach", {"ZELVANE-FS2", "0"}, kSuccess);
    ExpectCall(calls[2], "LookUpExtension", {"1", "PelkorClientServer"}, kSuccess);
    // Only connection, extension ID, request length and reply room are logged, both lengths 260
    // here; the block contents are not.
    ExpectCall(calls[3], "ExtensionRequest", {"1", std::to_string(kResetExtensionId), "260", "260"},
               kSuccess);
    // The reset reached the directory: the user's password is now the one in the request text.
    EXPECT_EQ(network->PasswordOf("CN=Bob.OU=Sales.O=Corp"),
              std::optional<std::string>("Tiger-42"));
    for (const CallRecord& call : calls) {
        for (const std::string& argument : call.arguments) {
            EXPECT_EQ(argument.find("Tiger-42"), std::string::npos) << call.operation;
        }
    }
}

TEST_F(CallLogTest, PlannedFaultFailsTheNthCallOnlyAndLeavesOutputsAlone) {
    const ContextHandle context = testing::OpenRootContext(*network);
    BufferHandle buffer = 0;
    ASSERT_EQ(network->NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    std::int32_t iteration = kNoMoreIterations;
    ASSERT_EQ(network->NWDSListByClassAndName(context, "OU=Sales.O=Corp", "User", nullptr,
                                              &iteration, buffer),
              kSuccess);
    char name[kNameRoom];
    // Calls before the plan do not count.
    ASSERT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
              kSuccess);
    EXPECT_STREQ(name, "CN=Bob");
    // Fault counting begins at FailOn, and this clear leaves the log holding only the three calls
    // made under the plan.
    network->ClearCalls();

    // The second NWDSGetObjectName from here fails with -601; the first and third run normally.
    network->FailOn("NWDSGetObjectName", 2, -601);
    ASSERT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
              kSuccess);
    EXPECT_STREQ(name, "CN=alice");
    // Every output is prefilled so the failed call can be seen to write none of them.
    std::memset(name, 'x', sizeof(name));
    std::uint32_t attributes = 77;
    ObjectInfo info;
    info.subordinateCount = 77;
    EXPECT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), &attributes, &info),
              -601);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(attributes, 77u);
    EXPECT_EQ(info.subordinateCount, 77u);
    // The failed call took nothing from the buffer, and the fault fired once.
    ASSERT_EQ(network->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr),
              kSuccess);
    EXPECT_STREQ(name, "CN=CAROL");

    const auto& calls = network->Calls();
    ASSERT_EQ(calls.size(), 3u);
    // The failed call is still logged, with the planned code as its result and only its context
    // and buffer as arguments.
    ExpectCall(calls[1], "NWDSGetObjectName", {"1", "1"}, -601);
}

TEST_F(CallLogTest, PlannedFaultsLeaveHandlesAndIterationsUntouched) {
    EmbeddedNetwork& n = *network;
    n.FailOn("NWDSCreateContextHandle", 1, -1);
    ContextHandle context = 55;
    // The failure keeps the caller's 55 and uses up no handle number, so the next create still
    // returns 1.
    EXPECT_EQ(n.NWDSCreateContextHandle(&context), -1);
    EXPECT_EQ(context, 55u);
    ASSERT_EQ(n.NWDSCreateContextHandle(&context), kSuccess);
    EXPECT_EQ(context, 1u);

    n.FailOn("NWDSSetContext", 1, -2);
    EXPECT_EQ(n.NWDSSetContext(context, kContextName, kRootName), -2);
    char name[kNameRoom];
    // The failed set left the name context at its default.
    ASSERT_EQ(n.NWDSGetContext(context, kContextName, name, sizeof(name)), kSuccess);
    EXPECT_STREQ(name, "Sales.Corp");

    // Only FreeBuffer calls count toward this plan, so the allocation is unaffected; the failed
    // free leaves the buffer allocated and the second free succeeds.
    n.FailOn("FreeBuffer", 1, -3);
    BufferHandle buffer = 0;
    ASSERT_EQ(n.NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    EXPECT_EQ(n.FreeBuffer(buffer), -3);
    EXPECT_EQ(n.FreeBuffer(buffer), kSuccess);

    n.FailOn("NWDSListByClassAndName", 1, codes::kNoSuchEntry);
    ASSERT_EQ(n.NWDSAllocBuf(kResultBufferSize, &buffer), kSuccess);
    std::int32_t iteration = kNoMoreIterations;
    EXPECT_EQ(n.NWDSListByClassAndName(context, "O=Corp", "User", nullptr, &iteration, buffer),
              codes::kNoSuchEntry);
    // The failed listing did not touch the iteration.
    EXPECT_EQ(iteration, kNoMoreIterations);
}

TEST_F(CallLogTest, SeveralFaultsCountFromTheirOwnPlanning) {
    EmbeddedNetwork& n = *network;
    char name[kNameRoom];
    ContextHandle context = 0;
    ASSERT_EQ(n.NWDSCreateContextHandle(&context), kSuccess);
    // Both NWDSWhoAmI plans count from the same point, so calls 1 and 3 fail and 2 and 4 succeed;
    // NWDSCanonicalizeName keeps its own count.
    n.FailOn("NWDSWhoAmI", 1, -10);
    n.FailOn("NWDSWhoAmI", 3, -30);
    n.FailOn("NWDSCanonicalizeName", 1, -20);
    EXPECT_EQ(n.NWDSWhoAmI(context, name, sizeof(name)), -10);
    EXPECT_EQ(n.NWDSWhoAmI(context, name, sizeof(name)), kSuccess);
    EXPECT_EQ(n.NWDSWhoAmI(context, name, sizeof(name)), -30);
    EXPECT_EQ(n.NWDSWhoAmI(context, name, sizeof(name)), kSuccess);
    EXPECT_EQ(n.NWDSCanonicalizeName(context, name, name, sizeof(name)), -20);
    EXPECT_EQ(n.NWDSCanonicalizeName(context, "Admin.Admins.Corp", name, sizeof(name)), kSuccess);
}

TEST_F(CallLogTest, RecordingCanBeStoppedWhileFaultsStillCount) {
    EmbeddedNetwork& n = *network;
    // With recording off, calls still count toward the plan: the second init fails though nothing
    // is logged.
    n.SetCallRecording(false);
    n.FailOn("NWCallsInit", 2, -5);
    EXPECT_EQ(n.NWCallsInit(nullptr, nullptr), kSuccess);
    EXPECT_EQ(n.NWCallsInit(nullptr, nullptr), -5);
    EXPECT_TRUE(n.Calls().empty());
    n.SetCallRecording(true);
    EXPECT_EQ(n.NWCallsInit(nullptr, nullptr), kSuccess);
    ASSERT_EQ(n.Calls().size(), 1u);
    n.ClearCalls();
    EXPECT_TRUE(n.Calls().empty());
}

TEST_F(CallLogTest, FaultPlanRefusesUnknownOperationsAndCallNumbersBelowOne) {
    // Operation names must match a whole known operation, so a leading part of
    // NWDSListByClassAndName is refused, as is call number 0.
    EXPECT_THROW(network->FailOn("NWDSListByClass", 1, -1), std::invalid_argument);
    EXPECT_THROW(network->FailOn("FindConnection", 0, -1), std::invalid_argument);
    EXPECT_NO_THROW(network->FailOn("FindConnection", 1, -1));
}

}  // namespace
}  // namespace zelvane::netclient::sim
