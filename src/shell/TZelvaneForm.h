#pragma once

// TZelvaneForm: the main window. Its creation sequence (FormCreate, run by
// the constructor before the window is visible) makes the dialogs, loads the
// settings, opens the directory context and lists the operator's default
// container; its destruction sequence (FormDestroy) runs once, when the
// window is destroyed at the end of the run.

#include <QMainWindow>
#include <memory>

#include "browser/KindPictures.h"
#include "platform/IniFile.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

namespace zelvane::browser {
class ObjectListView;
}

namespace zelvane::reset {
class TPasswordForm;
}

namespace zelvane::shell {

class Program;
class TServerForm;

class TZelvaneForm final : public QMainWindow {
    Q_OBJECT
public:
    // "Zelvane" followed by 35 spaces: 42 characters.
    static QString Caption();
    static constexpr int kDesignLeft = 97;
    static constexpr int kDesignTop = 96;
    static constexpr int kDesignWidth = 479;  // outer size, frame included
    static constexpr int kDesignHeight = 350;

    explicit TZelvaneForm(Program& program, QWidget* parent = nullptr);
    ~TZelvaneForm() override;

    // Handlers, named after their control and event.
    void ExitClick();
    void NDSObjectListDblClick();
    void FormCreate();
    void RefreshClick();
    void PasswordSetClick();
    void FormDestroy();
    void FormResize();
    void IntruderLockResetClick();
    void Search1Click();
    void ServerClick();
    void IntruderLockONLYClick();

    // Controls, in stacking order.
    QFrame* Bevel1;
    QLabel* Label1;
    browser::ObjectListView* NDSObjectList;
    QLineEdit* FormContext;

    // The main menu.
    QMenu* Object1;
    QAction* Search1;
    QAction* Refresh1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Options1;
    QAction* IntruderLockReset;
    QAction* IntruderLockONLY;
    QAction* SetPassword;
    QAction* Server;

    // Made by FormCreate and kept for the whole run; they have no parent
    // window, like every dialog of the program.
    std::unique_ptr<reset::TPasswordForm> PasswordForm;
    std::unique_ptr<TServerForm> ServerForm;
    // Open from FormCreate to FormDestroy.
    std::unique_ptr<platform::IniFile> SettingsFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void LoadSettings();
    // Steps 2 to 4 of a lockout toggle, once clicked's mark has been
    // inverted: clear the other mark if clicked has one, write both keys.
    void LockoutMarkInverted(QAction& clicked, QAction& other);
    void FitOuterSize();

    Program& program_;
    const browser::KindPictures pictures_;  // the hidden picture holders
    bool destroyed_ = false;
    bool shownOnce_ = false;
};

}  // namespace zelvane::shell
