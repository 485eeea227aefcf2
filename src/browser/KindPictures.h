#pragma once

// The four pictures drawn at the left of the list's entries, loaded from the
// program's resources: UserImage 20x18, OUImage 20x17, UpImage 20x18,
// CImage 20x20; 8 bits per pixel with a 256-colour palette, white ground.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "browser/KindTag.h"

namespace zelvane::browser {

class KindPictures {
public:
    KindPictures();  // loads the four pictures

    const QImage& UserImage() const { return user_; }
    const QImage& OUImage() const { return ou_; }
    const QImage& UpImage() const { return up_; }
    const QImage& CImage() const { return country_; }

    // The picture drawn for a kind (OUImage for units and organizations).
    const QImage& ForKind(int kind) const;

private:
    QImage user_, ou_, up_, country_;
};

// Draws one entry: fills rect with the painter's current background brush,
// copies the kind's picture unscaled at rect's top-left (white ground
// included), and draws text at (left + W + 3, top + 2) in the painter's
// current font and pen.
void NDSObjectListDrawItem(QPainter& painter, const QRect& rect, const QString& text, int kind,
                           const KindPictures& pictures);

}  // namespace zelvane::browser
