/*
 * Builds the server-name dialog and makes each way of ending it return OK or Cancel through done,
 * so the caller can tell them apart by result.
 */
#include "shell/TServerForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/UserInterface.h"
#include "shell/ShellFonts.h"

namespace zelvane::shell {

TServerForm::TServerForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ServerForm"));
    setWindowTitle(QStringLiteral("Zelvane Server"));
    setFont(SansSerifFont());
    // A fixed border: the client area keeps its design size.
    setFixedSize(387, 106);

    Label1 = new QLabel(
        QStringLiteral("Enter the name of the file server where the Zelvane services are located:"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 343, 13);

    // The edit first: it is first in tab order and has the focus when the
    // dialog opens.
    ServerName = new QLineEdit(this);
    ServerName->setObjectName(QStringLiteral("ServerName"));
    ServerName->setGeometry(8, 24, 369, 21);
    // Typing stops at kMaxServerNameChars (50) characters, and longer pasted text is cut to that
    // length as well.
    ServerName->setMaxLength(kMaxServerNameChars);

    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(112, 64, 75, 25);
    // Enter in the edit presses OK.
    OkButton->setDefault(true);

    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(208, 64, 75, 25);

    // Tab runs edit, OK, Cancel.
    setTabOrder(ServerName, OkButton);
    setTabOrder(OkButton, CancelButton);

    // done both hides the dialog and sets the result that exec returns.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

// Without this override, QDialog's reject would end the dialog with Rejected, which is 0.
void TServerForm::reject() {
    done(platform::mrCancel);
}

}  // namespace zelvane::shell
