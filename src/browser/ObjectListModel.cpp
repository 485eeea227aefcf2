/*
 * A flat list model over a vector of `PendingEntry`. Rows exist only at the top level. Appends are
 * wrapped in begin/end insert notifications and `Clear` in a model reset, so attached views stay
 * in step. `data` serves the text for the display and accessible roles, the tag pointer as an
 * integer, and a kind derived from the tag. `Text` and `Tag` use `at()`, so an out-of-range row
 * throws `std::out_of_range`.
 */
#include "browser/ObjectListModel.h"

#include <iterator>
#include <utility>

#include "browser/KindTag.h"

namespace zelvane::browser {

int ObjectListModel::rowCount(const QModelIndex& parent) const {
    // Any valid parent has no children, which keeps the model a plain list.
    return parent.isValid() ? 0 : Count();
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return {};
    const PendingEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return entry.text;
        case KindTagRole:
            // The pointer travels as an integer; readers cast it back. The model does not own the
            // tag, so the tag must outlive the row.
            return QVariant::fromValue(reinterpret_cast<quintptr>(entry.tag));
        case KindRole:
            // A row without a tag reports kind 0.
            return entry.tag ? KindOf(*entry.tag) : 0;
        default:
            return {};
    }
}

void ObjectListModel::Append(const QString& text, const KindTag* tag) {
    const int row = Count();
    // The notification must come before the vector changes, so views see row counts that agree
    // with the data.
    beginInsertRows({}, row, row);
    entries_.push_back(PendingEntry{text, tag});
    endInsertRows();
}

void ObjectListModel::AppendBlock(std::vector<PendingEntry> entries) {
    // An empty block returns early, because an insertion whose last row precedes its first is not
    // allowed.
    if (entries.empty()) return;
    const int first = Count();
    // With 5 rows present and 3 entries, first is 5 and last is 7.
    const int last = first + static_cast<int>(entries.size()) - 1;
    beginInsertRows({}, first, last);
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    endInsertRows();
}

void ObjectListModel::Clear() {
    // A reset tells views to drop every index at once.
    beginResetModel();
    entries_.clear();
    endResetModel();
}

const QString& ObjectListModel::Text(int row) const {
    return entries_.at(static_cast<std::size_t>(row)).text;
}

const KindTag* ObjectListModel::Tag(int row) const {
    return entries_.at(static_cast<std::size_t>(row)).tag;
}

}  // namespace zelvane::browser
