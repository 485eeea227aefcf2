// Resetting a user through the reset service on the embedded network: the
// calls made and their order, every failure's box, the mode and password
// the service receives, and the confirmation before it all.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "netclient/sim/EmbeddedNetwork.h"
#include "platform/DataProtection.h"
#include "reset/PasswordForm.h"
#include "reset/ResetUser.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestSupport.h"

namespace zelvane::reset {
namespace {

using netclient::sim::CallRecord;
using netclient::sim::EmbeddedNetwork;
using netclient::sim::NetworkConfig;
using platform::BoxButtons;
using platform::BoxKind;
using platform::crDefault;
using platform::crHourGlass;
using testing::FixedClock;
using testing::ScriptedUserInterface;
using testing::TempFolder;
using testing::UiEvent;

// Drives the whole reset through an embedded network built from this directory, in which Bob is
// locked out and holds the password old-bob. The fixture builds the network, the directory and
// reset state, a password form and a scripted user interface, and hands them to one Resetter.
// Tests call ResetUser directly or go through ConfirmReset. They then check the ordered list of
// network calls the simulator records, the cursor and box events the interface logs, and Bob's
// password and lockout afterwards. Failures are planned with FailOn, and tests that need a clean
// directory build a fresh network per case.
constexpr char kLdif[] = R"(version: 1

dn: o=Corp
objectClass: organization

dn: ou=Sales,o=Corp
objectClass: organizationalUnit

dn: cn=Admin,o=Corp
objectClass: inetOrgPerson
sn: Admin

dn: cn=Bob,ou=Sales,o=Corp
objectClass: inetOrgPerson
sn: Bob
userPassword: old-bob
lockedByIntruder: TRUE
)";

// The typed, dot-separated form of the directory entry cn=Bob,ou=Sales,o=Corp. The simulator's
// PasswordOf and IsLockedOut take this form.
constexpr char kBob[] = "CN=Bob.OU=Sales.O=Corp";
constexpr char kSuccessText[] = "The user has been reset successfully.";

// In these tests ZELVANE-FS1 is found by FindConnection and offers the reset service. ZELVANE-FS2
// needs Attach and lacks the service.
NetworkConfig SmallConfig() {
    NetworkConfig config;
    config.operatorName = "CN=Admin.O=Corp";
    config.defaultContext = "Sales.Corp";
    config.servers = {{"ZELVANE-FS1", true}, {"ZELVANE-FS2", false}};
    return config;
}

std::vector<std::string> Operations(const std::vector<CallRecord>& calls) {
    std::vector<std::string> names;
    for (const CallRecord& call : calls) names.push_back(call.operation);
    return names;
}

bool Called(const EmbeddedNetwork& network, const char* operation) {
    const auto names = Operations(network.Calls());
    return std::find(names.begin(), names.end(), operation) != names.end();
}

// Returns the first matching call. The pointer points into the network's own log, so it is only
// good until the next ClearCalls.
const CallRecord* FindCall(const EmbeddedNetwork& network, const char* operation) {
    for (const CallRecord& call : network.Calls())
        if (call.operation == operation) return &call;
    return nullptr;
}

// What the operator sees at the end of a request that stops with one box:
// hourglass, default cursor, then the box shown under the default cursor.
void ExpectEndsWithBox(const ScriptedUserInterface& ui, BoxKind kind, const std::string& text) {
    const std::vector<UiEvent>& log = ui.Log();
    // Exactly three events, so an extra box or a cursor left as the hourglass fails the check.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].type, UiEvent::Cursor);
    EXPECT_EQ(log[0].cursor, crHourGlass);
    EXPECT_EQ(log[1].type, UiEvent::Cursor);
    EXPECT_EQ(log[1].cursor, crDefault);
    EXPECT_EQ(log[2].type, UiEvent::Box);
    EXPECT_EQ(log[2].kind, kind);
    EXPECT_EQ(log[2].buttons, BoxButtons::Ok);
    EXPECT_EQ(log[2].text, text);
    EXPECT_EQ(log[2].cursor, crDefault);
}

class ResetUserTest : public ::testing::Test {
protected:
    // The defaults serve most tests, and DemoResetTest passes the demo directory and configuration
    // through here instead.
    explicit ResetUserTest(std::string_view ldif = kLdif, NetworkConfig config = SmallConfig())
        : network(ldif, std::move(config)) {}

    void SetUp() override {
        // The directory context as the program holds it: name context [Root],
        // the Sales container current.
        ASSERT_EQ(network.NWCallsInit(nullptr, nullptr), 0);
        // SetUp needs a real handle from the network so that NWDSWhoAmI later receives a context
        // it knows.
        netclient::ContextHandle context = 0;
        ASSERT_EQ(network.NWDSCreateContextHandle(&context), 0);
        ASSERT_EQ(network.NWDSSetContext(context, netclient::kContextName, netclient::kRootName),
                  0);
        state.DirContext = context;
        SetCurrentContext("OU=Sales.O=Corp");
        // SetUp's own calls are dropped, so each test's call list starts with the reset's first
        // call.
        network.ClearCalls();
    }

    void SetCurrentContext(const std::string& name) {
        // Zeroing first keeps the name terminated and leaves no tail of a longer earlier name.
        state.currentContext.fill('\0');
        std::memcpy(state.currentContext.data(), name.data(), name.size());
    }

    void Reset(const std::string& password, const std::string& target = kBob) {
        // Setting FNewPassword directly skips the form's choice between a typed and a drawn
        // password.
        form.FNewPassword = password;
        ResetUser(resetter, target);
    }

    // Members are built in declaration order. The network comes first, protection needs config's
    // path, the form needs settings, protection, clock and ui, and the resetter, built last, holds
    // references to the others.
    EmbeddedNetwork network;
    browser::DirectoryState state;
    ResetState resetState;
    TempFolder settings;
    TempFolder config;
    platform::DataProtection protection{config.Path()};
    FixedClock clock{36'000'000};
    ScriptedUserInterface ui;
    TPasswordForm form{nullptr, settings.Path(), protection, clock, ui};
    Resetter resetter{network, state, resetState, form, ui};
};

// --- The request ---

TEST_F(ResetUserTest, DefaultConnectionResetsTheUser) {
    Reset("n3w");

    // With no server named, the default connection is used, and each step runs once in this order.
    EXPECT_EQ(Operations(network.Calls()),
              (std::vector<std::string>{"NWGetDefaultConnectionID", "LookUpExtension", "NWDSWhoAmI",
                                        "NWDSCanonicalizeName", "ExtensionRequest"}));
    const CallRecord* lookUp = FindCall(network, "LookUpExtension");
    ASSERT_NE(lookUp, nullptr);
    ASSERT_GE(lookUp->arguments.size(), 2u);
    // The second recorded argument is the service name that LookUpExtension searches for.
    EXPECT_EQ(lookUp->arguments[1], "PelkorClientServer");
    const CallRecord* whoAmI = FindCall(network, "NWDSWhoAmI");
    ASSERT_NE(whoAmI, nullptr);
    // NWDSWhoAmI receives the same context handle that SetUp stored in the directory state.
    EXPECT_EQ(whoAmI->arguments[0], std::to_string(*state.DirContext));

    ExpectEndsWithBox(ui, BoxKind::Information, kSuccessText);
    EXPECT_EQ(state.LastStatus, 0);
    EXPECT_EQ(network.PasswordOf(kBob), "n3w");
    // The fixture's resetter is built without the two marks, so it sends password-only mode and
    // Bob stays locked out.
    EXPECT_EQ(network.IsLockedOut(kBob), true);  // password only
}

// Whatever the length of its text, the block goes out whole, with 260
// bytes of room for the reply.
TEST_F(ResetUserTest, BlockIs260BytesForEveryTextLength) {
    for (const std::string& password :
         std::vector<std::string>{"x", "0123456789", std::string(200, 'p')}) {
        SCOPED_TRACE(password.size());
        // Clearing the call log and the box log for each password keeps FindCall and the box
        // checks on this round alone.
        network.ClearCalls();
        ui.ClearLog();
        Reset(password);
        const CallRecord* request = FindCall(network, "ExtensionRequest");
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->arguments.size(), 4u);
        // The third and fourth recorded arguments are the request and reply sizes. Both stay 260
        // for passwords of 1, 10 and 200 characters.
        EXPECT_EQ(request->arguments[2], "260");
        EXPECT_EQ(request->arguments[3], "260");
        EXPECT_EQ(network.PasswordOf(kBob), password);
    }
}

TEST_F(ResetUserTest, PasswordWithCommasReachesTheServiceUnchanged) {
    Reset("a,b,,c");
    ExpectEndsWithBox(ui, BoxKind::Information, kSuccessText);
    EXPECT_EQ(network.PasswordOf(kBob), "a,b,,c");
}

// The two Options marks decide what the service does: 1 sets the password,
// 2 clears the lockout, 3 both; "ONLY" wins when both are checked.
TEST_F(ResetUserTest, OptionsMarksChooseTheMode) {
    struct Case {
        bool lockReset;
        bool lockOnly;
        bool passwordSet;
        bool lockoutCleared;
    };
    const Case cases[] = {
        {false, false, true, false},
        {true, false, true, true},
        {false, true, false, true},
        {true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("IntruderLockReset=") + (c.lockReset ? "on" : "off") +
                     " IntruderLockONLY=" + (c.lockOnly ? "on" : "off"));
        // A fresh network per case stops one case's password change or unlock from hiding the next
        // case's result.
        EmbeddedNetwork fresh(kLdif, SmallConfig());
        netclient::ContextHandle context = 0;
        ASSERT_EQ(fresh.NWCallsInit(nullptr, nullptr), 0);
        ASSERT_EQ(fresh.NWDSCreateContextHandle(&context), 0);
        state.DirContext = context;
        ScriptedUserInterface freshUi;
        // The last two arguments are the IntruderLockReset and IntruderLockONLY marks.
        Resetter run{fresh, state, resetState, form, freshUi, c.lockReset, c.lockOnly};
        form.FNewPassword = "fresh-pw";
        ResetUser(run, kBob);

        ExpectEndsWithBox(freshUi, BoxKind::Information, kSuccessText);
        EXPECT_EQ(fresh.PasswordOf(kBob), c.passwordSet ? "fresh-pw" : "old-bob");
        // Bob starts locked out, so he stays locked only when the mode leaves the lockout alone.
        EXPECT_EQ(fresh.IsLockedOut(kBob), !c.lockoutCleared);
    }
}

// --- The connection ---

TEST_F(ResetUserTest, ConnectionIsFoundOrAttachedByServerName) {
    struct Case {
        const char* how;
        const char* server;
        const char* failFind;  // a fault planned on FindConnection, or nothing
        std::vector<std::string> connect;
    };
    const Case cases[] = {
        {"empty server: the default connection", "", nullptr, {"NWGetDefaultConnectionID"}},
        {"a server already connected", "ZELVANE-FS1", nullptr, {"FindConnection"}},
        {"find fails: attach follows", "ZELVANE-FS1", "yes", {"FindConnection", "Attach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        network.ClearCalls();
        ui.ClearLog();
        // resetState is shared across cases, so each case sets the server it needs.
        resetState.CurrentServer = c.server;
        // Only the first FindConnection fails, which makes the code fall back to Attach.
        if (c.failFind) network.FailOn("FindConnection", 1, netclient::codes::kNoConnection);
        Reset("pw");

        std::vector<std::string> expected = c.connect;
        for (const char* rest :
             {"LookUpExtension", "NWDSWhoAmI", "NWDSCanonicalizeName", "ExtensionRequest"}) {
            expected.push_back(rest);
        }
        EXPECT_EQ(Operations(network.Calls()), expected);
        for (const CallRecord& call : network.Calls()) {
            if (call.operation == "FindConnection" || call.operation == "Attach") {
                // Both calls receive the server name and "0" as their recorded arguments.
                EXPECT_EQ(call.arguments, (std::vector<std::string>{c.server, "0"}));
            }
        }
        ExpectEndsWithBox(ui, BoxKind::Information, kSuccessText);
    }
}

// A connection that attach opened stays with the client: the next reset to
// that server finds it and does not attach again.
TEST_F(ResetUserTest, AttachedConnectionIsFoundNextTime) {
    resetState.CurrentServer = "ZELVANE-FS2";
    Reset("pw");
    EXPECT_EQ(Operations(network.Calls()),
              (std::vector<std::string>{"FindConnection", "Attach", "LookUpExtension"}));
    ExpectEndsWithBox(ui, BoxKind::Error,
                      "Zelvane services are not available on server \"ZELVANE-FS2\".");

    network.ClearCalls();
    ui.ClearLog();
    Reset("pw");
    EXPECT_EQ(Operations(network.Calls()),
              (std::vector<std::string>{"FindConnection", "LookUpExtension"}));
}

// --- Failures ---

// Each failing call ends the request at once with its own box, the default
// cursor back first; nothing after it is called and nothing is reset.
TEST_F(ResetUserTest, EachFailingCallHasItsBox) {
    struct Case {
        const char* operation;
        const char* server;
        const char* box;
    };
    const Case cases[] = {
        {"NWGetDefaultConnectionID", "", "NWGetDefaultConnectionID failed."},
        {"Attach", "ZELVANE-FS2", "Unable to attach to server \"ZELVANE-FS2\"."},
        {"LookUpExtension", "", "Zelvane services are not available on server \"\"."},
        {"LookUpExtension", "ZELVANE-FS1",
         "Zelvane services are not available on server \"ZELVANE-FS1\"."},
        {"NWDSWhoAmI", "", "NWDSWhoAmI failed."},
        {"NWDSCanonicalizeName", "ZELVANE-FS1", "NWDSCanonicalizeName failed."},
        {"ExtensionRequest", "", "NCP request failed."},
    };
    // The code is decremented before each case, giving -7002, -7003 and so on. A distinct code per
    // case shows that LastStatus holds the code of the call that failed.
    netclient::CompletionCode code = -7001;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " on \"" + c.server + "\"");
        EmbeddedNetwork fresh(kLdif, SmallConfig());
        netclient::ContextHandle context = 0;
        ASSERT_EQ(fresh.NWCallsInit(nullptr, nullptr), 0);
        ASSERT_EQ(fresh.NWDSCreateContextHandle(&context), 0);
        state.DirContext = context;
        fresh.ClearCalls();
        // The planned fault hits the first call of that operation.
        fresh.FailOn(c.operation, 1, --code);
        ScriptedUserInterface freshUi;
        // Password-and-lockout mode is used, so any request that got through would change both
        // checks below.
        Resetter run{fresh, state, resetState, form, freshUi, true, false};
        resetState.CurrentServer = c.server;
        form.FNewPassword = "pw";
        ResetUser(run, kBob);

        ExpectEndsWithBox(freshUi, BoxKind::Error, c.box);
        EXPECT_EQ(state.LastStatus, code);
        ASSERT_FALSE(fresh.Calls().empty());
        // The failing call is the last one recorded, so nothing after it ran.
        EXPECT_EQ(fresh.Calls().back().operation, c.operation);
        EXPECT_EQ(fresh.PasswordOf(kBob), "old-bob");
        EXPECT_EQ(fresh.IsLockedOut(kBob), true);
    }
}

TEST_F(ResetUserTest, NoContextHeldFailsAtWhoAmI) {
    // With no context held, NWDSWhoAmI gets kNoContext and fails with kInvalidHandle.
    state.DirContext.reset();
    Reset("pw");
    ExpectEndsWithBox(ui, BoxKind::Error, "NWDSWhoAmI failed.");
    EXPECT_EQ(state.LastStatus, netclient::codes::kInvalidHandle);
    const CallRecord* whoAmI = FindCall(network, "NWDSWhoAmI");
    ASSERT_NE(whoAmI, nullptr);
    EXPECT_EQ(whoAmI->arguments[0], std::to_string(netclient::kNoContext));
}

// The service's refusal is shown as its own text, in an error box.
TEST_F(ResetUserTest, RefusalShowsTheServicesMessage) {
    Reset("pw", "CN=Nobody.OU=Sales.O=Corp");
    ExpectEndsWithBox(ui, BoxKind::Error, "The user \"CN=Nobody.OU=Sales.O=Corp\" does not exist.");
    // The request itself completed with 0. The refusal travels only in the reply's status and
    // message.
    EXPECT_EQ(state.LastStatus, 0);
}

TEST_F(ResetUserTest, RefusalWithEmptyMessageGivesAnEmptyBox) {
    // The service leaves out a message that would show the password: with
    // "The" as the password, it refuses an unknown user with no text at all.
    Reset("The", "CN=Nobody.OU=Sales.O=Corp");
    ExpectEndsWithBox(ui, BoxKind::Error, "");
}

// Too long to send whole: refused before the send, and the box never shows
// the password.
TEST_F(ResetUserTest, TooLongRequestIsNotSent) {
    const std::string requester = "CN=Admin.O=Corp";
    const std::string password = "secret-pw";
    // This gives 9 + 15 + 4 = 28, so targets of 227 and 228 characters give texts of 255 and 256.
    const std::size_t fixed = password.size() + requester.size() + 4;  // 3 commas, mode
    for (std::size_t targetLength : {255 - fixed, 256 - fixed}) {
        SCOPED_TRACE(targetLength);
        network.ClearCalls();
        ui.ClearLog();
        // The target is "CN=" plus 224 or 225 'u's, so its length is exactly targetLength.
        const std::string target = "CN=" + std::string(targetLength - 3, 'u');
        Reset(password, target);
        if (targetLength + fixed <= 255) {
            // Fits exactly: sent, and the service answers that no such user
            // exists.
            EXPECT_TRUE(Called(network, "ExtensionRequest"));
            continue;
        }
        // The length is checked after the name is canonicalized and before ExtensionRequest.
        EXPECT_EQ(Operations(network.Calls()),
                  (std::vector<std::string>{"NWGetDefaultConnectionID", "LookUpExtension",
                                            "NWDSWhoAmI", "NWDSCanonicalizeName"}));
        ExpectEndsWithBox(ui, BoxKind::Error,
                          "The reset request is too long to send: the user's name, the password "
                          "and your name together must not exceed 255 characters.");
    }
}

TEST_F(ResetUserTest, ServerNameOver100CharactersIsRefused) {
    resetState.CurrentServer = std::string(101, 'S');
    Reset("pw");
    // A server name over 100 characters is refused before any network call.
    EXPECT_TRUE(network.Calls().empty());
    ExpectEndsWithBox(ui, BoxKind::Error,
                      "The server name is too long: it has more than 100 characters.");

    // 100 characters are passed whole.
    network.ClearCalls();
    ui.ClearLog();
    resetState.CurrentServer = std::string(100, 'S');
    Reset("pw");
    // The simulator does not know this server, so FindConnection fails and then Attach fails.
    ASSERT_EQ(Operations(network.Calls()), (std::vector<std::string>{"FindConnection", "Attach"}));
    EXPECT_EQ(network.Calls()[0].arguments[0], std::string(100, 'S'));
    ExpectEndsWithBox(ui, BoxKind::Error,
                      "Unable to attach to server \"" + std::string(100, 'S') + "\".");
}

// --- The confirmation ---

class ConfirmResetTest : public ResetUserTest {
protected:
    void TypePassword(const char* text) {
        // SpecPass must be checked so that the typed text, not a drawn password, is used.
        form.SpecPass->setChecked(true);
        form.Password->setText(QString::fromUtf8(text));
    }
};

TEST_F(ConfirmResetTest, EmptyPasswordStopsBeforeTheQuestion) {
    for (bool lockOnly : {false, true}) {
        SCOPED_TRACE(lockOnly ? "lockout only" : "password");
        ui.ClearLog();
        TypePassword("");
        resetter.IntruderLockONLY = lockOnly;
        ConfirmReset(resetter, "Bob");

        // The single event is the error box, with no cursor change and no question, even when only
        // the lockout is to be reset.
        ASSERT_EQ(ui.Log().size(), 1u);
        EXPECT_EQ(ui.Log()[0].kind, BoxKind::Error);
        EXPECT_EQ(ui.Log()[0].buttons, BoxButtons::Ok);
        EXPECT_EQ(ui.Log()[0].text, "The password field has not been initialized");
        EXPECT_TRUE(network.Calls().empty());
    }
}

// The question names the entry as listed and, unless only the lockout is
// reset, the password; OK sends "CN=" + entry + "." + current context.
TEST_F(ConfirmResetTest, QuestionThenReset) {
    struct Case {
        bool lockReset;
        bool lockOnly;
        const char* question;
        const char* passwordAfter;
        bool lockedAfter;
    };
    const Case cases[] = {
        {false, false, "User \"Bob\" will be reset with password \"p,w 1\".", "p,w 1", true},
        {true, false, "User \"Bob\" will be reset with password \"p,w 1\".", "p,w 1", false},
        {false, true, "Intruder lockout for user \"Bob\" will be reset.", "old-bob", false},
        {true, true, "Intruder lockout for user \"Bob\" will be reset.", "old-bob", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EmbeddedNetwork fresh(kLdif, SmallConfig());
        netclient::ContextHandle context = 0;
        ASSERT_EQ(fresh.NWCallsInit(nullptr, nullptr), 0);
        ASSERT_EQ(fresh.NWDSCreateContextHandle(&context), 0);
        state.DirContext = context;
        ScriptedUserInterface freshUi;
        // The scripted interface returns mrOk for the question box.
        freshUi.Answer(platform::mrOk);
        Resetter run{fresh, state, resetState, form, freshUi, c.lockReset, c.lockOnly};
        TypePassword("p,w 1");
        ConfirmReset(run, "Bob");

        const auto boxes = freshUi.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
        EXPECT_EQ(boxes[0].buttons, BoxButtons::OkCancel);
        EXPECT_EQ(boxes[0].text, c.question);
        EXPECT_EQ(boxes[1].kind, BoxKind::Information);
        EXPECT_EQ(boxes[1].text, kSuccessText);
        EXPECT_EQ(fresh.PasswordOf(kBob), c.passwordAfter);
        EXPECT_EQ(fresh.IsLockedOut(kBob), c.lockedAfter);
    }
}

TEST_F(ConfirmResetTest, NameSentIsTypedAndEndsWithTheCurrentContext) {
    ui.Answer(platform::mrOk);
    TypePassword("pw");
    // The listed name "Nobody" is sent as CN=Nobody followed by the current context that SetUp
    // set, OU=Sales.O=Corp.
    ConfirmReset(resetter, "Nobody");
    EXPECT_EQ(ui.BoxTexts(),
              (std::vector<std::string>{"User \"Nobody\" will be reset with password \"pw\".",
                                        "The user \"CN=Nobody.OU=Sales.O=Corp\" does not exist."}));
}

TEST_F(ConfirmResetTest, CancelSendsNothing) {
    ui.Answer(platform::mrCancel);
    TypePassword("pw");
    ConfirmReset(resetter, "Bob");

    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(boxes[1].kind, BoxKind::Information);
    EXPECT_EQ(boxes[1].buttons, BoxButtons::Ok);
    EXPECT_EQ(boxes[1].text, "Password reset has been canceled at your request.");
    EXPECT_FALSE(Called(network, "ExtensionRequest"));
    // A cancel ends with an information box and no network call at all.
    EXPECT_TRUE(network.Calls().empty());
    EXPECT_EQ(network.PasswordOf(kBob), "old-bob");
}

TEST_F(ConfirmResetTest, AnyOtherAnswerDoesNothing) {
    ui.Answer(0);
    TypePassword("pw");
    ConfirmReset(resetter, "Bob");
    // Any answer other than mrOk or mrCancel leaves only the question, with no further box and no
    // cursor change.
    EXPECT_EQ(ui.Log().size(), 1u);
    EXPECT_TRUE(network.Calls().empty());
}

// In random mode each confirmation draws afresh, and the number shown is
// the number sent.
TEST_F(ConfirmResetTest, RandomModeShowsANewNumberEachTime) {
    form.RandPass->setChecked(true);
    form.SetMinLength(4);
    form.SetMaxLength(6);

    // Different clock values before each confirmation let the two draws differ.
    clock.Set(50'000'000);
    ui.Answer(platform::mrCancel);
    ConfirmReset(resetter, "Bob");
    // A password is drawn and shown even when the answer is cancel.
    const std::string first = form.FNewPassword;

    clock.Set(50'000'001);
    ui.Answer(platform::mrOk);
    ConfirmReset(resetter, "Bob");
    const std::string second = form.FNewPassword;

    EXPECT_NE(first, second);
    const auto texts = ui.BoxTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "User \"Bob\" will be reset with password \"" + first + "\".");
    EXPECT_EQ(texts[1], "Password reset has been canceled at your request.");
    EXPECT_EQ(texts[2], "User \"Bob\" will be reset with password \"" + second + "\".");
    EXPECT_EQ(texts[3], kSuccessText);
    EXPECT_EQ(network.PasswordOf(kBob), second);
}

// --- The demo directory, end to end ---

class DemoResetTest : public ResetUserTest {
protected:
    // Runs the fixture against the demo directory and configuration that the simulator provides.
    DemoResetTest() : ResetUserTest(EmbeddedNetwork::DemoLdif(), EmbeddedNetwork::DemoConfig()) {}
};

TEST_F(DemoResetTest, LockedUserGetsANewPasswordAndIsUnlocked) {
    const char lucy[] = "CN=LockedLucy.OU=Sales.O=Corp";
    ASSERT_EQ(network.IsLockedOut(lucy), true);
    resetState.CurrentServer = "ZELVANE-FS1";
    // With IntruderLockReset set and IntruderLockONLY clear, the mode is 3, so Lucy gets the drawn
    // password and is unlocked.
    resetter.IntruderLockReset = true;
    form.RandPass->setChecked(true);
    form.SetMinLength(6);
    form.SetMaxLength(8);
    ui.Answer(platform::mrOk);

    ConfirmReset(resetter, "LockedLucy");

    const std::string password = form.FNewPassword;
    // The drawn length stays within the form's bounds of 6 to 8 characters.
    EXPECT_GE(password.size(), 6u);
    EXPECT_LE(password.size(), 8u);
    EXPECT_EQ(ui.BoxTexts(),
              (std::vector<std::string>{
                  "User \"LockedLucy\" will be reset with password \"" + password + "\".",
                  kSuccessText}));
    EXPECT_EQ(network.PasswordOf(lucy), password);
    EXPECT_EQ(network.IsLockedOut(lucy), false);
}

TEST_F(DemoResetTest, SecondServerHasNoResetService) {
    resetState.CurrentServer = "ZELVANE-FS2";
    // In the demo configuration, ZELVANE-FS2 also lacks the reset service.
    Reset("pw", "CN=Bob.OU=Sales.O=Corp");
    ExpectEndsWithBox(ui, BoxKind::Error,
                      "Zelvane services are not available on server \"ZELVANE-FS2\".");
}

}  // namespace
}  // namespace zelvane::reset
