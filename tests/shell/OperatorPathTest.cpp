// The whole program on the demo directory, driven as an operator drives it:
// mouse on the list, answers in the boxes.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ShellFixture.h"
#include "browser/ObjectListView.h"

namespace zelvane::shell::testing {
namespace {

class OperatorPathTest : public ShellFixture {
protected:
    // RandomPassword=0 with Password=Welcome1 makes resets use that fixed password, which the
    // tests then find on the user, and ResetIntruderLockout=1 also clears the lockout.
    void SetUp() override {
        // An operator who chose a password and to clear lockouts too.
        WriteSettings(
            "[Initialization]\nRandomPassword=0\nPassword=Welcome1\nResetIntruderLockout=1\n");
        Start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Finds the row that shows a text; when it is absent it records a failure and returns row 0 so
    // the caller can still run.
    int RowOf(const std::string& text) const {
        const std::vector<Entry> entries = Entries();
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].first == text) return static_cast<int>(row);
        ADD_FAILURE() << text << " is not listed";
        return 0;
    }

    // Clicks the row's centre before double-clicking it, the sequence a real mouse delivers, on
    // the viewport where item events arrive.
    void DoubleClick(const std::string& text) {
        browser::ObjectListView& list = *form->NDSObjectList;
        const QPoint centre = list.visualRect(program->objectList.index(RowOf(text))).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
    }
};

TEST_F(OperatorPathTest, DoubleClickOnTheLockedUserResetsIt) {
    ASSERT_EQ(network->IsLockedOut(kLockedUser), true);
    // The scripted answer goes to the first box that asks, the confirmation.
    ui.scripted.Answer(platform::mrOk);  // the confirmation

    DoubleClick("LockedLucy");

    const auto boxes = ui.scripted.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, platform::BoxKind::Warning);
    EXPECT_EQ(boxes[0].buttons, platform::BoxButtons::OkCancel);
    EXPECT_EQ(boxes[0].text, "User \"LockedLucy\" will be reset with password \"Welcome1\".");
    EXPECT_EQ(boxes[1].kind, platform::BoxKind::Information);
    EXPECT_EQ(boxes[1].text, "The user has been reset successfully.");

    EXPECT_EQ(network->PasswordOf(kLockedUser), "Welcome1");
    EXPECT_EQ(network->IsLockedOut(kLockedUser), false);
    // A reset leaves the list and the context as they were.
    EXPECT_EQ(form->FormContext->text(), QStringLiteral("Sales.Corp"));
    // The row is unchanged: nothing was reloaded or reordered.
    EXPECT_EQ(RowOf("LockedLucy"), 8);
}

TEST_F(OperatorPathTest, CancelledConfirmationSendsNothing) {
    ui.scripted.Answer(platform::mrCancel);
    DoubleClick("LockedLucy");
    EXPECT_EQ(BoxTexts().back(), "Password reset has been canceled at your request.");
    // No extension request was sent.
    EXPECT_EQ(CountCalls("ExtensionRequest"), 0);
    EXPECT_EQ(network->IsLockedOut(kLockedUser), true);
}

TEST_F(OperatorPathTest, LockoutOnlyModeFromTheMenuReachesTheRequest) {
    // Going through the menu, not the handler, exercises the action's wiring as well.
    form->IntruderLockONLY->trigger();
    ui.scripted.Answer(platform::mrOk);
    DoubleClick("LockedLucy");
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[0], "Intruder lockout for user \"LockedLucy\" will be reset.");
    EXPECT_EQ(network->IsLockedOut(kLockedUser), false);
    // In lockout-only mode the lockout is cleared but the password is left alone.
    EXPECT_NE(network->PasswordOf(kLockedUser), "Welcome1");
}

TEST_F(OperatorPathTest, ServerChosenInTheDialogIsWhereTheRequestGoes) {
    // The dialog's field is found by object name, so this test needs only a ServerName field.
    WhenModal([](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("ServerName"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("ZELVANE-FS2"));  // has no reset service
        dialog.done(platform::mrOk);
    });
    form->Server->trigger();
    ui.scripted.Answer(platform::mrOk);
    DoubleClick("LockedLucy");
    // The request goes to the server chosen in the dialog, which lacks the services, so the user
    // stays locked.
    EXPECT_EQ(BoxTexts().back(), "Zelvane services are not available on server \"ZELVANE-FS2\".");
    EXPECT_EQ(network->IsLockedOut(kLockedUser), true);
}

TEST_F(OperatorPathTest, DoubleClickOnAContainerMovesIntoItAndBackUp) {
    // Entering a container puts its name in front of the context and lists ".." first.
    DoubleClick("East");
    EXPECT_EQ(form->FormContext->text(), QStringLiteral("East.Sales.Corp"));
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", browser::okParent},
                                             {"eddie", browser::okUser},
                                             {"Erin", browser::okUser},
                                             {"EVA", browser::okUser}}));
    DoubleClick("..");
    EXPECT_EQ(form->FormContext->text(), QStringLiteral("Sales.Corp"));
    EXPECT_EQ(Entries().size(), 9u);
    // Moving through containers shows no message boxes.
    EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
}  // namespace zelvane::shell::testing
