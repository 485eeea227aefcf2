/*
 * Builds the search dialog's controls at fixed design positions and wires its two buttons. Neither
 * button reads the fields; both just close the dialog.
 */
#include "shell/TSearchForm.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/ShellFonts.h"

namespace zelvane::shell {

// Title bar with system menu and close button only: no minimize, maximize or help button.
TSearchForm::TSearchForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Search"));
    setFont(SansSerifFont());
    // Fixed size, because every child's absolute geometry assumes this client area.
    setFixedSize(427, 167);

    Label1 = new QLabel(QStringLiteral("Start &from:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 48, 13);

    Label2 = new QLabel(QStringLiteral("&User:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 80, 25, 13);

    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(8, 136, 75, 25);
    // As the default button, OK is pressed by Enter anywhere in the dialog.
    OkButton->setDefault(true);

    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(96, 136, 75, 25);

    Context = new QLineEdit(QStringLiteral("[Root]"), this);
    Context->setObjectName(QStringLiteral("Context"));
    Context->setGeometry(8, 24, 377, 21);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(392, 24, 25, 25);
    // Loaded from the Qt resources; a missing image leaves the button blank.
    BitBtn1->setIcon(QIcon(QStringLiteral(":/shell/tree.png")));
    BitBtn1->setIconSize(QSize(20, 20));
    // A picture alone: screen readers still need a name for it.
    BitBtn1->setAccessibleName(QStringLiteral("Browse the tree"));

    CheckBox1 = new QCheckBox(QStringLiteral("Search entire sub&tree"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 56, 129, 17);

    UserID = new QLineEdit(this);
    UserID->setObjectName(QStringLiteral("UserID"));
    UserID->setGeometry(8, 96, 377, 21);

    // Buddies let the labels' mnemonics, Alt+F and Alt+U, move focus into the edits they name.
    Label1->setBuddy(Context);
    Label2->setBuddy(UserID);

    // Tab order runs OK, Cancel, Context, BitBtn1, CheckBox1, UserID, so OK comes first even
    // though it sits at the bottom.
    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, Context);
    setTabOrder(Context, BitBtn1);
    setTabOrder(BitBtn1, CheckBox1);
    setTabOrder(CheckBox1, UserID);

    connect(OkButton, &QPushButton::clicked, this, &TSearchForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSearchForm::CancelButtonClick);
}

// Closes without looking at Context, CheckBox1 or UserID.
void TSearchForm::OkButtonClick() {
    close();
}

void TSearchForm::CancelButtonClick() {
    close();
}

}  // namespace zelvane::shell
