/*
 * A single-selection `QListView` over an `ObjectListModel`, drawn by an `ObjectListDelegate`. It
 * is configured as a static, non-wrapping, non-editable list. Enter or Return, with no modifier
 * other than the keypad's, and a left double-click each emit `entryActivated`, but only while a
 * row is selected. Listeners then read `SelectedRow` to find which entry was activated.
 */
#include "browser/ObjectListView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "browser/ObjectListDelegate.h"
#include "browser/ObjectListModel.h"

namespace zelvane::browser {

ObjectListView::ObjectListView(ObjectListModel& model, const KindPictures& pictures,
                               QWidget* parent)
    : QListView(parent) {
    setModel(&model);
    // The delegate is parented to the view, so it is deleted with it.
    setItemDelegate(new ObjectListDelegate(pictures, this));
    setFont(ObjectListDelegate::ListFont());
    // With uniform sizes the view asks one row for its size hint and uses it for every row,
    // instead of measuring each.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setWrapping(false);
}

std::optional<int> ObjectListView::SelectedRow() const {
    const QItemSelectionModel* selection = selectionModel();
    if (!selection) return std::nullopt;
    const QModelIndexList rows = selection->selectedIndexes();
    if (rows.isEmpty()) return std::nullopt;
    // Single selection means at most one index is expected, so the first one is taken.
    return rows.first().row();
}

void ObjectListView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out so the numeric keypad's Enter counts; Shift+Enter and
    // other combinations go to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (SelectedRow()) Q_EMIT entryActivated();
        // Enter is consumed even with no selection, so the base class never acts on it.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ObjectListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first, so the click updates the selection before `SelectedRow` reads
    // it.
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && SelectedRow()) Q_EMIT entryActivated();
}

}  // namespace zelvane::browser
