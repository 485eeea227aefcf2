// The creation sequence, the settings read at start-up, the locale set-up,
// Refresh, and the destruction sequence.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "ShellFixture.h"
#include "browser/KindTag.h"
#include "platform/DataProtection.h"
#include "reset/PasswordForm.h"
#include "shell/LocaleSetUp.h"

namespace zelvane::shell::testing {
namespace {

using browser::okOrgUnit;
using browser::okParent;
using browser::okUser;

// What the demo directory's default container, Sales.Corp, lists.
const std::vector<Entry> kSalesEntries = {
    {"..", okParent},  {"East", okOrgUnit},   {"West", okOrgUnit},
    {"alice", okUser}, {"Bob", okUser},       {"CAROL", okUser},
    {"dave", okUser},  {"J\\.Smith", okUser}, {"LockedLucy", okUser},
};

using StartUpTest = ShellFixture;

TEST_F(StartUpTest, ShowsTheDefaultContextAndListsIt) {
    Start();
    EXPECT_EQ(form->FormContext->text(), QStringLiteral("Sales.Corp"));
    EXPECT_EQ(Entries(), kSalesEntries);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(form->isVisible());  // shown only by the message loop
}

// The settings are read although the client start fails, and every menu item stays enabled.
TEST_F(StartUpTest, FailedClientStartLeavesAnEmptyWindowWithItsSettings) {
    WriteSettings(
        "[Initialization]\nServer=FS9\nResetIntruderLockout=0\nResetIntruderLockoutONLY=1\n");
    // Only the client start fails, so the settings file above is still read.
    network->FailOn("NWCallsInit", 1, -1);
    Start();

    ASSERT_EQ(ui.scripted.Boxes().size(), 1u);
    EXPECT_EQ(ui.scripted.Boxes()[0].text, "NWCallsInit failed.");
    EXPECT_EQ(ui.scripted.Boxes()[0].kind, platform::BoxKind::Error);
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(form->FormContext->text().isEmpty());
    EXPECT_EQ(program->resetState.CurrentServer, "FS9");
    EXPECT_FALSE(form->IntruderLockReset->isChecked());
    EXPECT_TRUE(form->IntruderLockONLY->isChecked());
    for (QAction* item : {form->Refresh1, form->Exit1, form->IntruderLockReset,
                          form->IntruderLockONLY, form->SetPassword, form->Server})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Exit1->trigger();
    EXPECT_FALSE(form->isVisible());
    DestroyForm();
    // No context was created, so none is released; the kind tags are still released.
    EXPECT_EQ(CountCalls("FreeContext"), 0);
    EXPECT_FALSE(program->tags.Exist());
}

TEST_F(StartUpTest, SettingsAndKindTagsAreReadyBeforeTheDirectoryIsOpened) {
    WriteSettings("[Initialization]\nServer=FS9\nResetIntruderLockoutONLY=1\n");
    network->FailOn("NWDSCreateContextHandle", 1, -1);
    std::string serverAtBox;
    bool tagsAtBox = false;
    int callsAtBox = -1;
    // The probe records state as the error box appears; the captured locals outlive Start.
    ui.atEachBox = [&] {
        serverAtBox = program->resetState.CurrentServer;
        tagsAtBox = program->tags.Exist();
        callsAtBox = static_cast<int>(network->Calls().size());
    };
    Start();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"NWDSCreateContextHandle failed."});
    EXPECT_EQ(serverAtBox, "FS9");
    EXPECT_TRUE(tagsAtBox);
    // The client is first called by the directory set-up, after the
    // settings: NWCallsInit, then the failed create.
    EXPECT_EQ(callsAtBox, 2);
    EXPECT_EQ(Operations(), (std::vector<std::string>{"NWCallsInit", "NWDSCreateContextHandle"}));
}

// The listing fails partway through, after the ".." entry has been added, and that entry stays.
TEST_F(StartUpTest, FailedListingKeepsWhatWasListedBeforeIt) {
    network->FailOn("NWDSListByClassAndName", 3, -601);  // organizational units
    Start();
    EXPECT_EQ(form->FormContext->text(), QStringLiteral("Sales.Corp"));
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}}));
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"NWDSListByClassAndName OU failed [-601].  currentContext "
                                       "[OU=Sales.O=Corp].   localContext [Sales.Corp]."});
}

// --- Settings read at start-up. ---

struct SettingsCase {
    const char* name;
    // The remaining fields are what the dialog and menu items should show after start-up.
    const char* file;  // nullptr: no settings file at all
    bool random;
    // The lengths are text, so they can be compared with the edit boxes and parsed with stoi for
    // the numeric fields.
    const char* minLen;
    const char* maxLen;
    const char* password;
    const char* server;
    bool lockReset;
    bool lockOnly;
};

class StartUpSettingsTest : public ShellFixture,
                            public ::testing::WithParamInterface<SettingsCase> {};

// One run per case, with the settings file written before Start.
TEST_P(StartUpSettingsTest, LoadsTheSevenSettings) {
    const SettingsCase& c = GetParam();
    if (c.file != nullptr) WriteSettings(c.file);
    Start();
    const reset::TPasswordForm& dialog = *form->PasswordForm;

    EXPECT_EQ(dialog.RandPass->isChecked(), c.random);
    EXPECT_EQ(dialog.SpecPass->isChecked(), !c.random);
    // Random mode enables the length controls and disables the password.
    EXPECT_EQ(dialog.MinLen->isEnabled(), c.random);
    EXPECT_EQ(dialog.MaxLen->isEnabled(), c.random);
    EXPECT_EQ(dialog.Password->isEnabled(), !c.random);
    EXPECT_EQ(dialog.MinLen->text(), QLatin1String(c.minLen));
    EXPECT_EQ(dialog.MaxLen->text(), QLatin1String(c.maxLen));
    // For the LengthsAsRead case, "10" and "-4" give FMinLength 10 and FMaxLength -4, with no
    // reordering.
    EXPECT_EQ(dialog.FMinLength, std::stoi(c.minLen));
    EXPECT_EQ(dialog.FMaxLength, std::stoi(c.maxLen));
    EXPECT_EQ(dialog.Password->text(), QString::fromUtf8(c.password));
    EXPECT_EQ(program->resetState.CurrentServer, c.server);
    EXPECT_EQ(form->IntruderLockReset->isChecked(), c.lockReset);
    EXPECT_EQ(form->IntruderLockONLY->isChecked(), c.lockOnly);
    EXPECT_TRUE(BoxTexts().empty());
}

// The name function gives test names such as
// Files/StartUpSettingsTest.LoadsTheSevenSettings/NoFile.
INSTANTIATE_TEST_SUITE_P(
    Files, StartUpSettingsTest,
    ::testing::Values(
        // Without a file both lockout items are unticked, although the
        // window's design ticks the first.
        SettingsCase{"NoFile", nullptr, false, "2", "2", "", "", false, false},
        SettingsCase{"EmptySection", "[Initialization]\n", false, "2", "2", "", "", false, false},
        SettingsCase{"Everything",
                     "[Initialization]\nRandomPassword=1\nMinPasswordLength=3\n"
                     "MaxPasswordLength=7\nPassword=Welcome1\nServer=ZELVANE-FS2\n"
                     "ResetIntruderLockout=1\nResetIntruderLockoutONLY=1\n",
                     true, "3", "7", "Welcome1", "ZELVANE-FS2", true, true},
        // Lengths in any order are taken as read; hexadecimal reads too.
        SettingsCase{"LengthsAsRead",
                     "[Initialization]\nMinPasswordLength=0x0A\nMaxPasswordLength=-4\n"
                     "ResetIntruderLockout=2\n",
                     false, "10", "-4", "", "", true, false},
        // A clear password left by an earlier version is offered as it is.
        SettingsCase{"LegacyClearPassword",
                     "[Initialization]\nRandomPassword=0\nPassword=old pass\nServer=FS1\n"
                     "ResetIntruderLockout=yes\n",
                     false, "2", "2", "old pass", "FS1", false, false}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST_F(StartUpTest, SealedPasswordIsUnsealed) {
    // The value is sealed for the same folder that Start passes as the program's user paths, so
    // the program can unseal it.
    const std::string sealed = platform::DataProtection(folder.Path()).Seal("s3cret,42");
    ASSERT_TRUE(platform::DataProtection::IsSealed(sealed));
    // Checks that the stored form does not hold the clear text.
    ASSERT_EQ(sealed.find("s3cret"), std::string::npos);
    WriteSettings("[Initialization]\nPassword=" + sealed + "\n");
    Start();
    EXPECT_EQ(form->PasswordForm->Password->text(), QStringLiteral("s3cret,42"));
}

TEST_F(StartUpTest, PasswordThatCannotBeUnsealedReadsAsEmpty) {
    zelvane::testing::TempFolder otherAccount;
    // Sealed for a different folder, so the program's folder cannot unseal it.
    const std::string foreign = platform::DataProtection(otherAccount.Path()).Seal("theirs");
    for (const std::string& stored :
         {foreign, std::string(platform::DataProtection::kSealedMarker) + "not-a-sealed-value"}) {
        SCOPED_TRACE(stored);
        WriteSettings("[Initialization]\nPassword=" + stored + "\n");
        Start();
        EXPECT_TRUE(form->PasswordForm->Password->text().isEmpty());
        EXPECT_TRUE(BoxTexts().empty());
        // Window first, then program, so the next pass starts fresh and the file is overwritten.
        form.reset();
        program.reset();
    }
}

// --- Refresh, Exit and the destruction sequence. ---

TEST_F(StartUpTest, RefreshListsTheSameEntriesAgainAndNothingElse) {
    Start();
    // Counts from here on cover only the refreshes.
    network->ClearCalls();
    form->Refresh1->trigger();
    EXPECT_EQ(Entries(), kSalesEntries);
    EXPECT_EQ(CountCalls("NWDSAllocBuf"), 1);
    form->RefreshClick();
    EXPECT_EQ(Entries(), kSalesEntries);
    // Refresh neither opens the directory again nor reloads anything.
    EXPECT_EQ(CountCalls("NWCallsInit"), 0);
    EXPECT_EQ(CountCalls("NWDSCreateContextHandle"), 0);
}

TEST_F(StartUpTest, RefreshShowsWhatTheContainerHoldsNow) {
    Start();
    // The two added users are expected after the existing entries, as User000001 and User000002.
    network->AddUsers("OU=Sales.O=Corp", 2);
    form->RefreshClick();
    std::vector<Entry> expected = kSalesEntries;
    expected.push_back({"User000001", okUser});
    expected.push_back({"User000002", okUser});
    EXPECT_EQ(Entries(), expected);
}

TEST_F(StartUpTest, ExitAndCloseEndTheSameWayAndDestroyOnce) {
    // Each pass clears the recorded calls and builds a new program, so the counts belong to that
    // pass alone.
    for (const bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "Exit" : "close button");
        network->ClearCalls();
        Start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (byMenu)
            form->Exit1->trigger();
        else
            form->close();
        EXPECT_FALSE(form->isVisible());
        // Nothing is released until the window is destroyed.
        EXPECT_EQ(CountCalls("FreeContext"), 0);
        EXPECT_TRUE(program->tags.Exist());

        DestroyForm();
        EXPECT_EQ(CountCalls("FreeContext"), 1);
        EXPECT_FALSE(program->tags.Exist());
        EXPECT_TRUE(program->pendingNames.IsEmpty());
        EXPECT_FALSE(program->directory.DirContext.has_value());
        // DestroyForm has already reset the window, so the program can be dropped before the next
        // Start.
        program.reset();
    }
}

TEST_F(StartUpTest, DestructionSequenceRunsOnce) {
    Start();
    network->ClearCalls();
    form->FormDestroy();
    // Releasing the context is the sequence's only client call.
    EXPECT_EQ(Operations(), std::vector<std::string>{"FreeContext"});
    EXPECT_EQ(form->SettingsFile, nullptr);
    EXPECT_FALSE(program->tags.Exist());
    // Running the sequence a second time, and then destroying the window, still gives only one
    // FreeContext.
    form->FormDestroy();
    DestroyForm();
    EXPECT_EQ(CountCalls("FreeContext"), 1);
}

// --- Locale set-up. ---

TEST_F(StartUpTest, LocaleSetUpPassesTheRecordsValuesAt60Then56) {
    // Runs directly on the network without Start, so these are the only recorded calls.
    SetUpLocale(*network);
    ASSERT_EQ(network->Calls().size(), 3u);
    const auto& calls = network->Calls();
    EXPECT_EQ(calls[0].operation, "SelectLocale");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"0", ""}));
    EXPECT_EQ(calls[1].operation, "ReadLocaleRecord");
    EXPECT_EQ(calls[2].operation, "FinishLocaleSetUp");
    // The value read at 60 comes first, then the one at 56.
    EXPECT_EQ(calls[2].arguments,
              (std::vector<std::string>{std::to_string(netclient::sim::kLocaleRecordValueAt60),
                                        std::to_string(netclient::sim::kLocaleRecordValueAt56)}));
}

TEST_F(StartUpTest, LocaleSetUpIgnoresFailures) {
    // Both calls fail, yet the set-up still reaches FinishLocaleSetUp.
    network->FailOn("SelectLocale", 1, -1);
    network->FailOn("ReadLocaleRecord", 1, -1);
    SetUpLocale(*network);
    EXPECT_EQ(Operations(),
              (std::vector<std::string>{"SelectLocale", "ReadLocaleRecord", "FinishLocaleSetUp"}));
    // A record that was never filled passes zeros.
    EXPECT_EQ(network->Calls()[2].arguments, (std::vector<std::string>{"0", "0"}));
}

}  // namespace
}  // namespace zelvane::shell::testing
