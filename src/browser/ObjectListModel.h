#pragma once

// The entries of NDSObjectList: each a text and a reference to its kind tag,
// kept in the order in which they were appended. The text is in the display
// role, so views and screen readers name every entry.

#include <QAbstractListModel>
#include <vector>

#include "browser/PendingNames.h"

namespace zelvane::browser {

struct KindTag;

class ObjectListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KindTagRole = Qt::UserRole + 1;  // const KindTag* as quintptr
    static constexpr int KindRole = Qt::UserRole + 2;     // int, read from the tag

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Append(const QString& text, const KindTag* tag);
    // Appends a whole block as one insertion, so views redraw once.
    void AppendBlock(std::vector<PendingEntry> entries);
    void Clear();

    const QString& Text(int row) const;
    const KindTag* Tag(int row) const;
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<PendingEntry> entries_;
};

}  // namespace zelvane::browser
