/*
 * Checks the per-kind entry pictures and the routine that paints one list entry. KindPictures
 * holds one indexed picture per entry kind and hands it out through named accessors and through
 * ForKind; kPictures pairs each kind with its expected size and accessor. DrawItemTest paints one
 * entry with NDSObjectListDrawItem onto a fresh RGB32 surface, with the painter's font, background
 * and pen set as the list sets them. It then compares pixels: the picture copied unscaled at the
 * entry's corner, background up to the text column at left + 23, text ink placed as the font
 * metrics predict, and nothing painted outside the entry.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "browser/KindPictures.h"
#include "browser/KindTag.h"
#include "browser/ObjectListDelegate.h"

namespace zelvane::browser {
namespace {

// Three distinct colours, so any pixel tells whether it was left alone, painted as a plain entry's
// background or painted as a selected one.
constexpr QRgb kOutside = 0xFF404040;     // the surface around the entry
constexpr QRgb kBackground = 0xFFC040C0;  // an entry's background, neither white nor black
constexpr QRgb kHighlight = 0xFF000080;   // a selected entry's background

// One row of the picture table: an entry kind, the picture size expected for it, and the
// KindPictures accessor that should return that picture, called through a pointer to member.
struct PictureCase {
    int kind;
    int width;
    int height;
    const QImage& (KindPictures::*picture)() const;
};

// okOrgUnit and okOrganization both map to OUImage, so these five kinds cover four pictures; the
// same table drives the parameterised draw tests below.
const PictureCase kPictures[] = {
    {okUser, 20, 18, &KindPictures::UserImage},       {okOrgUnit, 20, 17, &KindPictures::OUImage},
    {okOrganization, 20, 17, &KindPictures::OUImage}, {okParent, 20, 18, &KindPictures::UpImage},
    {okCountry, 20, 20, &KindPictures::CImage},
};

// Lets gtest name each parameter by its kind instead of printing the struct's raw bytes, member
// pointer included.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << "kind " << c.kind;
}

TEST(KindPicturesTest, FourEightBitPicturesOnWhite) {
    const KindPictures pictures;
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.kind);
        // Calling through the member pointer means each row checks exactly the accessor it names.
        const QImage& picture = (pictures.*c.picture)();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(c.width, c.height));
        EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
        EXPECT_EQ(picture.colorCount(), 256);
        // The bottom-left pixel must be white: every picture sits on a white ground, which the
        // selected-entry test below relies on.
        EXPECT_EQ(picture.pixel(0, c.height - 1), qRgb(255, 255, 255));  // the white ground
        // Compares addresses, so ForKind must return the very image the accessor returns.
        EXPECT_EQ(&pictures.ForKind(c.kind), &picture);
    }
    // Kind 0 matches no row and must give a null image, the case DrawUnknownKindTest paints.
    EXPECT_TRUE(pictures.ForKind(0).isNull());
}

// The colours each picture is drawn in, as the operator would name them.
TEST(KindPicturesTest, PicturesShowTheirColours) {
    const KindPictures pictures;
    // Exact RGB match over every pixel; for an indexed image pixel() yields the palette colour, so
    // this compares colours, not indices.
    auto has = [](const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour) return true;
        return false;
    };
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0),
               green = qRgb(0, 128, 0), cyan = qRgb(0, 255, 255);
    EXPECT_TRUE(has(pictures.UserImage(), black) && has(pictures.UserImage(), red));
    EXPECT_TRUE(has(pictures.OUImage(), cyan) && has(pictures.OUImage(), yellow) &&
                has(pictures.OUImage(), green) && has(pictures.OUImage(), black));
    EXPECT_TRUE(has(pictures.UpImage(), yellow));
    EXPECT_TRUE(has(pictures.CImage(), black) && has(pictures.CImage(), red));
}

class DrawItemTest : public ::testing::TestWithParam<PictureCase> {
protected:
    // Offset from the surface's corner so the pixels left of, above and right of the entry stay
    // kOutside and can be checked; the entry spans x 10..209 and y 12..29.
    static constexpr QRect kEntry{10, 12, 200, 18};

    // Draws one entry as the list would, on a fresh surface.
    QImage Draw(const QString& text, int kind, QRgb background, QRgb pen) {
        // 260 by 60 leaves margin on every side of kEntry, including rows below it: a 20-row
        // picture reaches row 31, past the entry's bottom row 29.
        QImage image(260, 60, QImage::Format_RGB32);
        image.fill(kOutside);
        QPainter painter(&image);
        painter.setFont(ObjectListDelegate::ListFont());
        painter.setBackground(QColor::fromRgb(background));
        painter.setPen(QColor::fromRgb(pen));
        NDSObjectListDrawItem(painter, kEntry, text, kind, pictures);
        // Ends painting before the image is returned, so everything drawn is in the copy.
        painter.end();
        return image;
    }

    const KindPictures pictures;
};

TEST_P(DrawItemTest, PictureAtTheLeftEdgeAndTextAfterIt) {
    const PictureCase& c = GetParam();
    const QImage& picture = (pictures.*c.picture)();
    // A black pen on kBackground; the ink search below counts any pixel that is neither the
    // background nor the outside colour.
    const QImage image = Draw(QStringLiteral("Hq"), c.kind, kBackground, qRgb(0, 0, 0));

    // The whole picture, unscaled, at the entry's corner: rows beyond the
    // entry's height too, since this painter is not clipped to it.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(image.pixel(kEntry.left() + x, kEntry.top() + y), picture.pixel(x, y))
                << "picture pixel " << x << "," << y;

    // The rest of the entry is background up to the text; nothing outside it.
    for (int y = kEntry.top(); y <= kEntry.bottom(); ++y) {
        // Columns from the picture's right edge up to the text column; for a 20-wide picture these
        // are x = 30, 31 and 32.
        for (int x = kEntry.left() + picture.width(); x < kEntry.left() + 23; ++x) {
            ASSERT_EQ(image.pixel(x, y), kBackground) << x << "," << y;
        }
        // Below a shorter picture the entry's left column is background: OUImage has 17 rows, so
        // only row 29 is checked; the taller pictures reach past row 29 and skip this.
        if (y >= kEntry.top() + picture.height()) {
            ASSERT_EQ(image.pixel(kEntry.left(), y), kBackground) << y;
        }
    }
    // Corner checks: the entry's own bottom-right pixel is painted, while the pixels just right
    // of, left of and above it are not.
    EXPECT_EQ(image.pixel(kEntry.right(), kEntry.bottom()), kBackground);
    EXPECT_EQ(image.pixel(kEntry.right() + 1, kEntry.top()), kOutside);
    EXPECT_EQ(image.pixel(kEntry.left() - 1, kEntry.top()), kOutside);
    EXPECT_EQ(image.pixel(kEntry.right(), kEntry.top() - 1), kOutside);

    // The text's ink starts where a text drawn from (left + 23, top + 2) starts.
    int minX = image.width(), minY = image.height();
    // Rows below the entry are searched too, so ink drawn past its bottom would still be found.
    for (int y = kEntry.top(); y < image.height(); ++y)
        for (int x = kEntry.left() + 23; x <= kEntry.right(); ++x)
            if (image.pixel(x, y) != kBackground && image.pixel(x, y) != kOutside) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
            }
    const QFontMetrics metrics(ObjectListDelegate::ListFont());
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("Hq"));
    // A tolerance of 0 makes this exact. tightBoundingRect is measured from the baseline, so its
    // top is negative and the first ink row is the baseline (top + 2 + ascent) plus that top.
    EXPECT_NEAR(minX, kEntry.left() + 23 + ink.left(), 0);
    EXPECT_NEAR(minY, kEntry.top() + 2 + metrics.ascent() + ink.top(), 0);
}

TEST_P(DrawItemTest, SelectedEntryKeepsThePicturesWhiteGround) {
    const PictureCase& c = GetParam();
    const QImage& picture = (pictures.*c.picture)();
    // The selected look: highlight background and white pen.
    const QImage image = Draw(QStringLiteral("Hq"), c.kind, kHighlight, qRgb(255, 255, 255));

    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(image.pixel(kEntry.left() + x, kEntry.top() + y), picture.pixel(x, y));
    // The corner stays white, the picture's own ground, not the highlight; column 21 lies past
    // every 20-column picture and so shows the highlight.
    EXPECT_EQ(image.pixel(kEntry.left(), kEntry.top()), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(kEntry.left() + 21, kEntry.top()), kHighlight);
    EXPECT_EQ(image.pixel(kEntry.right(), kEntry.bottom()), kHighlight);
}

// Runs both draw tests once per row of kPictures.
INSTANTIATE_TEST_SUITE_P(Kinds, DrawItemTest, ::testing::ValuesIn(kPictures));

TEST(DrawUnknownKindTest, NoPictureOnlyBackgroundBeforeTheText) {
    const KindPictures pictures;
    QImage image(100, 30, QImage::Format_RGB32);
    image.fill(kOutside);
    QPainter painter(&image);
    painter.setFont(ObjectListDelegate::ListFont());
    painter.setBackground(QColor::fromRgb(kBackground));
    painter.setPen(Qt::black);
    // Kind 0 has no picture, so the first three columns of the 18-row entry must hold only
    // background; the text begins at x = 23, well clear of them.
    NDSObjectListDrawItem(painter, QRect(0, 0, 100, 18), QStringLiteral("H"), 0, pictures);
    painter.end();
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(image.pixel(x, y), kBackground);
}

}  // namespace
}  // namespace zelvane::browser
