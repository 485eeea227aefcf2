#pragma once

// Draws NDSObjectList's entries: prepares the surface the way the list does
// for each entry (its font, black text on the base colour, or the highlight
// colours when selected), lets NDSObjectListDrawItem draw the entry, then
// frames the focused entry.

#include <QFont>
#include <QStyledItemDelegate>

namespace zelvane::browser {

class KindPictures;

class ObjectListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ObjectListDelegate(const KindPictures& pictures, QObject* parent = nullptr);

    // The list's font: MS Sans Serif, 13 pixels high, or a plain sans serif
    // where that family is missing.
    static QFont ListFont();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const KindPictures& pictures_;
    QFont font_;
};

}  // namespace zelvane::browser
