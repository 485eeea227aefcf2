// The whole road of a reset on a real directory: Zelvane's own confirmation
// and ResetUser, over the directory backend configured by client.conf and
// the operator's stored login, through zelvane-resetd, into slapd. What the
// operator sees (the boxes and their texts), what the directory then holds,
// and the service's audit line.

#include <gtest/gtest.h>
#include <ldap.h>

#include <QLineEdit>
#include <QRadioButton>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/DirectoryState.h"
#include "netclient/ldap/LdapClient.h"
#include "netclient/ldap/StoredLogin.h"
#include "platform/DataProtection.h"
#include "reset/PasswordForm.h"
#include "reset/ResetState.h"
#include "reset/ResetUser.h"
#include "server/testbed/Testbed.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestSupport.h"

namespace zelvane::server::testing {
namespace {

using platform::BoxKind;

// The information box shown after each reset that the service accepts.
constexpr char kSuccessText[] = "The user has been reset successfully.";

// The PKI, slapd and their scratch folder are shared by the whole suite. Each test starts its own
// daemon and gets fresh config and settings folders, client, directory state and password form.
class ResetThroughService : public ::testing::Test {
protected:
    // Built once for the suite, so users added by earlier tests stay in the directory; the static
    // count_ keeps new names distinct.
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<ScratchFolder>();
        std::filesystem::create_directories(scratch_->Path() / "pki");
        pki_ = std::make_unique<Pki>(scratch_->Path() / "pki");
        slapd_ = std::make_unique<Slapd>(scratch_->Path() / "slapd");
    }
    // Torn down in the reverse order of creation, so slapd stops before the folder it lives in is
    // removed.
    static void TearDownTestSuite() {
        slapd_.reset();
        pki_.reset();
        scratch_.reset();
    }

    // Tests that never started a daemon have nothing to stop. Any sanitizer report in the daemon's
    // output fails the test and prints the whole output.
    void TearDown() override {
        if (!daemon_) return;
        daemon_->Stop();
        EXPECT_EQ(daemon_->Output().find("Sanitizer"), std::string::npos) << daemon_->Output();
    }

    // A foreign certificate swaps in pki_'s foreign pair, which the client is expected to refuse.
    void StartDaemon(bool foreignCertificate = false) {
        DaemonOptions options;
        options.cert = foreignCertificate ? pki_->foreignCert : pki_->serverCert;
        options.key = foreignCertificate ? pki_->foreignKey : pki_->serverKey;
        // Each daemon gets its own numbered folder, so daemons from earlier tests leave nothing
        // behind for it.
        daemon_ = std::make_unique<Daemon>(
            scratch_->Path() / ("daemon-" + std::to_string(++count_)), slapd_->Uri(), options);
    }

    // A user of its own in container, with that password.
    std::string NewUser(const std::string& stem, const std::string& password,
                        const std::string& container = "ou=Sales,o=Corp") {
        // count_ is shared with StartDaemon and never resets, so the cn is unique across the
        // suite. Only the bare cn is returned, without the container.
        const std::string cn = stem + std::to_string(++count_);
        Probe().AddUser("cn=" + cn + "," + container, password);
        return cn;
    }

    // Each call builds a new probe that talks to slapd directly by its URI, bypassing Zelvane and
    // the daemon.
    DirectoryProbe Probe() const { return DirectoryProbe(slapd_->Uri()); }

    // The operator's program: client.conf naming the directory and the
    // service as FS1 (the default) and FS2, the stored login, the directory
    // context at container, and the password form with a typed password.
    void StartZelvane(const std::string& loginName, const std::string& loginPassword,
                      const std::string& container) {
        // FS1 and FS2 both name this one daemon, so the tests can pick a server without starting a
        // second service.
        const std::string service = "127.0.0.1:" + std::to_string(daemon_->Port());
        // The directory's DefaultContext is written in the dotted form the program uses, while the
        // probe works with LDAP DNs.
        std::ofstream(config_.Path() / netclient::ldap::kClientConfigFileName)
            << "[Directory]\nURI=" << slapd_->Uri()
            << "\nStartTLS=no\nCAFile=" << pki_->caFile.string()
            << "\nDefaultContext=OU=Sales.O=Corp\n"
            << "[Servers]\nFS1=" << service << "\nFS2=" << service << "\n";
        // The stored login goes into the same config folder that OpenConfiguredClient reads from
        // on the next line.
        netclient::ldap::LoginStore(config_.Path()).Save({loginName, loginPassword});
        std::string error;
        client_ = netclient::ldap::OpenConfiguredClient(config_.Path(), &error);
        ASSERT_TRUE(client_) << error;
        ASSERT_EQ(client_->NWCallsInit(nullptr, nullptr), 0);
        netclient::ContextHandle context = 0;
        ASSERT_EQ(client_->NWDSCreateContextHandle(&context), 0);
        // As the program opens it: names are complete, from the top.
        ASSERT_EQ(client_->NWDSSetContext(context, netclient::kContextName, netclient::kRootName),
                  0);
        state_.DirContext = context;
        // Strictly less, so the NUL that memcpy copies with size() + 1 still fits in
        // currentContext.
        ASSERT_LT(container.size(), state_.currentContext.size());
        std::memcpy(state_.currentContext.data(), container.c_str(), container.size() + 1);
        // The form is rebuilt on every call, so a loop that calls StartZelvane again gets a fresh
        // client, context and form.
        form_ = std::make_unique<reset::TPasswordForm>(nullptr, settings_.Path(), protection_,
                                                       clock_, ui_);
        form_->SpecPass->setChecked(true);
    }

    // Double-click on entry: confirms with OK and resets. The password box
    // holds at most 10 characters.
    std::vector<zelvane::testing::UiEvent> Confirm(const std::string& entry,
                                                   const std::string& password, bool lockReset,
                                                   bool lockOnly,
                                                   const std::string& server = "FS1") {
        // Every password in these tests is exactly 10 characters, such as "Fresh-pas1", to fit the
        // box.
        form_->Password->setText(QString::fromUtf8(password.c_str()));
        // The first test passes an empty server name, which the test expects to reach the default
        // connection, FS1.
        resetState_.CurrentServer = server;
        // The tests show how the two flags pick the mode: lockReset alone gives mode 3, both flags
        // give mode 2, and neither gives mode 1.
        reset::Resetter resetter{*client_, state_, resetState_, *form_, ui_, lockReset, lockOnly};
        // Clearing the log first means Boxes returns only this confirmation's boxes. The scripted
        // mrOk answers the warning box.
        ui_.ClearLog();
        ui_.Answer(platform::mrOk);
        reset::ConfirmReset(resetter, entry);
        return ui_.Boxes();
    }

    // An empty string when no audit line exists yet, so the callers' find() checks fail instead of
    // indexing an empty list.
    std::string LastAuditLine() const {
        const auto lines = daemon_->AuditLines();
        return lines.empty() ? std::string() : lines.back();
    }

    // Static inline members can be set from SetUpTestSuite and live across every test in the
    // suite.
    static inline std::unique_ptr<ScratchFolder> scratch_;
    static inline std::unique_ptr<Pki> pki_;
    static inline std::unique_ptr<Slapd> slapd_;
    static inline int count_ = 0;

    zelvane::testing::TempFolder config_;
    zelvane::testing::TempFolder settings_;
    // Declared after config_, and members are built in declaration order, so config_'s folder
    // exists before DataProtection receives its path.
    platform::DataProtection protection_{config_.Path()};
    zelvane::testing::FixedClock clock_{36'000'000};
    zelvane::testing::ScriptedUserInterface ui_;
    std::unique_ptr<Daemon> daemon_;
    std::unique_ptr<netclient::NetClient> client_;
    browser::DirectoryState state_;
    reset::ResetState resetState_;
    std::unique_ptr<reset::TPasswordForm> form_;
};

// The count is asserted first, so the loop never reads past expected. Each failure message is
// tagged with the box index.
void ExpectBoxes(const std::vector<zelvane::testing::UiEvent>& boxes,
                 const std::vector<std::pair<BoxKind, std::string>>& expected) {
    // A wrong number of boxes stops the helper before any element is compared.
    ASSERT_EQ(boxes.size(), expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].kind, expected[i].first) << i;
        EXPECT_EQ(boxes[i].text, expected[i].second) << i;
    }
}

TEST_F(ResetThroughService, LockedUserIsResetInMode3AndLogsInWithTheNewPassword) {
    StartDaemon();
    const std::string bob = NewUser("Bob", "first-password");
    const std::string dn = "cn=" + bob + ",ou=Sales,o=Corp";
    // Binding with the right password fails after the lock, which proves the lock holds before
    // Zelvane acts.
    Probe().LockByFailedBinds(dn);
    ASSERT_EQ(Probe().Bind(dn, "first-password"), LDAP_INVALID_CREDENTIALS);
    StartZelvane(kOperatorDotted, kOperatorPassword, "OU=Sales.O=Corp");

    // The default connection: the first server of client.conf.
    const auto boxes = Confirm(bob, "Fresh-pas1", true, false, "");
    ExpectBoxes(boxes, {{BoxKind::Warning,
                         "User \"" + bob + "\" will be reset with password \"Fresh-pas1\"."},
                        {BoxKind::Information, kSuccessText}});
    // The new password binds and the old one no longer does, so mode 3 both cleared the lock and
    // set the password.
    EXPECT_EQ(Probe().Bind(dn, "Fresh-pas1"), LDAP_SUCCESS);
    EXPECT_EQ(Probe().Bind(dn, "first-password"), LDAP_INVALID_CREDENTIALS);
    // The audit line names the operator as an LDAP DN and the target in dotted form with CN=, but
    // never holds the new password.
    const std::string line = LastAuditLine();
    EXPECT_NE(line.find("operator=\"cn=Operator,ou=Staff,o=Corp\" target=\"CN=" + bob +
                        ".OU=Sales.O=Corp\" mode=\"3\" status=0 result=\"done\""),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("Fresh-pas1"), std::string::npos);
}

// Carol is locked and Dave is not. Mode 2 must clear Carol's lock and leave her password, and mode
// 1 must change Dave's password over FS2.
TEST_F(ResetThroughService, Mode2UnlocksAndMode1ChangesThePassword) {
    StartDaemon();
    const std::string carol = NewUser("Carol", "carol-password");
    const std::string carolDn = "cn=" + carol + ",ou=Sales,o=Corp";
    Probe().LockByFailedBinds(carolDn);
    const std::string dave = NewUser("Dave", "dave-password");
    const std::string daveDn = "cn=" + dave + ",ou=Sales,o=Corp";
    StartZelvane(kOperatorDotted, kOperatorPassword, "OU=Sales.O=Corp");

    // The warning for mode 2 does not mention a password, and the typed one is never applied.
    ExpectBoxes(Confirm(carol, "Unused-pw2", true, true),
                {{BoxKind::Warning, "Intruder lockout for user \"" + carol + "\" will be reset."},
                 {BoxKind::Information, kSuccessText}});
    EXPECT_NE(LastAuditLine().find("mode=\"2\" status=0"), std::string::npos);
    EXPECT_EQ(Probe().Bind(carolDn, "carol-password"), LDAP_SUCCESS);
    EXPECT_EQ(Probe().Bind(carolDn, "Unused-pw2"), LDAP_INVALID_CREDENTIALS);

    ExpectBoxes(
        Confirm(dave, "Dave-pass3", false, false, "FS2"),
        {{BoxKind::Warning, "User \"" + dave + "\" will be reset with password \"Dave-pass3\"."},
         {BoxKind::Information, kSuccessText}});
    EXPECT_NE(LastAuditLine().find("mode=\"1\" status=0"), std::string::npos);
    EXPECT_EQ(Probe().Bind(daveDn, "Dave-pass3"), LDAP_SUCCESS);
    EXPECT_EQ(Probe().Bind(daveDn, "dave-password"), LDAP_INVALID_CREDENTIALS);
}

// Each refusal must show the service's reason in an error box, leave the user's password as it
// was, and write its status (7, 8 or 9) into the audit line.
TEST_F(ResetThroughService, RefusalsShowTheServiceReasonAndChangeNothing) {
    StartDaemon();
    const std::string admin = NewUser("Admin", "admin-password");
    // Adding the user to kAdminsGroup is what makes the service treat the account as protected.
    Probe().AddMember(kAdminsGroup, "cn=" + admin + ",ou=Sales,o=Corp");
    // Engineer lives in the Engineering container, which lies outside the operator's containers,
    // as the expected refusal message shows.
    const std::string engineer = NewUser("Engineer", "engineer-password", "ou=Engineering,o=Corp");
    const std::string sales = NewUser("Sales", "sales-password");
    struct Case {
        const char* name;
        std::string loginName, loginPassword, container, entry, password, message;
        int status;
    };
    const Case cases[] = {
        {"operator outside the policy", kOutsiderDotted, kOutsiderPassword, "OU=Sales.O=Corp",
         sales, "sales-password",
         "The request was refused: you are not in a group that may reset users.", 7},
        {"protected account", kOperatorDotted, kOperatorPassword, "OU=Sales.O=Corp", admin,
         "admin-password",
         "The request was refused: \"CN=" + admin + ".OU=Sales.O=Corp\" is a protected account.",
         9},
        {"outside the operator's containers", kOperatorDotted, kOperatorPassword,
         "OU=Engineering.O=Corp", engineer, "engineer-password",
         "The request was refused: \"CN=" + engineer +
             ".OU=Engineering.O=Corp\" is outside the containers you may reset users in.",
         8},
    };
    // Each case calls StartZelvane again, rewriting client.conf and the stored login for that
    // case's operator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartZelvane(c.loginName, c.loginPassword, c.container);
        const auto boxes = Confirm(c.entry, "Refused-p4", true, false);
        ExpectBoxes(boxes, {{BoxKind::Warning, "User \"" + c.entry +
                                                   "\" will be reset with password "
                                                   "\"Refused-p4\"."},
                            {BoxKind::Error, c.message}});
        // Rebuilds the LDAP DN from the dotted container; only the Sales and Engineering
        // containers occur here.
        const std::string dn = "cn=" + c.entry + "," +
                               (c.container == "OU=Sales.O=Corp" ? std::string("ou=Sales,o=Corp")
                                                                 : "ou=Engineering,o=Corp");
        // The old password still binds and the typed one does not, so the refusal changed nothing.
        EXPECT_EQ(Probe().Bind(dn, c.password), LDAP_SUCCESS);
        EXPECT_EQ(Probe().Bind(dn, "Refused-p4"), LDAP_INVALID_CREDENTIALS);
        EXPECT_NE(LastAuditLine().find("status=" + std::to_string(c.status)), std::string::npos)
            << LastAuditLine();
    }
}

TEST_F(ResetThroughService, ServiceWithAnUntrustedCertificateIsRefusedByTheClient) {
    // The daemon presents the foreign certificate, so the client's TLS handshake fails.
    StartDaemon(true);
    const std::string erin = NewUser("Erin", "erin-password");
    StartZelvane(kOperatorDotted, kOperatorPassword, "OU=Sales.O=Corp");
    ExpectBoxes(
        Confirm(erin, "Never-sen5", true, false, "FS1"),
        {{BoxKind::Warning, "User \"" + erin + "\" will be reset with password \"Never-sen5\"."},
         {BoxKind::Error, "Unable to attach to server \"FS1\"."}});
    // Erin's password is untouched, because the request never got past the failed attach to FS1.
    EXPECT_EQ(Probe().Bind("cn=" + erin + ",ou=Sales,o=Corp", "erin-password"), LDAP_SUCCESS);
    // The operator's credential never reached the service.
    EXPECT_TRUE(daemon_->AuditLines().empty());
}

}  // namespace
}  // namespace zelvane::server::testing
