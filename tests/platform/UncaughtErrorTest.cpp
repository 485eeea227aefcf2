/*
 * Tests how errors that escape a handler are reported. ReportUncaughtError turns an error into one
 * error box with an OK button and adds a full stop to the text. Guarded wraps a slot so that a
 * throw becomes such a box, titled with ApplicationTitle. DeliverReportingErrors does the same
 * around event delivery. ScriptedUserInterface records each box instead of showing it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "platform/IniFile.h"
#include "platform/UncaughtError.h"
#include "platform/ZelvaneApplication.h"
#include "support/ScriptedUserInterface.h"

namespace zelvane::platform {
namespace {

using testing::ScriptedUserInterface;

TEST(UncaughtErrorTest, ApplicationTitleIsTheProgramFilesBareName) {
    // The title is the running executable's file name without its folder; this test binary is
    // named test_platform.
    EXPECT_EQ(ApplicationTitle(), "test_platform");
}

TEST(UncaughtErrorTest, ErrorTextGetsAFullStopInAnErrorBoxTitledWithTheApplication) {
    ScriptedUserInterface ui;
    // An explicit title is passed, so the box carries "zelvane" rather than the program name.
    ReportUncaughtError(ui, IniWriteError("Unable to write to ZELVANE.INI"), "zelvane");
    ASSERT_EQ(ui.Boxes().size(), 1u);
    const testing::UiEvent box = ui.Boxes().front();
    EXPECT_EQ(box.text, "Unable to write to ZELVANE.INI.");
    EXPECT_EQ(box.title, "zelvane");
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
}

TEST(UncaughtErrorTest, GuardedHandlerReportsItsErrorAndTheProgramGoesOn) {
    ScriptedUserInterface ui;
    QPushButton button(QStringLiteral("Save"));
    int calls = 0;
    int laterCalls = 0;
    // Guarded passes on the clicked(bool) argument. Only the first call throws, because calls is 1
    // only then.
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded(ui, [&calls](bool checked) {
        EXPECT_FALSE(checked);
        ++calls;
        if (calls == 1) throw IniWriteError("Unable to write to ZELVANE.INI");
    }));
    // Connected second to the same signal. Its running on the first click shows that the throw was
    // caught inside the first slot and never broke off the signal's emission.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     Guarded(ui, [&laterCalls] { ++laterCalls; }));
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Unable to write to ZELVANE.INI.");
    // No title was given to Guarded, so the box takes the program's name.
    EXPECT_EQ(ui.Boxes()[0].title, "test_platform");
    EXPECT_EQ(ui.Boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(ui.Boxes()[0].buttons, BoxButtons::Ok);
    // The click's other handler still ran.
    EXPECT_EQ(laterCalls, 1);

    // The same handler runs again on the next click, this time without error.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(laterCalls, 2);
    // The second, successful click adds no box.
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

// An object whose event handler lets an error escape.
class ThrowingObject final : public QObject {
public:
    // Throws only for QEvent::User; every other event goes to QObject's own handling.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("Unable to write to X");
        return QObject::event(event);
    }
};

TEST(UncaughtErrorTest, EventDeliveryReportsAnEscapedErrorAndCountsTheEventHandled) {
    ScriptedUserInterface ui;
    ThrowingObject target;
    QEvent user(QEvent::User);
    // The thrown event is reported as one box and counted as handled, so the result is true.
    EXPECT_TRUE(ZelvaneApplication::DeliverReportingErrors(
        ui, [&] { return QApplication::instance()->notify(&target, &user); }));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Unable to write to X.");
    EXPECT_EQ(ui.Boxes()[0].title, "test_platform");

    // Events that raise nothing pass through with Qt's own answer.
    QEvent other(QEvent::None);
    // QObject::event does not handle QEvent::None, so notify's false passes through unchanged and
    // no box is added.
    EXPECT_FALSE(ZelvaneApplication::DeliverReportingErrors(
        ui, [&] { return QApplication::instance()->notify(&target, &other); }));
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

}  // namespace
}  // namespace zelvane::platform
