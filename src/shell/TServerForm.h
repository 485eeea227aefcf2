#pragma once

// TServerForm: asks for the file server where the reset service runs. Its
// buttons end the dialog by their results: OK 1, Cancel 2; Escape and the
// title bar's close button also give 2.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvane::shell {

class TServerForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxServerNameChars = 50;

    explicit TServerForm(QWidget* owner = nullptr);

    // Escape and the close button end the dialog with 2, not with 0.
    void reject() override;

    QLabel* Label1;
    QLineEdit* ServerName;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

}  // namespace zelvane::shell
