/*
 * Tests ObjectListModel and ObjectListView together in a shown widget. Model rows hold a text and
 * a pointer to a KindTag owned by the shared KindTags, exposed through DisplayRole, KindRole and
 * KindTagRole. The view paints rows with KindPictures and emits entryActivated on a double-click
 * or on Return or Enter with a row selected. SetUp adds three rows, one by Append and two by
 * AppendBlock, then shows the view and waits until it is exposed so geometry, grabbed pixels and
 * input events are real.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "browser/KindPictures.h"
#include "browser/KindTag.h"
#include "browser/ObjectListModel.h"
#include "browser/ObjectListView.h"

namespace zelvane::browser {
namespace {

class ObjectListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tags are created before any row stores a pointer to one.
        tags.Create();
        model.Append(QStringLiteral(".."), &tags.For(okParent));
        model.AppendBlock({{QStringLiteral("Sales"), &tags.For(okOrgUnit)},
                           {QStringLiteral("Bob"), &tags.For(okUser)}});
        view.resize(300, 200);
        view.show();
        // A window that is never exposed aborts the test, since every check needs real geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Centre of a row in viewport coordinates, where the mouse events are sent.
    QPoint CentreOf(int row) const { return view.visualRect(model.index(row)).center(); }

    KindTags tags;
    KindPictures pictures;
    ObjectListModel model;
    ObjectListView view{model, pictures};
};

TEST_F(ObjectListViewTest, ModelCarriesTextAndKind) {
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Sales"));
    EXPECT_EQ(model.data(model.index(1), ObjectListModel::KindRole).toInt(), okOrgUnit);
    EXPECT_EQ(model.data(model.index(2), ObjectListModel::KindRole).toInt(), okUser);
    // The tag role carries the tag's address as a quintptr, the same object the shared tags hold.
    EXPECT_EQ(model.data(model.index(0), ObjectListModel::KindTagRole).value<quintptr>(),
              reinterpret_cast<quintptr>(&tags.For(okParent)));

    // Clearing the list leaves the shared tags alone.
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    // The tag still reports its kind after the rows pointing to it are gone.
    EXPECT_EQ(KindOf(tags.For(okUser)), okUser);
}

TEST_F(ObjectListViewTest, BlockArrivesAsOneInsertion) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.AppendBlock({{QStringLiteral("a"), &tags.For(okUser)},
                       {QStringLiteral("b"), &tags.For(okUser)},
                       {QStringLiteral("c"), &tags.For(okUser)}});
    // An empty block emits no signal, so exactly one insertion is expected.
    model.AppendBlock({});
    ASSERT_EQ(inserted.count(), 1);
    // The signal's first and last rows are 3 and 5 inclusive, following the three rows from SetUp.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 5);
    EXPECT_EQ(model.Text(5), QStringLiteral("c"));
}

TEST_F(ObjectListViewTest, EntriesAreEighteenPixelsHigh) {
    for (int row = 0; row < 3; ++row) {
        const QRect rect = view.visualRect(model.index(row));
        EXPECT_EQ(rect.height(), ObjectListView::kItemHeight);
        // Each row is kItemHeight high, stacked from 0 with no gap.
        EXPECT_EQ(rect.top(), row * ObjectListView::kItemHeight);
    }
}

TEST_F(ObjectListViewTest, SelectedEntryIsHighlightedAroundItsWhiteGroundPicture) {
    view.setCurrentIndex(model.index(1));
    view.clearFocus();  // no focus frame over the pixels checked below
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect selected = view.visualRect(model.index(1));
    const QRect plain = view.visualRect(model.index(2));
    const QPalette palette = view.palette();

    // Row 1 is the unit Sales; its 20 by 17 OUImage must appear unchanged, white ground included,
    // despite the selection.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(image.pixel(selected.left() + x, selected.top() + y),
                      pictures.OUImage().pixel(x, y))
                << x << "," << y;
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    // Column 21 is past the picture; the highlight may be the active or inactive one, as the
    // window need not be active.
    const QRgb besidePicture = image.pixel(selected.left() + 21, selected.top() + 1);
    EXPECT_TRUE(besidePicture == highlight.rgb() || besidePicture == inactive.rgb());
    EXPECT_EQ(image.pixel(plain.left() + 21, plain.top() + 1),
              palette.color(QPalette::Active, QPalette::Base).rgb());

    // Unselected text is drawn in black.
    bool black = false;
    // Searches the columns from the text start at left + 23 for a black pixel.
    for (int y = plain.top(); y <= plain.bottom(); ++y)
        for (int x = plain.left() + 23; x < plain.left() + 60; ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 0)) black = true;
    EXPECT_TRUE(black);
}

TEST_F(ObjectListViewTest, DoubleClickOnAnEntryActivatesIt) {
    QSignalSpy activated(&view, &ObjectListView::entryActivated);
    // A single click first selects row 2; the double-click must emit once.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CentreOf(2));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CentreOf(2));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(view.SelectedRow(), 2);
}

TEST_F(ObjectListViewTest, EnterActivatesTheSelectedEntryAndArrowsStillMove) {
    QSignalSpy activated(&view, &ObjectListView::entryActivated);
    view.setFocus();
    view.setCurrentIndex(model.index(0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.SelectedRow(), 1);

    QTest::keyClick(&view, Qt::Key_Return);
    // Return and keypad Enter each activate the selected row, giving two signals.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(activated.count(), 2);

    view.clearSelection();
    EXPECT_FALSE(view.SelectedRow().has_value());
    // With nothing selected, Return emits nothing.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 2);
}

}  // namespace
}  // namespace zelvane::browser
