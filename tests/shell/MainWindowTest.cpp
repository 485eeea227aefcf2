// The main window as the operator first sees it: caption, place, menus,
// controls and the layout rule.

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ShellFixture.h"
#include "browser/ObjectListView.h"

namespace zelvane::shell::testing {
namespace {

// Starts the program and shows its main window, waiting for exposure so that geometry and frame
// sizes are real.
class MainWindowTest : public ShellFixture {
protected:
    void SetUp() override {
        Start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The central widget is the client area whose size drives the layout rule.
    QWidget& Client() const { return *form->centralWidget(); }
};

TEST_F(MainWindowTest, CaptionIsZelvaneAndThirtyFiveSpaces) {
    const QString caption = form->windowTitle();
    // 42 characters: the 7 of "Zelvane" followed by 35 spaces.
    EXPECT_EQ(caption.size(), 42);
    EXPECT_EQ(caption, QStringLiteral("Zelvane                                   "));
}

TEST_F(MainWindowTest, OpensWhereDesignedWithItsOuterSize) {
    // frameGeometry includes the window manager's border, so a short wait lets the frame arrive
    // first.
    QTest::qWait(10);  // the size is fitted to the frame once the window is up
    EXPECT_EQ(form->frameGeometry(), QRect(97, 96, 479, 350));
    // Sizeable: no fixed size.
    EXPECT_NE(form->minimumSize(), form->maximumSize());
}

TEST_F(MainWindowTest, UsesTheProgramIconAndTheDesignFont) {
    const QImage icon(QStringLiteral(":/shell/zelvane.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // colorCount is 0 for a true-colour image, so these two bounds together require an indexed
    // picture of at most 16 colours.
    EXPECT_LE(icon.colorCount(), 16);
    EXPECT_GT(icon.colorCount(), 0);  // a palette picture
    EXPECT_TRUE(form->windowIcon().availableSizes().contains(QSize(32, 32)));

    EXPECT_EQ(form->font().families().value(0), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    // FormContext and Label1 are checked separately to show that they keep the window's 11-pixel
    // size.
    EXPECT_EQ(form->FormContext->font().pixelSize(), 11);
    EXPECT_EQ(form->Label1->font().pixelSize(), 11);
}

// Expected state of one menu action, in menu order; a separator has an empty caption.
struct MenuItem {
    const char* name;
    const char* caption;
    bool enabled;
    bool checkable;
    bool separator;
};

TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndNoShortcutKeys) {
    const QList<QAction*> menus = form->menuBar()->actions();
    // Exactly two top-level menus, in this order.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0], form->Object1->menuAction());
    EXPECT_EQ(menus[1], form->Options1->menuAction());
    EXPECT_EQ(form->Object1->title(), QStringLiteral("&Object"));
    EXPECT_EQ(form->Options1->title(), QStringLiteral("O&ptions"));
    EXPECT_EQ(form->Object1->objectName(), QStringLiteral("Object1"));
    EXPECT_EQ(form->Options1->objectName(), QStringLiteral("Options1"));

    const MenuItem object[] = {{"Search1", "&Search", false, false, false},
                               {"Refresh1", "&Refresh", true, false, false},
                               {"N1", "", true, false, true},
                               {"Exit1", "E&xit", true, false, false}};
    const MenuItem options[] = {
        {"IntruderLockReset", "Reset &Intruder Lockout", true, true, false},
        {"IntruderLockONLY", "Reset Intruder Lockout ONLY", true, true, false},
        {"SetPassword", "Set &Password", true, false, false},
        {"Server", "&Server", true, false, false}};

    // Compares a menu's actions one by one with an expected table; a failed count ASSERT returns
    // from the lambda only, so it skips that menu's rows while the other menu is still checked.
    const auto check = [](const QMenu& menu, const auto& expected) {
        const QList<QAction*> items = menu.actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const MenuItem& item = expected[i];
            SCOPED_TRACE(item.name);
            EXPECT_EQ(items[i]->objectName(), QLatin1String(item.name));
            EXPECT_EQ(items[i]->text(), QLatin1String(item.caption));
            EXPECT_EQ(items[i]->isEnabled(), item.enabled);
            EXPECT_EQ(items[i]->isCheckable(), item.checkable);
            EXPECT_EQ(items[i]->isSeparator(), item.separator);
            // No action has a keyboard shortcut; the ampersands only mark menu accelerators.
            EXPECT_TRUE(items[i]->shortcut().isEmpty());
        }
    };
    check(*form->Object1, object);
    check(*form->Options1, options);
    // The form's member pointers must be the very actions that sit in the menus.
    EXPECT_EQ(form->Search1, form->Object1->actions()[0]);
    EXPECT_EQ(form->IntruderLockONLY, form->Options1->actions()[1]);
}

TEST_F(MainWindowTest, ControlsStackAndTabAsDesigned) {
    // Stacking order: the first child lies lowest.
    std::vector<QObject*> widgets;
    // Children come in creation order, which is also stacking order; non-widget children are
    // skipped.
    for (QObject* child : Client().children())
        if (child->isWidgetType()) widgets.push_back(child);
    ASSERT_EQ(widgets.size(), 4u);
    EXPECT_EQ(widgets[0], form->Bevel1);
    EXPECT_EQ(widgets[1], form->Label1);
    EXPECT_EQ(widgets[2], form->NDSObjectList);
    EXPECT_EQ(widgets[3], form->FormContext);

    // Only the list and the context field are in the tab chain.
    EXPECT_EQ(TabOrder(*form), (std::vector<std::string>{"NDSObjectList", "FormContext"}));

    EXPECT_EQ(form->Bevel1->pos(), QPoint(3, 3));
    EXPECT_EQ(form->Bevel1->frameShape(), QFrame::Box);
    EXPECT_EQ(form->Bevel1->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form->Label1->pos(), QPoint(8, 16));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Current Context:"));
    // Sized to its text.
    EXPECT_EQ(form->Label1->size(), form->Label1->sizeHint());
    EXPECT_EQ(form->NDSObjectList->pos(), QPoint(10, 40));
    EXPECT_EQ(form->FormContext->geometry().topLeft(), QPoint(88, 8));
    EXPECT_EQ(form->FormContext->height(), 21);
    // The context is shown to the operator, not edited by them.
    EXPECT_TRUE(form->FormContext->isReadOnly());
}

TEST_F(MainWindowTest, LayoutRuleFollowsTheClientArea) {
    // Label1 is fixed at 76 wide so that FormContext's width is predictable: 600 - 76 - 23 = 501.
    form->Label1->resize(76, 13);
    // A 600 by 400 client gives a list of 580 by 350 (20 and 50 less) and a bevel of 594 by 394 (6
    // less each way).
    Client().resize(600, 400);
    EXPECT_EQ(form->NDSObjectList->size(), QSize(580, 350));
    EXPECT_EQ(form->Bevel1->size(), QSize(594, 394));
    EXPECT_EQ(form->FormContext->width(), 501);
    EXPECT_EQ(form->FormContext->height(), 21);
    // Nothing moves.
    EXPECT_EQ(form->NDSObjectList->pos(), QPoint(10, 40));
    EXPECT_EQ(form->FormContext->pos(), QPoint(88, 8));
    EXPECT_EQ(form->Bevel1->pos(), QPoint(3, 3));
}

TEST_F(MainWindowTest, ClientAreaSmallerThanTheMarginsGivesEmptyControls) {
    form->Label1->resize(76, 13);
    // For the list, 15 - 20 and 30 - 50 go negative and clamp to 0; the bevel gets 9 by 24;
    // FormContext's 15 - 76 - 23 also clamps to 0.
    Client().resize(15, 30);
    EXPECT_EQ(form->NDSObjectList->size(), QSize(0, 0));
    EXPECT_EQ(form->Bevel1->size(), QSize(9, 24));
    EXPECT_EQ(form->FormContext->width(), 0);
}

TEST_F(MainWindowTest, ResizingTheWindowKeepsTheMargins) {
    form->resize(700, 500);
    // The wait lets the resize reach the client area before its size is read.
    QTest::qWait(10);
    const QSize client = Client().size();
    // The client spans the window's full width, so the margins apply to the window's own width.
    ASSERT_EQ(client.width(), 700);
    EXPECT_EQ(form->NDSObjectList->size(), client - QSize(20, 50));
    EXPECT_EQ(form->Bevel1->size(), client - QSize(6, 6));
    EXPECT_EQ(form->FormContext->width(), client.width() - form->Label1->width() - 23);
}

using HiddenMainWindowTest = ShellFixture;

TEST_F(HiddenMainWindowTest, LayoutRuleHasRunBeforeTheFirstShowing) {
    Start();
    ASSERT_FALSE(form->isVisible());
    const QSize client = form->centralWidget()->size();
    // The client area must already have a real width, so the matching margins show the rule ran
    // without any showing.
    ASSERT_GT(client.width(), 100);
    EXPECT_EQ(form->NDSObjectList->size(), client - QSize(20, 50));
    EXPECT_EQ(form->Bevel1->size(), client - QSize(6, 6));
    EXPECT_EQ(form->FormContext->width(), client.width() - form->Label1->width() - 23);
}

}  // namespace
}  // namespace zelvane::shell::testing
