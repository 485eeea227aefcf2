// The server dialog, the search dialog and the splash screen.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ShellFixture.h"
#include "shell/TSearchForm.h"
#include "shell/TServerForm.h"
#include "shell/TSplashScreen.h"

namespace zelvane::shell::testing {
namespace {

// One control's expected placement for ExpectControls; text set to nullptr checks the geometry
// alone, while an empty string requires the control to show no text.
struct Control {
    QWidget* widget;
    QRect geometry;
    const char* text;  // nullptr: no text to check
};

// Checks each control's geometry, then its text if one is given; the text is read from whichever
// of QLabel, QAbstractButton or QLineEdit the widget turns out to be, so a widget of any other
// kind compares as an empty string.
void ExpectControls(const std::vector<Control>& controls) {
    for (const Control& control : controls) {
        // The object name tags every failure below with the control it belongs to.
        SCOPED_TRACE(control.widget->objectName().toStdString());
        EXPECT_EQ(control.widget->geometry(), control.geometry);
        if (control.text == nullptr) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control.widget)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) text = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) text = edit->text();
        EXPECT_EQ(text, QString::fromUtf8(control.text));
    }
}

// Requires the flags of a plain dialog: a system menu and a close button, but no minimise,
// maximise or context-help button.
void ExpectDialogBorder(const QWidget& dialog) {
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    // A fixed border: the size cannot change.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

// --- Server dialog. ---

TEST(ServerFormTest, IsLaidOutAsDesigned) {
    TServerForm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zelvane Server"));
    EXPECT_EQ(dialog.size(), QSize(387, 106));
    ExpectDialogBorder(dialog);
    // Controls that set no font of their own inherit this 11-pixel size from the dialog.
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    ExpectControls({
        {dialog.Label1,
         {8, 8, 343, 13},
         "Enter the name of the file server where the Zelvane services are located:"},
        {dialog.ServerName, {8, 24, 369, 21}, ""},
        {dialog.OkButton, {112, 64, 75, 25}, "&Ok"},
        {dialog.CancelButton, {208, 64, 75, 25}, "&Cancel"},
    });
    // This 50-character limit is what OptionsTest relies on when it types 60 characters into the
    // field.
    EXPECT_EQ(dialog.ServerName->maxLength(), 50);
    // Being the default button is what lets Return in ServerName end the dialog as OK in the
    // ending cases below.
    EXPECT_TRUE(dialog.OkButton->isDefault());
    // Only the three focusable controls are listed; Label1 takes no part in the chain.
    EXPECT_EQ(TabOrder(dialog),
              (std::vector<std::string>{"ServerName", "OkButton", "CancelButton"}));
}

// One way of ending the server dialog: end acts on the shown dialog, and result is what exec()
// must return afterwards.
struct EndingCase {
    const char* name;
    std::function<void(TServerForm&)> end;
    int result;
};

class ServerFormEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ServerFormEndingTest, EndsWithItsResult) {
    TServerForm dialog;
    // WhenModal's callback receives the dialog as a QDialog once it is shown modally, so it is
    // cast back to TServerForm to reach the controls; exec() then returns whatever code that
    // action produced.
    WhenModal([this](QDialog& shown) { GetParam().end(static_cast<TServerForm&>(shown)); });
    EXPECT_EQ(dialog.exec(), GetParam().result);
    // However exec() ended, the window must be hidden afterwards.
    EXPECT_FALSE(dialog.isVisible());
}

// Five ways in two groups: the OK button and Return, through the default button, expect 1, while
// the Cancel button, Escape and the close button expect 2; each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Ways, ServerFormEndingTest,
    ::testing::Values(
        EndingCase{"OkButton",
                   [](TServerForm& d) { QTest::mouseClick(d.OkButton, Qt::LeftButton); }, 1},
        EndingCase{"Enter", [](TServerForm& d) { QTest::keyClick(d.ServerName, Qt::Key_Return); },
                   1},
        EndingCase{"CancelButton",
                   [](TServerForm& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); }, 2},
        EndingCase{"Escape", [](TServerForm& d) { QTest::keyClick(d.ServerName, Qt::Key_Escape); },
                   2},
        EndingCase{"CloseButton", [](TServerForm& d) { d.close(); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Search dialog. ---

TEST(SearchFormTest, IsLaidOutAsDesignedAndHidden) {
    // Constructing the dialog does not show it; it stays hidden until something calls show.
    TSearchForm dialog;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Search"));
    EXPECT_EQ(dialog.size(), QSize(427, 167));
    ExpectDialogBorder(dialog);
    ExpectControls({
        {dialog.Label1, {8, 8, 48, 13}, "Start &from:"},
        {dialog.Label2, {8, 80, 25, 13}, "&User:"},
        {dialog.OkButton, {8, 136, 75, 25}, "&Ok"},
        {dialog.CancelButton, {96, 136, 75, 25}, "&Cancel"},
        {dialog.Context, {8, 24, 377, 21}, "[Root]"},
        {dialog.BitBtn1, {392, 24, 25, 25}, ""},
        {dialog.CheckBox1, {8, 56, 129, 17}, "Search entire sub&tree"},
        {dialog.UserID, {8, 96, 377, 21}, ""},
    });
    EXPECT_FALSE(dialog.CheckBox1->isChecked());
    EXPECT_TRUE(dialog.OkButton->isDefault());
    // Focus starts at the buttons even though they sit at the bottom, then runs down the fields
    // from Context to UserID.
    EXPECT_EQ(TabOrder(dialog), (std::vector<std::string>{"OkButton", "CancelButton", "Context",
                                                          "BitBtn1", "CheckBox1", "UserID"}));

    // BitBtn1's picture comes from the resource file; its 20 by 20 size matches the icon size the
    // button is given.
    const QImage tree(QStringLiteral(":/shell/tree.png"));
    EXPECT_EQ(tree.size(), QSize(20, 20));
    EXPECT_EQ(tree.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(dialog.BitBtn1->iconSize(), QSize(20, 20));
    EXPECT_FALSE(dialog.BitBtn1->icon().isNull());
}

TEST(SearchFormTest, ButtonsHideTheDialogAndChangeNothing) {
    TSearchForm dialog;
    // Each button gets a freshly shown dialog: the previous click hid it, so the loop shows it
    // again and waits for exposure before clicking.
    for (QPushButton* button : {dialog.OkButton, dialog.CancelButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        // Neither OK nor Cancel writes into Context, which keeps its initial "[Root]".
        EXPECT_EQ(dialog.Context->text(), QStringLiteral("[Root]"));
    }
}

// --- Splash screen. ---

struct TitleCase {
    // The three title pieces' widths, and the left edges that TitleLayout must give them.
    int w1, w2, w3;
    TitleLefts expected;
};

class TitleLayoutTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleLayoutTest, PlacesThePieces) {
    const TitleCase& c = GetParam();
    // 385 is the splash screen's width, as the next test checks.
    const TitleLefts lefts = TitleLayout(c.w1, c.w2, c.w3, 385);
    EXPECT_EQ(lefts.left1, c.expected.left1);
    EXPECT_EQ(lefts.left2, c.expected.left2);
    EXPECT_EQ(lefts.left3, c.expected.left3);
}

// In every case the pieces follow one another with fixed gaps: left2 is left1 plus w1 plus 2, and
// left3 is left2 plus w2 plus 1, so 40, 50, 31 gives 255, 297, 348. Here left1 depends only on the
// total width, since 122 reached through w1 or through w3 both start at 253, and all-zero widths
// start at 315.
INSTANTIATE_TEST_SUITE_P(
    Widths, TitleLayoutTest,
    ::testing::Values(TitleCase{40, 50, 31, {255, 297, 348}},  // W 121: h 60, the last narrow one
                      TitleCase{40, 50, 32, {253, 295, 346}},  // W 122: h 61, the first wide one
                      TitleCase{20, 40, 20, {275, 297, 338}},
                      TitleCase{41, 50, 31, {253, 296, 347}},  // W 122 by another piece
                      TitleCase{0, 0, 0, {315, 317, 318}}));

TEST(SplashScreenTest, IsABorderlessWhiteWindowWithItsPictureAndLines) {
    TSplashScreen splash;
    // The window and its outline Shape1 share the 385 by 153 rectangle, so the outline runs along
    // the window's edge.
    EXPECT_EQ(splash.size(), QSize(385, 153));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(splash.Shape1->geometry(), QRect(0, 0, 385, 153));
    EXPECT_EQ(splash.Shape1->lineWidth(), 2);
    EXPECT_EQ(splash.Shape1->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(splash.Image1->geometry(), QRect(16, 8, 220, 120));
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(220, 120));

    // The name is split over three labels so that each piece can carry its own colour: red, black,
    // red.
    EXPECT_EQ(splash.Title1->text() + splash.Title2->text() + splash.Title3->text(),
              QStringLiteral("Zelvane"));
    EXPECT_EQ(splash.Title1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(splash.Title2->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(splash.Title3->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(splash.Title1->font().pixelSize(), 32);

    EXPECT_EQ(splash.Label5->text(), QStringLiteral("Version 1.40"));
    EXPECT_EQ(splash.Label5->pos(), QPoint(281, 80));
    EXPECT_EQ(splash.Label7->text(), QStringLiteral("32-bit Client"));
    EXPECT_EQ(splash.Label7->pos(), QPoint(283, 96));
    EXPECT_EQ(splash.Label5->font().pixelSize(), 13);
    EXPECT_EQ(splash.Label1->pos(), QPoint(48, 136));
    EXPECT_EQ(splash.Label1->font().pixelSize(), 9);
    EXPECT_FALSE(splash.Label1->text().isEmpty());
    // Every line fits inside the outline.
    for (QLabel* label : {splash.Label5, splash.Label7, splash.Label1})
        EXPECT_LE(label->geometry().right(), 383) << label->objectName().toStdString();
}

TEST(SplashScreenTest, ShowingLaysTheTitleOutByItsWidths) {
    TSplashScreen splash;
    // The title is placed once the splash is shown, so positions are read only after exposure.
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // The expected edges come from the labels' own widths, which equal their size hints after
    // showing, so the test holds whatever font metrics the platform gives.
    const TitleLefts expected =
        TitleLayout(splash.Title1->width(), splash.Title2->width(), splash.Title3->width(), 385);
    for (QLabel* title : {splash.Title1, splash.Title2, splash.Title3}) {
        EXPECT_EQ(title->size(), title->sizeHint()) << title->text().toStdString();
        EXPECT_EQ(title->y(), 8);
    }
    EXPECT_EQ(splash.Title1->x(), expected.left1);
    EXPECT_EQ(splash.Title2->x(), expected.left2);
    EXPECT_EQ(splash.Title3->x(), expected.left3);

    // Calling FormActivate again after the showing must not shift the pieces.
    splash.FormActivate();
    EXPECT_EQ(splash.Title1->x(), expected.left1);
    EXPECT_EQ(splash.Title3->x(), expected.left3);
    splash.close();
}

// The timer is already running straight after construction, before any show, so its three seconds
// count from creation.
TEST(SplashScreenTest, ClosingTimerRunsThreeSecondsFromCreation) {
    TSplashScreen splash;
    EXPECT_EQ(splash.ClosingTimer->interval(), 3000);
    EXPECT_TRUE(splash.ClosingTimer->isSingleShot());
    EXPECT_TRUE(splash.ClosingTimer->isActive());
}

TEST(SplashScreenTest, TimerTickEndsTheModalShowing) {
    TSplashScreen splash;
    // Fire the timer at once rather than after three seconds: its tick is
    // what ends the showing.
    QTimer::singleShot(0, &splash, [&splash] { splash.ClosingTimer->start(0); });
    // If the tick never closes the splash, the watchdog ends exec() with -1 after two seconds, so
    // a broken tick fails the test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &splash, [&splash] { splash.done(-1); });
    watchdog.start(2000);
    const int result = splash.exec();
    EXPECT_NE(result, -1) << "the tick did not close the splash screen";
    EXPECT_FALSE(splash.isVisible());
}

}  // namespace
}  // namespace zelvane::shell::testing
