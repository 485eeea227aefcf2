// The Options menu's commands and the Object menu's Search command.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>

#include "ShellFixture.h"
#include "platform/IniFile.h"
#include "reset/PasswordForm.h"
#include "shell/TServerForm.h"

namespace zelvane::shell::testing {
namespace {

// --- The two lockout toggles. ---

enum class Item { Reset, Only };
// Handler calls the click method directly; Menu triggers the action.
enum class Path { Handler, Menu };

// One toggle case: the two marks before, the item clicked, and the two marks expected after.
struct ToggleCase {
    const char* name;
    bool resetBefore, onlyBefore;
    Item clicked;
    bool resetAfter, onlyAfter;
};

// Every toggle case runs once for each path, sixteen tests in all.
class LockoutToggleTest : public ShellFixture,
                          public ::testing::WithParamInterface<std::tuple<ToggleCase, Path>> {};

TEST_P(LockoutToggleTest, InvertsClearsTheOtherAndWritesBothKeys) {
    const auto& [c, path] = GetParam();
    // Both keys are written explicitly so that the starting marks come from the file, as the
    // ASSERTs below confirm.
    WriteSettings(std::string("[Initialization]\nResetIntruderLockout=") +
                  (c.resetBefore ? "1" : "0") +
                  "\nResetIntruderLockoutONLY=" + (c.onlyBefore ? "1" : "0") + "\n");
    Start();
    ASSERT_EQ(form->IntruderLockReset->isChecked(), c.resetBefore);
    ASSERT_EQ(form->IntruderLockONLY->isChecked(), c.onlyBefore);

    if (path == Path::Handler) {
        if (c.clicked == Item::Reset)
            form->IntruderLockResetClick();
        else
            form->IntruderLockONLYClick();
    } else {
        (c.clicked == Item::Reset ? form->IntruderLockReset : form->IntruderLockONLY)->trigger();
    }

    EXPECT_EQ(form->IntruderLockReset->isChecked(), c.resetAfter);
    EXPECT_EQ(form->IntruderLockONLY->isChecked(), c.onlyAfter);
    // Both keys are written on every click, not just the clicked one.
    EXPECT_EQ(SettingOf("ResetIntruderLockout"), c.resetAfter ? "1" : "0");
    EXPECT_EQ(SettingOf("ResetIntruderLockoutONLY"), c.onlyAfter ? "1" : "0");
    EXPECT_TRUE(BoxTexts().empty());
}

// The rule in the table: a click inverts the clicked mark; turning it on clears the other mark,
// turning it off leaves the other as it was.
INSTANTIATE_TEST_SUITE_P(
    Marks, LockoutToggleTest,
    ::testing::Combine(
        ::testing::Values(
            ToggleCase{"ResetOnFromNone", false, false, Item::Reset, true, false},
            ToggleCase{"ResetTakesOverFromOnly", false, true, Item::Reset, true, false},
            ToggleCase{"ResetOff", true, false, Item::Reset, false, false},
            ToggleCase{"ResetOffLeavesOnly", true, true, Item::Reset, false, true},
            ToggleCase{"OnlyOnFromNone", false, false, Item::Only, false, true},
            ToggleCase{"OnlyTakesOverFromReset", true, false, Item::Only, false, true},
            ToggleCase{"OnlyOff", false, true, Item::Only, false, false},
            ToggleCase{"OnlyOffLeavesReset", true, true, Item::Only, true, false}),
        ::testing::Values(Path::Handler, Path::Menu)),
    [](const auto& info) {
        // Names join the case and the path, for example ResetOffByMenu.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Path::Handler ? "ByHandler" : "ByMenu");
    });

using OptionsTest = ShellFixture;

TEST_F(OptionsTest, ToggleWritesBothKeysInOrderIntoANewFile) {
    Start();
    // The settings file starts empty, so both keys must be created.
    ASSERT_TRUE(SettingsText().empty());
    form->IntruderLockONLYClick();
    const std::string text = SettingsText();
    const auto first = text.find("ResetIntruderLockout=0");
    const auto second = text.find("ResetIntruderLockoutONLY=1");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // ResetIntruderLockout lands before ResetIntruderLockoutONLY in a new file even when ONLY was
    // the one clicked.
    EXPECT_LT(first, second);
}

// Files may not grow beyond their size now while it lives; writes that
// would grow them fail, writes that shrink them go through.
class FileSizeLimit {
public:
    // Saves the current limit and ignores SIGXFSZ, so an over-limit write fails with an error
    // instead of ending the process; it then lowers the soft limit to bytes while keeping the hard
    // limit.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so the signal stays ignored for as long as the
    // lower limit holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // The limit in force at construction, put back by the destructor.
    rlimit saved_{};
    // SIGXFSZ's disposition before construction.
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(OptionsTest, RefusedToggleWriteStopsAtTheFirstKey) {
    // ONLY ticked with a long value, the other key missing: writing
    // "ResetIntruderLockout" grows the file and is refused, while writing
    // "ResetIntruderLockoutONLY" would shrink it and would go through.
    const std::string before =
        "[Initialization]\nResetIntruderLockoutONLY=0000000000000000000000000001\n";
    WriteSettings(before);
    Start();
    ASSERT_TRUE(form->IntruderLockONLY->isChecked());
    {
        // The limit equals the file's current size, so the file cannot grow; it is lifted at the
        // block's end, before the file is read.
        const FileSizeLimit limit(before.size());
        try {
            // Called directly, the handler lets IniWriteError escape; the next test shows the menu
            // path turning it into a box instead.
            form->IntruderLockResetClick();
            ADD_FAILURE() << "the refused write was swallowed";
        } catch (const platform::IniWriteError& error) {
            // The exception text has no full stop; the box in the next test adds one.
            EXPECT_STREQ(error.what(), "Unable to write to ZELVANE.INI");
        }
    }
    // The marks have changed all the same; the file has not.
    EXPECT_TRUE(form->IntruderLockReset->isChecked());
    EXPECT_FALSE(form->IntruderLockONLY->isChecked());
    // The file is unchanged byte for byte: the second write, which would have fit, was never
    // attempted.
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(OptionsTest, RefusedWriteFromTheMenuIsReportedWithAFullStop) {
    Start();
    // From here on, settings writes fail.
    RefuseSettingsWrites();
    form->IntruderLockONLY->trigger();
    ASSERT_EQ(ui.scripted.Boxes().size(), 1u);
    EXPECT_EQ(ui.scripted.Boxes()[0].text, "Unable to write to ZELVANE.INI.");
    EXPECT_EQ(ui.scripted.Boxes()[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(ui.scripted.Boxes()[0].buttons, platform::BoxButtons::Ok);
    // Titled with the program's name, not with the kind's "Error".
    EXPECT_EQ(ui.scripted.Boxes()[0].title, "test_shell");
    // The mark is inverted even though its write was refused.
    EXPECT_TRUE(form->IntruderLockONLY->isChecked());
}

// --- Server. ---

TEST_F(OptionsTest, ServerOkWritesTheNameThenUsesItAsTyped) {
    WriteSettings("[Initialization]\nServer=ZELVANE-FS1\n");
    Start();
    QString shownName;
    WhenModal([&](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        // The dialog opens with the current server's name.
        shownName = server.ServerName->text();
        // Selecting all makes the typed text replace the old name.
        server.ServerName->selectAll();
        QTest::keyClicks(server.ServerName, QStringLiteral(" fs2 "));
        QTest::mouseClick(server.OkButton, Qt::LeftButton);
    });
    form->Server->trigger();
    EXPECT_EQ(shownName, QStringLiteral("ZELVANE-FS1"));
    // Leading and trailing spaces survive: nothing trims the name on its way to CurrentServer or
    // to the file.
    EXPECT_EQ(program->resetState.CurrentServer, " fs2 ");
    EXPECT_EQ(SettingOf("Server"), " fs2 ");
}

TEST_F(OptionsTest, ServerOkWithAnEmptyNameWritesEmpty) {
    WriteSettings("[Initialization]\nServer=ZELVANE-FS1\n");
    Start();
    WhenModal([](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        server.ServerName->clear();
        // Return reaches OK through the default button, and an empty name is accepted.
        QTest::keyClick(server.ServerName, Qt::Key_Return);  // the default button
    });
    form->ServerClick();
    EXPECT_EQ(program->resetState.CurrentServer, "");
    EXPECT_EQ(SettingOf("Server"), "");
}

enum class Dismissal { CancelButton, Escape, CloseButton };

class ServerDismissedTest : public ShellFixture, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(ServerDismissedTest, ChangesNothingAndTheNextShowingHasTheCurrentName) {
    const std::string before = "[Initialization]\nServer=ZELVANE-FS1\n";
    WriteSettings(before);
    Start();
    const Dismissal how = GetParam();
    WhenModal([how](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        // Text typed before the dismissal must be discarded.
        server.ServerName->setText(QStringLiteral("typed but dropped"));
        switch (how) {
            case Dismissal::CancelButton:
                QTest::mouseClick(server.CancelButton, Qt::LeftButton);
                break;
            case Dismissal::Escape:
                QTest::keyClick(server.ServerName, Qt::Key_Escape);
                break;
            case Dismissal::CloseButton:
                server.close();
                break;
        }
    });
    form->ServerClick();
    EXPECT_EQ(program->resetState.CurrentServer, "ZELVANE-FS1");
    // The file is not even rewritten with the same value.
    EXPECT_EQ(SettingsText(), before);

    // A second showing proves that the dialog refills from CurrentServer rather than keeping the
    // dropped text.
    QString shownName;
    WhenModal([&](QDialog& dialog) {
        shownName = static_cast<TServerForm&>(dialog).ServerName->text();
        dialog.reject();
    });
    form->ServerClick();
    EXPECT_EQ(shownName, QStringLiteral("ZELVANE-FS1"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerDismissedTest,
                         ::testing::Values(Dismissal::CancelButton, Dismissal::Escape,
                                           Dismissal::CloseButton));

TEST_F(OptionsTest, ServerNameTakesAtMostFiftyCharacters) {
    Start();
    WhenModal([](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        // 60 characters are typed; the field's maximum length keeps 50.
        QTest::keyClicks(server.ServerName, QString(60, u'S'));
        QTest::mouseClick(server.OkButton, Qt::LeftButton);
    });
    form->ServerClick();
    EXPECT_EQ(program->resetState.CurrentServer, std::string(50, 'S'));
}

// The limit is on what the operator types: a longer name that the settings
// file holds opens whole, and OK without a change keeps it.
TEST_F(OptionsTest, LongerStoredServerNameOpensWholeAndOkKeepsIt) {
    const std::string stored(60, 'L');
    WriteSettings("[Initialization]\nServer=" + stored + "\n");
    Start();
    QString shownName;
    WhenModal([&](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        shownName = server.ServerName->text();
        QTest::mouseClick(server.OkButton, Qt::LeftButton);
    });
    form->ServerClick();
    EXPECT_EQ(shownName.toStdString(), stored);
    // An OK without a change stores all 60 characters back as they were.
    EXPECT_EQ(program->resetState.CurrentServer, stored);
    EXPECT_EQ(SettingOf("Server"), stored);

    // Once a short name is current again, typing stops at 50 characters.
    program->resetState.CurrentServer = "FS1";
    WhenModal([](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        server.ServerName->clear();
        QTest::keyClicks(server.ServerName, QString(60, u'S'));
        QTest::mouseClick(server.OkButton, Qt::LeftButton);
    });
    form->ServerClick();
    EXPECT_EQ(program->resetState.CurrentServer, std::string(50, 'S'));
}

TEST_F(OptionsTest, RefusedServerWriteLeavesTheCurrentServer) {
    WriteSettings("[Initialization]\nServer=ZELVANE-FS1\n");
    Start();
    RefuseSettingsWrites();
    WhenModal([](QDialog& dialog) {
        auto& server = static_cast<TServerForm&>(dialog);
        server.ServerName->setText(QStringLiteral("FS9"));
        QTest::mouseClick(server.OkButton, Qt::LeftButton);
    });
    // The exception leaves ServerClick and CurrentServer keeps the old value, so the name is
    // written before it is taken into use.
    EXPECT_THROW(form->ServerClick(), platform::IniWriteError);
    EXPECT_EQ(program->resetState.CurrentServer, "ZELVANE-FS1");
}

// --- Set Password and Search. ---

TEST_F(OptionsTest, SetPasswordShowsTheNewPasswordDialogModally) {
    Start();
    bool shown = false;
    WhenModal([&](QDialog& dialog) {
        // The modal dialog must be the form's own PasswordForm, compared by address.
        shown = &dialog == form->PasswordForm.get();
        dialog.reject();
    });
    form->SetPassword->trigger();
    EXPECT_TRUE(shown);
    // Rejecting the dialog hides it again.
    EXPECT_FALSE(form->PasswordForm->isVisible());
}

TEST_F(OptionsTest, SearchAnswersThatItIsNotAvailable) {
    Start();
    // Called directly, the handler still answers with an error box even though the item is
    // disabled.
    form->Search1Click();
    ASSERT_EQ(ui.scripted.Boxes().size(), 1u);
    EXPECT_EQ(ui.scripted.Boxes()[0].text, "This option is not currently available.");
    EXPECT_EQ(ui.scripted.Boxes()[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(ui.scripted.Boxes()[0].buttons, platform::BoxButtons::Ok);
    EXPECT_FALSE(form->Search1->isEnabled());
    // A disabled item cannot be chosen.
    form->Search1->trigger();
    // Triggering a disabled action does nothing, so no second box appears.
    EXPECT_EQ(ui.scripted.Boxes().size(), 1u);
    // No top-level window is showing, so no search dialog opened; the main window was never shown
    // in this test.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

}  // namespace
}  // namespace zelvane::shell::testing
