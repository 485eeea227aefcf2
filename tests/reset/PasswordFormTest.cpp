// The new-password dialog: its look, the mode switch, what OK checks and
// writes, and the passwords MakePassword makes.

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "reset/PasswordForm.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestSupport.h"

namespace zelvane::reset {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::ScriptedUserInterface;
using testing::TempFolder;

// The only section the dialog reads and writes in these tests.
constexpr char kSection[] = "Initialization";

// Gives nullopt when the file cannot be opened, so a test can compare the whole text, or its
// absence, in one check.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode keeps "\n" as written, so later byte-for-byte comparisons hold.
void WriteWholeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class PasswordFormTest : public ::testing::Test {
protected:
    fs::path IniPath() const { return settings.Path() / "ZELVANE.INI"; }
    // Reads through the same IniFile class the program uses, looking for ZELVANE.INI in the
    // settings folder.
    platform::IniFile Ini() const { return platform::IniFile("ZELVANE.INI", settings.Path()); }
    // "<missing>" marks a key that is not in the file, as opposed to one that is present and
    // empty.
    std::string Key(const char* key) const { return Ini().ReadString(kSection, key, "<missing>"); }

    // Selects random mode first, because the length edits are enabled only in that mode.
    // FMinLength and FMaxLength are not touched; OK parses the edits into them.
    void EnterLengths(const char* minText, const char* maxText) {
        form.RandPass->setChecked(true);
        form.MinLen->setText(QString::fromUtf8(minText));
        form.MaxLen->setText(QString::fromUtf8(maxText));
    }

    // Members are built in declaration order, so the folders, protection, clock and ui all exist
    // before form, which is given them at construction.
    TempFolder settings;
    TempFolder config;
    platform::DataProtection protection{config.Path()};
    // The clock's millisecond count is the only seed MakePassword draws from, so the tests move it
    // with Set to get chosen draws.
    FixedClock clock{45'296'789};
    ScriptedUserInterface ui;
    TPasswordForm form{nullptr, settings.Path(), protection, clock, ui};
};

// --- Look ---

TEST_F(PasswordFormTest, WindowLooksAsDesigned) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("New Password"));
    // Equal minimum and maximum sizes fix the window at 231 by 189.
    EXPECT_EQ(form.minimumSize(), QSize(231, 189));
    EXPECT_EQ(form.maximumSize(), QSize(231, 189));

    // A bare title bar with no system menu and no close, minimise, maximise or help buttons, so
    // the window offers no way out except OK.
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    EXPECT_EQ(form.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Password->font().pixelSize(), 11);

    // A fresh form holds zero lengths and an empty new password.
    EXPECT_EQ(form.FMinLength, 0);
    EXPECT_EQ(form.FMaxLength, 0);
    EXPECT_EQ(form.FNewPassword, "");
}

TEST_F(PasswordFormTest, ControlsSitWhereDesigned) {
    struct Control {
        const char* name;
        QWidget* widget;
        QRect geometry;
        QString caption;  // buttons' and labels' text; empty for edits
        bool enabled;
    };
    // Geometries are in the form's coordinates. The length row starts disabled because specify
    // mode is selected at first.
    const Control controls[] = {
        {"SpecPass", form.SpecPass, {8, 8, 113, 17}, QStringLiteral("&Specify Password"), true},
        {"Label1", form.Label1, {48, 48, 49, 13}, QStringLiteral("Password:"), true},
        {"Password", form.Password, {104, 40, 113, 21}, {}, true},
        {"RandPass", form.RandPass, {8, 80, 113, 17}, QStringLiteral("&Random Password"), true},
        {"Label2", form.Label2, {61, 120, 36, 13}, QStringLiteral("Length:"), false},
        {"MinLen", form.MinLen, {104, 112, 25, 21}, {}, false},
        {"Label3", form.Label3, {152, 120, 9, 13}, QStringLiteral("to"), false},
        {"MaxLen", form.MaxLen, {192, 112, 25, 21}, {}, false},
        {"OkButton", form.OkButton, {80, 160, 75, 25}, QStringLiteral("&Ok"), true},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->parentWidget(), &form);
        EXPECT_EQ(c.widget->geometry(), c.geometry);
        EXPECT_EQ(c.widget->isEnabled(), c.enabled);
        // Only buttons and labels are checked for text; the edits carry an empty caption that is
        // ignored.
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
        } else if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            EXPECT_EQ(label->text(), c.caption);
        }
    }

    EXPECT_TRUE(form.SpecPass->isChecked());
    EXPECT_FALSE(form.RandPass->isChecked());
    EXPECT_EQ(form.Password->maxLength(), 10);
    EXPECT_EQ(form.Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.MinLen->maxLength(), 2);
    EXPECT_EQ(form.MaxLen->maxLength(), 2);
    EXPECT_TRUE(form.OkButton->isDefault());
    // OK is the only push button: there is no Cancel.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1);
}

TEST_F(PasswordFormTest, TabOrder) {
    const std::vector<QWidget*> expected = {form.Password, form.OkButton, form.SpecPass,
                                            form.RandPass, form.MinLen,   form.MaxLen};
    // Only these six widgets count as tab stops; the labels and any other widgets in the focus
    // chain are skipped.
    const std::set<QWidget*> stops(expected.begin(), expected.end());
    std::vector<QWidget*> order;
    QWidget* widget = form.Password;
    // Follows the focus chain from Password until it comes back round or all six stops are
    // collected, whichever comes first.
    do {
        if (stops.count(widget)) order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != form.Password && order.size() < expected.size());
    EXPECT_EQ(order, expected);
}

TEST_F(PasswordFormTest, RadioButtonsAreOneGroup) {
    // Checking one radio button clears the other, so the two are exclusive.
    form.RandPass->setChecked(true);
    EXPECT_FALSE(form.SpecPass->isChecked());
    form.SpecPass->setChecked(true);
    EXPECT_FALSE(form.RandPass->isChecked());
}

// --- Mode switch ---

// Selecting a mode, by a click or by the program as the start-up settings
// do, switches which controls are enabled and touches nothing else.
TEST_F(PasswordFormTest, ModeSwitchEnablesTheModesControls) {
    // Values set beforehand, so that each switch can be shown to leave them alone.
    form.Password->setText(QStringLiteral("keep"));
    form.SetMinLength(3);
    form.SetMaxLength(5);
    form.FNewPassword = "earlier";

    struct Step {
        const char* how;
        void (*select)(TPasswordForm&);
        bool randomMode;
    };
    // Each mode is reached once by setChecked and once by a click, and the two must act the same.
    const Step steps[] = {
        {"RandPass selected by the program", [](TPasswordForm& f) { f.RandPass->setChecked(true); },
         true},
        {"SpecPass clicked", [](TPasswordForm& f) { f.SpecPass->click(); }, false},
        {"RandPass clicked", [](TPasswordForm& f) { f.RandPass->click(); }, true},
        {"SpecPass selected by the program", [](TPasswordForm& f) { f.SpecPass->setChecked(true); },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.how);
        step.select(form);
        EXPECT_EQ(form.Label1->isEnabled(), !step.randomMode);
        EXPECT_EQ(form.Password->isEnabled(), !step.randomMode);
        EXPECT_EQ(form.Label2->isEnabled(), step.randomMode);
        EXPECT_EQ(form.Label3->isEnabled(), step.randomMode);
        EXPECT_EQ(form.MinLen->isEnabled(), step.randomMode);
        EXPECT_EQ(form.MaxLen->isEnabled(), step.randomMode);

        EXPECT_EQ(form.Password->text(), QStringLiteral("keep"));
        EXPECT_EQ(form.MinLen->text(), QStringLiteral("3"));
        EXPECT_EQ(form.MaxLen->text(), QStringLiteral("5"));
        EXPECT_EQ(form.FMinLength, 3);
        EXPECT_EQ(form.FMaxLength, 5);
        EXPECT_EQ(form.FNewPassword, "earlier");
    }
    // Switching modes writes no settings file and shows no box.
    EXPECT_FALSE(fs::exists(IniPath()));
    EXPECT_TRUE(ui.Log().empty());
}

TEST_F(PasswordFormTest, SetLengthsStoreAndShowTheNumber) {
    // Any int32 is stored as given and shown as its decimal text, negatives included; the edit's
    // two-character limit does not apply to setText.
    form.SetMinLength(-5);
    form.SetMaxLength(7);
    EXPECT_EQ(form.FMinLength, -5);
    EXPECT_EQ(form.FMaxLength, 7);
    EXPECT_EQ(form.MinLen->text(), QStringLiteral("-5"));
    EXPECT_EQ(form.MaxLen->text(), QStringLiteral("7"));

    // A value the two-character edit cannot show whole is still held whole.
    form.SetMaxLength(INT32_MAX);
    EXPECT_EQ(form.FMaxLength, INT32_MAX);
}

// --- Showing ---

TEST_F(PasswordFormTest, EveryShowingSelectsThePassword) {
    form.Password->setText(QStringLiteral("old"));
    for (bool randomMode : {false, true}) {
        SCOPED_TRACE(randomMode ? "random mode" : "specify mode");
        if (randomMode) form.RandPass->setChecked(true);
        form.Password->deselect();
        form.show();
        // The whole password text is selected on each show, even in random mode where the edit is
        // disabled.
        EXPECT_EQ(form.Password->selectedText(), QStringLiteral("old"));
        form.hide();
    }
}

TEST_F(PasswordFormTest, EscapeDoesNotCloseTheDialog) {
    form.show();
    // Escape would normally reject a QDialog; here it must leave the dialog showing.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

// --- OK ---

TEST_F(PasswordFormTest, EnterInThePasswordPressesOk) {
    form.show();
    form.Password->setText(QStringLiteral("pw"));
    // Return in the password edit triggers the default OK button. Specify mode is still selected,
    // so RandomPassword is saved as "0".
    QTest::keyClick(form.Password, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Key("RandomPassword"), "0");
}

// Random mode: each failed check shows its box, leaves the dialog open,
// writes nothing, and leaves the fields as far as OK had parsed.
TEST_F(PasswordFormTest, OkRefusesBadLengths) {
    struct Case {
        const char* minText;
        const char* maxText;
        const char* box;
        std::int32_t minAfter;
        std::int32_t maxAfter;
    };
    constexpr std::int32_t kOldMin = 55;
    constexpr std::int32_t kOldMax = 66;
    // The checks run in this order: minimum parse, maximum parse, minimum above maximum, a zero
    // length, then more than 9. Only decimal digits with an optional "-" or leading blanks, or "$"
    // followed by hex ("$A" is 10), are accepted; "2 ", "-", "0x" and "+" are not. "2","0" fails
    // as min above max before the zero check is reached.
    const Case cases[] = {
        {"", "2", "The minimum password length is invalid.", kOldMin, kOldMax},
        {"ab", "2", "The minimum password length is invalid.", kOldMin, kOldMax},
        {"-", "2", "The minimum password length is invalid.", kOldMin, kOldMax},
        {"0x", "2", "The minimum password length is invalid.", kOldMin, kOldMax},
        {"2 ", "2", "The minimum password length is invalid.", kOldMin, kOldMax},
        {"3", "", "The maximum password length is invalid.", 3, kOldMax},
        {"3", "+", "The maximum password length is invalid.", 3, kOldMax},
        {"7", "3", "The minimum password length must be less than the maximum.", 7, 3},
        {"2", "0", "The minimum password length must be less than the maximum.", 2, 0},
        {"0", "2", "The minimum and maximum password length must be set.", 0, 2},
        {"0", "0", "The minimum and maximum password length must be set.", 0, 0},
        {"-1", "0", "The minimum and maximum password length must be set.", -1, 0},
        {"2", "10", "The password length cannot be more than 9 digits.", 2, 10},
        {"$A", "$B", "The password length cannot be more than 9 digits.", 10, 11},
        {"10", "99", "The password length cannot be more than 9 digits.", 10, 99},
    };
    // This text is compared byte for byte after each refusal, proving that a refused OK writes
    // nothing.
    const std::string before =
        "[Initialization]\nRandomPassword=0\nPassword=sealed1:abc\nMinPasswordLength=4\n";
    WriteWholeFile(IniPath(), before);
    form.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("min \"") + c.minText + "\", max \"" + c.maxText + "\"");
        ui.ClearLog();
        // Reset for each row, so minAfter and maxAfter show how far OK got. A bad minimum leaves
        // 55 and 66; a bad maximum has already stored the parsed minimum; later failures hold both
        // parsed numbers.
        form.FMinLength = kOldMin;
        form.FMaxLength = kOldMax;
        EnterLengths(c.minText, c.maxText);
        form.OkButton->click();

        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, c.box);
        EXPECT_EQ(ui.Boxes()[0].kind, platform::BoxKind::Error);
        EXPECT_EQ(ui.Boxes()[0].buttons, platform::BoxButtons::Ok);
        EXPECT_EQ(form.FMinLength, c.minAfter);
        EXPECT_EQ(form.FMaxLength, c.maxAfter);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.MinLen->text(), QString::fromUtf8(c.minText));
        EXPECT_EQ(form.MaxLen->text(), QString::fromUtf8(c.maxText));
        EXPECT_EQ(ReadWholeFile(IniPath()), before);
    }
}

TEST_F(PasswordFormTest, RefusedOkCreatesNoFile) {
    EnterLengths("7", "3");
    // Calls the handler directly. With no file beforehand, a refusal must not create one.
    form.OkButtonClick();
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{
                                 "The minimum password length must be less than the maximum."});
    EXPECT_FALSE(fs::exists(IniPath()));
}

// Random mode: accepted lengths are saved as numbers and the stored
// password stays as it was.
TEST_F(PasswordFormTest, OkSavesTheLengthsInRandomMode) {
    struct Case {
        const char* minText;
        const char* maxText;
        const char* minSaved;
        const char* maxSaved;
    };
    // Equal lengths, negatives, a leading blank, a leading zero and "$" hex are all accepted, and
    // are saved in plain decimal: " 3" becomes 3, "07" becomes 7, "$9" becomes 9.
    const Case cases[] = {
        {"2", "2", "2", "2"},   {"-1", "2", "-1", "2"}, {" 3", "07", "3", "7"},
        {"$1", "$9", "1", "9"}, {"9", "9", "9", "9"},   {"-9", "-1", "-9", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("min \"") + c.minText + "\", max \"" + c.maxText + "\"");
        // The sealed Password line must survive a random-mode save unchanged.
        WriteWholeFile(IniPath(), "[Initialization]\nPassword=sealed1:kept\n");
        ui.ClearLog();
        form.show();
        EnterLengths(c.minText, c.maxText);
        form.OkButton->click();

        EXPECT_TRUE(ui.Log().empty());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(Key("RandomPassword"), "1");
        EXPECT_EQ(Key("MinPasswordLength"), c.minSaved);
        EXPECT_EQ(Key("MaxPasswordLength"), c.maxSaved);
        EXPECT_EQ(Key("Password"), "sealed1:kept");
        // The fields hold the same parsed numbers that were saved.
        EXPECT_EQ(std::to_string(form.FMinLength), c.minSaved);
        EXPECT_EQ(std::to_string(form.FMaxLength), c.maxSaved);
    }
}

// Specify mode: no checks; the password is stored sealed, never as clear
// text, and the lengths stay as they were.
TEST_F(PasswordFormTest, OkSavesTheSealedPasswordInSpecifyMode) {
    // The empty password is sealed too: the stored value is sealed and unseals back to exactly
    // what was typed.
    for (const char* typed : {"Tr0ub4dor", ""}) {
        SCOPED_TRACE(std::string("password \"") + typed + "\"");
        WriteWholeFile(IniPath(),
                       "[Initialization]\nRandomPassword=1\nMinPasswordLength=4\n"
                       "MaxPasswordLength=6\n");
        form.show();
        form.SpecPass->setChecked(true);
        form.MinLen->setText(QStringLiteral("xx"));  // not looked at in this mode
        form.Password->setText(QString::fromUtf8(typed));
        form.OkButton->click();

        EXPECT_TRUE(ui.Log().empty());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(Key("RandomPassword"), "0");
        EXPECT_EQ(Key("MinPasswordLength"), "4");
        EXPECT_EQ(Key("MaxPasswordLength"), "6");
        const std::string stored = Key("Password");
        EXPECT_TRUE(platform::DataProtection::IsSealed(stored)) << stored;
        EXPECT_EQ(protection.Unseal(stored), std::optional<std::string>(typed));
        // The clear text must appear nowhere in the file. The check is skipped for the empty
        // password, which find would match at position 0.
        if (*typed != '\0') {
            EXPECT_EQ(ReadWholeFile(IniPath())->find(typed), std::string::npos);
        }
    }
}

// A refused write leaves OK through its error, the dialog open and the
// lengths as parsed.
TEST_F(PasswordFormTest, RefusedWriteRaisesAndKeepsTheDialogOpen) {
    // Making a folder at the file's path makes every write to ZELVANE.INI fail.
    fs::create_directory(IniPath());  // a folder where the file should be
    for (bool randomMode : {true, false}) {
        SCOPED_TRACE(randomMode ? "random mode" : "specify mode");
        form.show();
        if (randomMode) {
            EnterLengths("3", "5");
        } else {
            form.SpecPass->setChecked(true);
            form.Password->setText(QStringLiteral("secret"));
        }
        // Called directly, not through the button, so the IniWriteError reaches the test instead
        // of becoming a box.
        try {
            form.OkButtonClick();
            ADD_FAILURE() << "OK did not raise";
        } catch (const platform::IniWriteError& error) {
            EXPECT_STREQ(error.what(), "Unable to write to ZELVANE.INI");
        }
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(ui.Log().empty());
        // In random mode the lengths are parsed into the fields before the failed write and stay
        // there.
        if (randomMode) {
            EXPECT_EQ(form.FMinLength, 3);
            EXPECT_EQ(form.FMaxLength, 5);
        }
    }
}

// Pressed by the operator (a click, or Enter in the password), OK's refused
// write ends in the program's error box with a full stop, titled with the
// program's name; the dialog stays open and later keys are not written.
TEST_F(PasswordFormTest, RefusedWriteFromTheButtonShowsTheErrorBox) {
    struct Way {
        const char* name;
        void (*press)(TPasswordForm&);
    };
    // Both ways go through the button's own handling, unlike the direct OkButtonClick call in the
    // test above.
    const Way ways[] = {
        {"OK clicked", [](TPasswordForm& f) { f.OkButton->click(); }},
        {"Enter in the password",
         [](TPasswordForm& f) { QTest::keyClick(f.Password, Qt::Key_Return); }},
    };
    fs::create_directory(IniPath());  // a folder where the file should be
    form.show();
    form.SpecPass->setChecked(true);
    form.Password->setText(QStringLiteral("secret"));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ui.ClearLog();
        way.press(form);

        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, "Unable to write to ZELVANE.INI.");
        EXPECT_EQ(ui.Boxes()[0].kind, platform::BoxKind::Error);
        EXPECT_EQ(ui.Boxes()[0].buttons, platform::BoxButtons::Ok);
        // With no title given, the box is titled with this test program's file name, test_reset.
        EXPECT_EQ(ui.Boxes()[0].title, "test_reset");
        EXPECT_TRUE(form.isVisible());
        // The blocking folder is still there, so nothing replaced it during the failed write.
        EXPECT_TRUE(fs::is_directory(IniPath()));
    }
}

// --- MakePassword ---

TEST_F(PasswordFormTest, SpecifyModeSendsTheTypedText) {
    // Lengths are set to show they are ignored in specify mode: the typed text, commas, blanks or
    // nothing at all, is copied as is.
    form.SetMinLength(2);
    form.SetMaxLength(2);
    for (const char* typed : {"a,b c", ""}) {
        form.Password->setText(QString::fromUtf8(typed));
        // Preset so that an empty result shows the field was overwritten, not left alone.
        form.FNewPassword = "stale";
        form.MakePassword();
        EXPECT_EQ(form.FNewPassword, typed);
    }
}

// Over many milliseconds, every password lies in its range, and both ends
// of the range are reached: the all-nines number of the maximum never is.
TEST_F(PasswordFormTest, RandomPasswordsCoverTheirRange) {
    struct Case {
        std::int32_t minLength;
        std::int32_t maxLength;
        std::int64_t lowest;
        std::int64_t highest;
        int draws;
    };
    // Lowest is 10 to the power of min-1 and highest is 10 to the power of max, minus 2: 3 to 3
    // gives 100 to 998. A minimum of 0 or less counts as 1, so -1 to 2 gives 1 to 98. A maximum of
    // 0 with a minimum of 0 counts as 1 too, giving 1 to 8.
    const Case cases[] = {
        {2, 2, 10, 98, 2000},    {1, 1, 1, 8, 2000},         {1, 3, 1, 998, 20000},
        {-1, 2, 1, 98, 2000},    {INT32_MIN, 1, 1, 8, 2000}, {0, 0, 1, 8, 2000},
        {3, 3, 100, 998, 20000},
    };
    form.RandPass->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minLength) + " to " + std::to_string(c.maxLength));
        form.FMinLength = c.minLength;
        form.FMaxLength = c.maxLength;
        std::int64_t seenLowest = INT64_MAX;
        std::int64_t seenHighest = INT64_MIN;
        for (int ms = 0; ms < c.draws; ++ms) {
            // Each draw uses a clock value 7 ms after the last, so every call is seeded
            // differently.
            clock.Set(3'600'000 + ms * 7);
            form.MakePassword();
            const std::string& text = form.FNewPassword;
            ASSERT_FALSE(text.empty());
            // Digits only and no leading zero, so the text is a plain positive number whose length
            // is its digit count.
            ASSERT_NE(text[0], '0') << text;
            ASSERT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
            const std::int64_t value = std::stoll(text);
            ASSERT_GE(value, c.lowest);
            ASSERT_LE(value, c.highest);
            seenLowest = std::min(seenLowest, value);
            seenHighest = std::max(seenHighest, value);
        }
        EXPECT_EQ(seenLowest, c.lowest);
        EXPECT_EQ(seenHighest, c.highest);
    }
}

TEST_F(PasswordFormTest, NineDigitPasswordsStayInRange) {
    form.RandPass->setChecked(true);
    form.FMinLength = 1;
    form.FMaxLength = 9;
    for (int ms = 0; ms < 500; ++ms) {
        // The clock counts down from 86,399,999 here. The highest nine-digit draw stays at
        // 999,999,998.
        clock.Set(86'399'999 - ms);
        form.MakePassword();
        const std::int64_t value = std::stoll(form.FNewPassword);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 999'999'998);
    }
    // With both lengths at 9, each draw has exactly nine digits and is never all nines.
    form.FMinLength = 9;
    for (int ms = 0; ms < 500; ++ms) {
        clock.Set(ms);
        form.MakePassword();
        ASSERT_EQ(form.FNewPassword.size(), 9u) << form.FNewPassword;
        ASSERT_NE(form.FNewPassword, "999999999");
    }
}

// The generator is seeded from the clock on every call: one millisecond
// always gives its own number, whatever was drawn before.
TEST_F(PasswordFormTest, EachMillisecondGivesItsOwnNumber) {
    form.RandPass->setChecked(true);
    form.SetMinLength(4);
    form.SetMaxLength(6);

    clock.Set(1000);
    form.MakePassword();
    const std::string first = form.FNewPassword;
    form.MakePassword();
    // Drawing again without moving the clock must repeat the number, so no state carries over
    // between calls.
    EXPECT_EQ(form.FNewPassword, first) << "same millisecond";

    std::set<std::string> seen;
    for (int ms = 1001; ms < 1101; ++ms) {
        clock.Set(ms);
        form.MakePassword();
        seen.insert(form.FNewPassword);
    }
    // Of 100 new milliseconds, more than 90 must give different numbers; a few repeats are
    // allowed.
    EXPECT_GT(seen.size(), 90u) << "a new millisecond gives a new number";

    clock.Set(1000);
    form.MakePassword();
    // Returning to millisecond 1000 after other draws gives the first number again.
    EXPECT_EQ(form.FNewPassword, first) << "back to the first millisecond";
}

// Lengths the dialog refuses but the settings file can hold: no number is
// made, so the reset stops at the empty password.
TEST_F(PasswordFormTest, LengthsOutOfBoundsMakeNoPassword) {
    struct Case {
        std::int32_t minLength;
        std::int32_t maxLength;
    };
    // Lengths above 9, a minimum above the maximum, and int32 extremes all give an empty password.
    // A maximum of 0 counts here only when the minimum is above it, as in 2 to 0.
    const Case cases[] = {
        {10, 10}, {2, 10},        {10, 2},        {3, 2},         {2, 1},
        {2, 0},   {2, INT32_MIN}, {INT32_MAX, 2}, {2, INT32_MAX}, {INT32_MAX, INT32_MIN},
    };
    form.RandPass->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minLength) + " to " + std::to_string(c.maxLength));
        form.FMinLength = c.minLength;
        form.FMaxLength = c.maxLength;
        // Preset, so the empty result shows that MakePassword cleared the field rather than
        // leaving it alone.
        form.FNewPassword = "stale";
        form.MakePassword();
        EXPECT_EQ(form.FNewPassword, "");
    }
}

}  // namespace
}  // namespace zelvane::reset
