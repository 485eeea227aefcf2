/*
 * Maps entry kinds to the four resource pictures and draws one list entry. ForKind picks a picture
 * for each known kind and falls back to a shared null image. NDSObjectListDrawItem paints the
 * background, then the picture, then the text to the right of it.
 */
#include "browser/KindPictures.h"

#include <QPoint>
#include <algorithm>

namespace zelvane::browser {

namespace {

// A function-local static, because ForKind returns a reference that must outlive the call; its
// width is 0.
const QImage& NoPicture() {
    static const QImage none;
    return none;
}

}  // namespace

KindPictures::KindPictures()
    : user_(QStringLiteral(":/browser/pictures/UserImage.bmp")),
      ou_(QStringLiteral(":/browser/pictures/OUImage.bmp")),
      up_(QStringLiteral(":/browser/pictures/UpImage.bmp")),
      country_(QStringLiteral(":/browser/pictures/CImage.bmp")) {}

const QImage& KindPictures::ForKind(int kind) const {
    switch (kind) {
        case okUser:
            return user_;
        case okOrgUnit:
        case okOrganization:
            return ou_;
        case okParent:
            return up_;
        case okCountry:
            return country_;
        // Unknown kinds, including the 0 that KindOf gives for a malformed tag, get the null
        // picture.
        default:
            return NoPicture();
    }
}

void NDSObjectListDrawItem(QPainter& painter, const QRect& rect, const QString& text, int kind,
                           const KindPictures& pictures) {
    painter.fillRect(rect, painter.background());

    // A plain copy at the entry's corner, never scaled: a picture taller
    // than the entry reaches below it and the view decides what shows.
    const QImage& picture = pictures.ForKind(kind);
    if (!picture.isNull()) painter.drawImage(rect.topLeft(), picture);

    // The text starts after the picture plus a 3-pixel gap; with no picture the width is 0. For
    // example, UserImage (20 wide) at left 0 puts the text at 23.
    const int left = rect.left() + picture.width() + 3;
    const int top = rect.top() + 2;
    // The max calls turn a rectangle narrower than picture plus gap into zero width instead of a
    // negative one.
    const QRect textRect(left, top, std::max(0, rect.right() - left + 1),
                         std::max(0, rect.bottom() - top + 1));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     text);
}

}  // namespace zelvane::browser
