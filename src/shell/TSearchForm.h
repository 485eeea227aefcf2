#pragma once

// TSearchForm: the search dialog. It is created hidden at start-up and no
// command shows it; its buttons only hide it again.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvane::shell {

class TSearchForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* owner = nullptr);

    void OkButtonClick();
    void CancelButtonClick();

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QLineEdit* Context;
    QPushButton* BitBtn1;
    QCheckBox* CheckBox1;
    QLineEdit* UserID;
};

}  // namespace zelvane::shell
