/*
 * Tests opening and closing the directory context against the fixture's embedded network. They
 * check the exact call sequence and arguments of a successful open, that closing frees the context
 * only once, and how default contexts kept in several forms end as complete typed names. They also
 * check that the flags are written back with only the canonicalise bit cleared, and what the first
 * listing at [Root] holds. For each step that can fail, one error box is shown, no later step
 * runs, and a context already created is freed after the box.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "browser/DirectoryContext.h"

namespace zelvane::browser::testing {
namespace {

std::vector<std::string> Operations(const std::vector<netclient::sim::CallRecord>& calls) {
    std::vector<std::string> operations;
    for (const auto& call : calls) operations.push_back(call.operation);
    return operations;
}

using DirectoryContextTest = BrowserFixture;

// Eight calls in order: init, create the handle, read the flags, write them, read the name
// context, set it to [Root], read the default container, then strip its types. Here the flags 0x17
// less the 0x10 bit give 0x07, logged as "7".
TEST_F(DirectoryContextTest, OpensAtTheOperatorsDefaultContainer) {
    ASSERT_TRUE(OpenDirectoryContext(*network, state, ui));

    EXPECT_EQ(ContextText(state.currentContext), "OU=Sales.O=Corp");
    EXPECT_EQ(ContextText(state.localContext), "Sales.Corp");
    EXPECT_EQ(state.LastStatus, 0);
    ASSERT_TRUE(state.DirContext.has_value());
    // Opening reports nothing and leaves the cursor alone.
    EXPECT_TRUE(ui.Scripted().Log().empty());

    const auto& calls = network->Calls();
    EXPECT_EQ(Operations(calls),
              (std::vector<std::string>{"NWCallsInit", "NWDSCreateContextHandle", "NWDSGetContext",
                                        "NWDSSetContext", "NWDSGetContext", "NWDSSetContext",
                                        "NWDSReadObjectInfo", "NWDSRemoveAllTypes"}));
    // The log prints the handle in decimal, so arguments are compared against this text.
    const std::string context = std::to_string(*state.DirContext);
    using Args = std::vector<std::string>;
    EXPECT_EQ(calls[0].arguments, (Args{"null", "null"}));
    EXPECT_EQ(calls[2].arguments, (Args{context, "1"}));
    // The flags as the new context had them (0x17), less the canonicalise bit.
    EXPECT_EQ(calls[3].arguments, (Args{context, "1", "7"}));
    EXPECT_EQ(calls[4].arguments, (Args{context, "3"}));
    EXPECT_EQ(calls[5].arguments, (Args{context, "3", "[Root]"}));
    EXPECT_EQ(calls[6].arguments, (Args{context, "OU=Sales.O=Corp"}));
    EXPECT_EQ(calls[7].arguments, (Args{context, "OU=Sales.O=Corp"}));

    // The context as the client now holds it.
    std::uint32_t flags = 0xFFFFFFFFu;
    // Reads the values back from the client. The flags start as all ones, so a read that writes
    // nothing cannot pass as 0x07.
    ASSERT_EQ(
        network->NWDSGetContext(*state.DirContext, netclient::kContextFlags, &flags, sizeof flags),
        0);
    EXPECT_EQ(flags, 0x07u);
    char nameContext[netclient::kNameRoom] = {};
    ASSERT_EQ(network->NWDSGetContext(*state.DirContext, netclient::kContextName, nameContext,
                                      sizeof nameContext),
              0);
    EXPECT_STREQ(nameContext, "[Root]");
}

// The log is cleared after Open, so only the closes are counted. The second close finds DirContext
// empty and calls nothing.
TEST_F(DirectoryContextTest, ClosingReleasesTheContextOnce) {
    Open();
    const std::string context = std::to_string(*state.DirContext);
    network->ClearCalls();

    CloseDirectoryContext(*network, state);
    CloseDirectoryContext(*network, state);

    ASSERT_EQ(CountCalls("FreeContext"), 1);
    EXPECT_EQ(CallsOf("FreeContext")[0].arguments, std::vector<std::string>{context});
    EXPECT_FALSE(state.DirContext.has_value());
}

// Default contexts as the client may keep them: the container always ends
// up named completely, in typed form.
struct DefaultContextCase {
    // The default context as the network configuration holds it; current and local are the typed
    // and typeless forms expected after Open. For example, "ou=sales.o=corp" becomes
    // "OU=Sales.O=Corp" and "Sales.Corp".
    const char* kept;
    const char* current;
    const char* local;
};

// Test output names each case by its kept form.
void PrintTo(const DefaultContextCase& c, std::ostream* os) {
    *os << c.kept;
}

class DefaultContextTest : public BrowserFixture,
                           public ::testing::WithParamInterface<DefaultContextCase> {
protected:
    // The kept form has to reach the network before it is built, so the fixture's constructor
    // receives it.
    DefaultContextTest() : BrowserFixture(GetParam().kept) {}
};

TEST_P(DefaultContextTest, EndsAsACompleteTypedName) {
    Open();
    EXPECT_EQ(ContextText(state.currentContext), GetParam().current);
    EXPECT_EQ(ContextText(state.localContext), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DefaultContextTest,
    ::testing::Values(DefaultContextCase{"Sales.Corp", "OU=Sales.O=Corp", "Sales.Corp"},
                      DefaultContextCase{"ou=sales.o=corp", "OU=Sales.O=Corp", "Sales.Corp"},
                      DefaultContextCase{"Acme.US", "O=Acme.C=US", "Acme.US"},
                      DefaultContextCase{"[Root]", "[Root]", "[Root]"}));

// Only the canonicalise bit is cleared; every other bit is written back as
// read, and the write is made even when there is nothing to clear.
struct FlagsCase {
    // The bit cleared is 0x10. So 0x17 gives 7, 0x10 gives 0, and 0xFFFFFFFF gives 0xFFFFFFEF,
    // that is 4294967279; 0x07 and 0x00 still produce the write.
    std::uint32_t initial;
    const char* written;  // as the call log shows it, in decimal
};

class ContextFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

// Builds its own network, because initialContextFlags must be set in the configuration before the
// network exists.
TEST_P(ContextFlagsTest, WritesBackAllButTheCanonicaliseBit) {
    auto config = FixtureConfig();
    config.initialContextFlags = GetParam().initial;
    netclient::sim::EmbeddedNetwork network(FixtureLdif(), config);
    DirectoryState state;
    ProbeUserInterface ui(network);
    ASSERT_TRUE(OpenDirectoryContext(network, state, ui));

    const auto& calls = network.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[3].operation, "NWDSSetContext");
    EXPECT_EQ(calls[3].arguments,
              (std::vector<std::string>{std::to_string(*state.DirContext), "1", GetParam().written}));
}

INSTANTIATE_TEST_SUITE_P(Flags, ContextFlagsTest,
                         ::testing::Values(FlagsCase{0x17, "7"}, FlagsCase{0x07, "7"},
                                           FlagsCase{0x10, "0"}, FlagsCase{0x00, "0"},
                                           FlagsCase{0xFFFFFFFF, "4294967279"}));

class RootDefaultContextTest : public BrowserFixture {
protected:
    RootDefaultContextTest() : BrowserFixture("[Root]") {}
};

// Only the four top-level objects are listed: O=Acme sits under C=US and is absent, and no row
// leads upward.
TEST_F(RootDefaultContextTest, FirstListingAtTheTopHasNoWayUp) {
    Open();
    FillObjectList(browser);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"DE", okCountry},
                                             {"US", okCountry},
                                             {"beta", okOrganization},
                                             {"Corp", okOrganization}}));
}

struct OpenFailureCase {
    const char* name;
    const char* operation;
    // Which occurrence of the operation fails. NWDSGetContext runs twice, first for the flags and
    // then for the name context.
    int nthCall;
    int code;
    const char* text;
    bool contextReleased;
    const char* currentAfter;  // what step 5 read, when it ran
};

// Cases in step order. The handle exists only from the third case on, and only the last two
// messages carry the status in brackets.
const OpenFailureCase kOpenFailures[] = {
    {"CallsInit", "NWCallsInit", 1, -300, "NWCallsInit failed.", false, ""},
    {"CreateContext", "NWDSCreateContextHandle", 1, -1, "NWDSCreateContextHandle failed.", false,
     ""},
    {"GetFlags", "NWDSGetContext", 1, -1, "NWDSGetContext failed.", true, ""},
    {"SetFlags", "NWDSSetContext", 1, -331, "NWDSSetContext failed.", true, ""},
    {"GetNameContext", "NWDSGetContext", 2, -1, "NWDSGetContext failed.", true, ""},
    {"SetNameContext", "NWDSSetContext", 2, -1, "NWDSSetContext failed [-1].", true, "Sales.Corp"},
    {"ReadObjectInfo", "NWDSReadObjectInfo", 1, -601, "NWDSReadObjectInfo failed [-601].", true,
     "Sales.Corp"},
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenFailureTest : public BrowserFixture,
                        public ::testing::WithParamInterface<OpenFailureCase> {
protected:
    // The default context kept typeless, so a completed step 8 would show.
    OpenFailureTest() : BrowserFixture("Sales.Corp") {}
};

TEST_P(OpenFailureTest, ReportsOnceAndReleasesWhatWasCreated) {
    const OpenFailureCase& c = GetParam();
    // The nth call of the operation returns this code instead of running.
    network->FailOn(c.operation, c.nthCall, c.code);

    EXPECT_FALSE(OpenDirectoryContext(*network, state, ui));

    EXPECT_EQ(state.LastStatus, c.code);
    EXPECT_FALSE(state.DirContext.has_value());
    EXPECT_EQ(ContextText(state.currentContext), c.currentAfter);

    const auto& log = ui.Scripted().Log();
    ASSERT_EQ(log.size(), 1u);  // the box alone: no cursor change
    EXPECT_EQ(log[0].type, zelvane::testing::UiEvent::Box);
    EXPECT_EQ(log[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(log[0].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(log[0].text, c.text);

    // No step after the failed one; the context, if any, freed after the box.
    const auto& calls = network->Calls();
    // CallsAtBoxes gives the log length when each box appeared, so calls[atBox - 1] is the last
    // call before the box and must be the failed one.
    const std::size_t atBox = ui.CallsAtBoxes().at(0);
    ASSERT_GE(atBox, 1u);
    EXPECT_EQ(calls[atBox - 1].operation, c.operation);
    EXPECT_EQ(calls[atBox - 1].result, c.code);
    // When a handle exists, exactly one call follows the box: FreeContext, given the handle that
    // the first NWDSGetContext used.
    if (c.contextReleased) {
        ASSERT_EQ(calls.size(), atBox + 1);
        EXPECT_EQ(calls[atBox].operation, "FreeContext");
        const auto created = CallsOf("NWDSGetContext");
        ASSERT_FALSE(created.empty());
        EXPECT_EQ(calls[atBox].arguments, std::vector<std::string>{created[0].arguments.at(0)});
    } else {
        EXPECT_EQ(calls.size(), atBox);
    }

    // Shutting down afterwards releases nothing more.
    CloseDirectoryContext(*network, state);
    // After a failed open DirContext is already empty, so shutting down adds no FreeContext.
    EXPECT_EQ(CountCalls("FreeContext"), c.contextReleased ? 1 : 0);
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Steps, OpenFailureTest, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvane::browser::testing
