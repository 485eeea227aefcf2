/*
 * Tests the Qt message boxes and the busy cursor. BuildMessageBox is checked on a box that is
 * never shown. ShowMessage blocks in a modal loop, so WhenABoxOpens first starts a polling timer
 * that finds the open box, copies what it shows into an OpenBox, and then presses a key or button
 * through PressOn to end the loop. The cursor tests read the application override cursor, and
 * their fixture pops any cursor a test leaves behind.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>

#include "platform/QtUserInterface.h"

namespace zelvane::platform {
namespace {

// No override cursor means the default one; the tests compare against nullopt for that case.
std::optional<Qt::CursorShape> OverrideShape() {
    if (const QCursor* cursor = QApplication::overrideCursor()) return cursor->shape();
    return std::nullopt;
}

// What a test saw of the box while it was open.
struct OpenBox {
    // Stays false when no box was found, which the tests assert first. cancelLeft keeps -1 when
    // the box has no Cancel button.
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::optional<Qt::CursorShape> cursor;
    QRect frame;
    QRect screenArea;
    bool wraps = false;
    int textHeight = 0;
    int okLeft = 0;
    int cancelLeft = -1;
};

// Waits for a message box to open, notes what it shows, then acts on it.
// A box the action leaves open is closed after a while, as a failure, so
// that a fault cannot hang the test.
void WhenABoxOpens(OpenBox& seen, std::function<void(QMessageBox*)> action) {
    // The timer has no parent and frees itself with deleteLater, either once it has found a box or
    // after 1000 empty polls 5 ms apart. When it gives up, seen.seen stays false and the test's
    // check on it fails.
    auto* timer = new QTimer;
    // The slot lambda is not mutable, so the poll count lives behind a shared pointer that every
    // call of the copied lambda can bump.
    auto tries = std::make_shared<int>(0);
    // The timer is the context object, so the connection ends when the timer is deleted. seen is
    // held by reference, which works because each test keeps its OpenBox in scope across the
    // blocking ShowMessage call.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, &seen, action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            if (++*tries > 1000) timer->deleteLater();
            return;
        }
        // Stopping before the action runs keeps the slot from firing again on the same box while
        // the action works on it.
        timer->stop();
        timer->deleteLater();
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // Taken while the box is up, so the cursor test can see what the box puts up, not what
        // comes back after it closes.
        seen.cursor = OverrideShape();
        seen.frame = box->frameGeometry();
        seen.screenArea = box->screen()->availableGeometry();
        // "qt_msgbox_label" is the object name Qt gives the text label inside a QMessageBox. Its
        // word wrap and height show how long text was laid out.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        seen.wraps = label->wordWrap();
        seen.textHeight = label->height();
        // Both left edges are mapped into the box's own coordinates, so comparing them tells which
        // button stands further left.
        seen.okLeft = box->button(QMessageBox::Ok)->mapTo(box, QPoint(0, 0)).x();
        if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
            seen.cancelLeft = cancel->mapTo(box, QPoint(0, 0)).x();
        action(box);
        // This guard is tied to the box, so it is dropped if the box goes first. Otherwise, after
        // 3 s, it fails the test and closes the box with done(0) so that ShowMessage can return.
        QTimer::singleShot(3000, box, [box] {
            if (!box->isVisible()) return;
            ADD_FAILURE() << "the box stayed open";
            box->done(0);
        });
    });
    // Started before the caller enters ShowMessage. The modal loop that ShowMessage runs is what
    // delivers the timeouts.
    timer->start(5);
}

// --- Building the box --------------------------------------------------------

struct BuildCase {
    // One build row: the kind and buttons asked for, with the window title and Qt icon expected
    // for that kind.
    BoxKind kind;
    BoxButtons buttons;
    const char* title;
    QMessageBox::Icon icon;
};

// Error maps to Critical and the title "Error"; the title and icon follow the kind whichever
// buttons are asked for.
const BuildCase kBuildCases[] = {
    {BoxKind::Error, BoxButtons::Ok, "Error", QMessageBox::Critical},
    {BoxKind::Information, BoxButtons::Ok, "Information", QMessageBox::Information},
    {BoxKind::Warning, BoxButtons::OkCancel, "Warning", QMessageBox::Warning},
    {BoxKind::Warning, BoxButtons::Ok, "Warning", QMessageBox::Warning},
    {BoxKind::Error, BoxButtons::OkCancel, "Error", QMessageBox::Critical},
};

TEST(QtUserInterfaceTest, BoxCarriesTheTitleIconAndButtonsOfItsKind) {
    for (const BuildCase& c : kBuildCases) {
        const bool withCancel = c.buttons == BoxButtons::OkCancel;
        SCOPED_TRACE(std::string(c.title) + (withCancel ? " OK/Cancel" : " OK"));
        // The markup and the entity prove the text is kept as plain text: it comes back unchanged
        // and the format is PlainText, so "<b>" is not rendered.
        const auto box = QtUserInterface::BuildMessageBox("Text <b>&amp;</b>", c.kind, c.buttons);
        EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), QStringLiteral("Text <b>&amp;</b>"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);

        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QAbstractButton* cancel = box->button(QMessageBox::Cancel);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        // Only OK, plus Cancel when asked for, exists. There is no Help button and no title-bar
        // help hint.
        EXPECT_EQ(box->buttons().size(), withCancel ? 2 : 1);
        EXPECT_EQ(box->button(QMessageBox::Help), nullptr);
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        // Enter goes to OK. Escape goes to Cancel when there is one, otherwise to OK.
        EXPECT_EQ(box->defaultButton(), ok);
        if (withCancel) {
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            EXPECT_EQ(box->escapeButton(), cancel);
        } else {
            EXPECT_EQ(cancel, nullptr);
            EXPECT_EQ(box->escapeButton(), ok);
        }
    }
}

// The fourth argument replaces the title only; the icon still comes from the kind.
TEST(QtUserInterfaceTest, GivenTitleReplacesTheKindsTitle) {
    const auto box =
        QtUserInterface::BuildMessageBox("Text", BoxKind::Error, BoxButtons::Ok, "zelvane");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("zelvane"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

TEST(QtUserInterfaceTest, OkStandsLeftOfCancelWhateverTheDesktopPrefers) {
    const auto box =
        QtUserInterface::BuildMessageBox("Reset?", BoxKind::Warning, BoxButtons::OkCancel);
    auto* buttonBox = box->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttonBox, nullptr);
    // QDialogButtonBox asks its style for SH_DialogButtonLayout. Getting WinLayout here puts OK
    // before Cancel under any platform style.
    EXPECT_EQ(buttonBox->style()->styleHint(QStyle::SH_DialogButtonLayout, nullptr, buttonBox),
              QDialogButtonBox::WinLayout);
}

// --- Answers -------------------------------------------------------------------

enum class Press { Escape, Enter, Ok, Cancel, CloseFromTitleBar };

// One answer row: a label, the buttons shown, how the box is closed, and the mr* result
// ShowMessage should return.
struct AnswerCase {
    const char* what;
    BoxButtons buttons;
    Press press;
    int result;
};

// With OK alone, Escape still answers mrOk, but closing from the title bar gives mrCancel.
const AnswerCase kAnswerCases[] = {
    {"OK alone, OK clicked", BoxButtons::Ok, Press::Ok, mrOk},
    {"OK alone, Enter", BoxButtons::Ok, Press::Enter, mrOk},
    {"OK alone, Escape", BoxButtons::Ok, Press::Escape, mrOk},
    {"OK alone, closed", BoxButtons::Ok, Press::CloseFromTitleBar, mrCancel},
    {"OK/Cancel, OK clicked", BoxButtons::OkCancel, Press::Ok, mrOk},
    {"OK/Cancel, Enter", BoxButtons::OkCancel, Press::Enter, mrOk},
    {"OK/Cancel, Cancel clicked", BoxButtons::OkCancel, Press::Cancel, mrCancel},
    {"OK/Cancel, Escape", BoxButtons::OkCancel, Press::Escape, mrCancel},
    {"OK/Cancel, closed", BoxButtons::OkCancel, Press::CloseFromTitleBar, mrCancel},
};

// Acts on the open box the way an operator would. Key clicks go to the box itself, and the button
// clicks need the button to exist.
void PressOn(QMessageBox* box, Press press) {
    switch (press) {
        case Press::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Press::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Press::Ok:
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            break;
        case Press::Cancel:
            QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            break;
        case Press::CloseFromTitleBar:
            // What the window system does for the title bar's close button.
            box->windowHandle()->close();
            break;
    }
}

// One interface serves every row. After each return the box must have been seen and no modal
// widget may remain, so a row cannot leak its box into the next.
TEST(QtUserInterfaceTest, BoxReturnsTheButtonPressed) {
    QtUserInterface ui;
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.what);
        OpenBox seen;
        WhenABoxOpens(seen, [press = c.press](QMessageBox* box) { PressOn(box, press); });
        // Returns only once the action queued by WhenABoxOpens has closed the box.
        EXPECT_EQ(ui.ShowMessage("Reset the user?", BoxKind::Warning, c.buttons), c.result);
        EXPECT_TRUE(seen.seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(QtUserInterfaceTest, OpenBoxShowsItsTextTitleAndIconWithOkLeftOfCancel) {
    QtUserInterface ui;
    OpenBox seen;
    WhenABoxOpens(seen, [](QMessageBox* box) { PressOn(box, Press::Cancel); });
    ui.ShowMessage("The user has been reset successfully.", BoxKind::Information,
                   BoxButtons::OkCancel, "zelvane");
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("zelvane"));
    EXPECT_EQ(seen.text, QStringLiteral("The user has been reset successfully."));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_LT(seen.okLeft, seen.cancelLeft);
}

TEST(QtUserInterfaceTest, BoxIsCentredAndWrapsLongTextAtHalfTheScreen) {
    QtUserInterface ui;
    QString longText;
    // Eighty words, "word0" to "word79", are far more than fit in half a screen, so this text has
    // to wrap.
    for (int i = 0; i < 80; ++i) longText += QStringLiteral("word%1 ").arg(i);
    const struct {
        const char* what;
        QString text;
        bool wraps;
    } cases[] = {{"short", QStringLiteral("NWDSWhoAmI failed."), false},
                 {"long", longText.trimmed(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenBox seen;
        WhenABoxOpens(seen, [](QMessageBox* box) { PressOn(box, Press::Ok); });
        ui.ShowMessage(c.text.toStdString(), BoxKind::Error, BoxButtons::Ok);
        ASSERT_TRUE(seen.seen);
        // For example, a 1920-pixel-wide available area gives 960, so the frame may be at most 961
        // wide. Wrapped text must also be at least 959 wide.
        const int half = seen.screenArea.width() / 2;
        EXPECT_EQ(seen.wraps, c.wraps);
        EXPECT_LE(seen.frame.width(), half + 1);
        if (c.wraps) {
            EXPECT_GE(seen.frame.width(), half - 1);
            // A label taller than three lines of the application font shows the text really
            // wrapped and did not just widen the box.
            EXPECT_GT(seen.textHeight, 3 * QFontMetrics(QApplication::font()).height());
        } else {
            // Short text keeps the box narrow: under 720 pixels on the 1920-pixel example.
            EXPECT_LT(seen.frame.width(), half * 3 / 4);
        }
        // One pixel of slack allows for rounding when the centres are halved.
        EXPECT_LE(std::abs(seen.frame.center().x() - seen.screenArea.center().x()), 1);
        EXPECT_LE(std::abs(seen.frame.center().y() - seen.screenArea.center().y()), 1);
    }
}

// --- Cursor --------------------------------------------------------------------

class QtCursorTest : public ::testing::Test {
protected:
    // Pops every override cursor left over, so the next test starts with none set.
    void TearDown() override {
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    }
};

// Two hourglass calls followed by one default leave no override cursor, so repeated hourglasses do
// not stack. A second default on an empty stack is harmless.
TEST_F(QtCursorTest, HourGlassIsOneLevelAndDefaultRemovesIt) {
    QtUserInterface ui;
    ui.SetCursor(crHourGlass);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    ui.SetCursor(crHourGlass);
    ui.SetCursor(crDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);
    ui.SetCursor(crDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(QtCursorTest, ArrowShowsWhileABoxIsOpenThenTheEarlierCursorReturns) {
    QtUserInterface ui;
    // The hourglass row runs first and the default row last, so the last cursor set is the default
    // and no override remains once the loop ends.
    for (const int before : {crHourGlass, crDefault}) {
        SCOPED_TRACE(before);
        ui.SetCursor(before);
        const std::optional<Qt::CursorShape> shapeBefore = OverrideShape();
        OpenBox seen;
        WhenABoxOpens(seen, [](QMessageBox* box) { PressOn(box, Press::Ok); });
        ui.ShowError("NWDSWhoAmI failed.");
        ASSERT_TRUE(seen.seen);
        // Whatever was set before, the open box shows the arrow, and the earlier shape returns
        // once ShowError is done.
        EXPECT_EQ(seen.cursor, Qt::ArrowCursor);
        EXPECT_EQ(OverrideShape(), shapeBefore);
    }
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(QtCursorTest, DestroyingTheInterfaceDropsItsHourGlass) {
    {
        // The hourglass is set inside a block, so the interface is destroyed before the check that
        // follows.
        QtUserInterface ui;
        ui.SetCursor(crHourGlass);
    }
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

}  // namespace
}  // namespace zelvane::platform
