/*
 * Paints each row of the object list and reports its size. `paint` sets up the painter with the
 * list font, a background brush and a text pen chosen from the selected and enabled states. It
 * then hands the row's display text and its `KindRole` integer, with the shared `KindPictures`, to
 * `NDSObjectListDrawItem`. After restoring the painter, it draws the style's focus frame over the
 * focused row. `sizeHint` measures with the same font, so the reported width matches what is
 * drawn, and takes its height from `ObjectListView::kItemHeight`. Only a reference to the pictures
 * is kept, so the `KindPictures` passed in must outlive the delegate.
 */
#include "browser/ObjectListDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include "browser/KindPictures.h"
#include "browser/ObjectListModel.h"
#include "browser/ObjectListView.h"

namespace zelvane::browser {

// The font is built once here and reused by every `paint` and `sizeHint` call.
ObjectListDelegate::ObjectListDelegate(const KindPictures& pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures), font_(ListFont()) {}

QFont ObjectListDelegate::ListFont() {
    QFont font;
    // Families are tried in this order, and the first one installed is used; the style hint covers
    // the case where none of them is.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    // A pixel size, rather than a point size, keeps the text height fixed in device pixels, so it
    // fits the fixed row height.
    font.setPixelSize(13);
    return font;
}

void ObjectListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // A disabled view takes its colours from the palette's Disabled group, so the highlight dims
    // along with the widget.
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QBrush background = selected ? option.palette.brush(group, QPalette::Highlight)
                                       : option.palette.brush(group, QPalette::Base);

    painter->save();
    painter->setFont(font_);
    painter->setBackground(background);
    // In opaque mode, text drawn with this painter gets its background filled with the brush set
    // above.
    painter->setBackgroundMode(Qt::OpaqueMode);
    // Unselected text is black whatever the palette says; only selected text follows the palette.
    painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                             : QColor(Qt::black));
    NDSObjectListDrawItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
                          index.data(ObjectListModel::KindRole).toInt(), pictures_);
    // The painter is restored before the focus frame so that the style draws with its own pen and
    // font.
    painter->restore();

    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        // Copies only the `QStyleOption` base part (state, palette, direction, widget-related
        // fields) from the view's option.
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        // `KeyboardFocusChange` makes styles that show focus only after keyboard use draw the
        // frame anyway.
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = background.color();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QSize ObjectListDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                   const QModelIndex& index) const {
    const QFontMetrics metrics(font_);
    const int pictureWidth =
        pictures_.ForKind(index.data(ObjectListModel::KindRole).toInt()).width();
    // Width is the kind picture, a 3-pixel gap, the text advance and a 2-pixel margin: a 16-pixel
    // picture and text advancing 40 pixels give 16+3+40+2 = 61.
    const int width = pictureWidth + 3 + metrics.horizontalAdvance(index.data().toString()) + 2;
    return {width, ObjectListView::kItemHeight};
}

}  // namespace zelvane::browser
