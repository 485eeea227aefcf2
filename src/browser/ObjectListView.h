#pragma once

// NDSObjectList: an owner-drawn list of 18-pixel entries, each drawn as its
// kind's picture followed by its text. Double-click and Enter on the
// selected entry both raise entryActivated.

#include <QListView>
#include <optional>

namespace zelvane::browser {

class KindPictures;
class ObjectListModel;

class ObjectListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 18;

    ObjectListView(ObjectListModel& model, const KindPictures& pictures, QWidget* parent = nullptr);

    // The selected entry's row, if one is selected.
    std::optional<int> SelectedRow() const;

Q_SIGNALS:
    void entryActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace zelvane::browser
