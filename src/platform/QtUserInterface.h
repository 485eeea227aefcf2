#pragma once

// The message box and the program-wide cursor on Qt: QMessageBox and the
// application's override cursor.

#include <QMessageBox>
#include <memory>
#include <string_view>

#include "platform/UserInterface.h"

namespace zelvane::platform {

class QtUserInterface final : public UserInterface {
public:
    QtUserInterface() = default;
    ~QtUserInterface() override;
    QtUserInterface(const QtUserInterface&) = delete;
    QtUserInterface& operator=(const QtUserInterface&) = delete;

    int ShowMessage(std::string_view text, BoxKind kind, BoxButtons buttons,
                    std::string_view title = {}) override;
    void SetCursor(int cursor) override;

    // The box ShowMessage shows, built but not shown: title, icon, plain
    // text, OK (the default) and Cancel where asked, and the escape button.
    static std::unique_ptr<QMessageBox> BuildMessageBox(std::string_view text, BoxKind kind,
                                                        BoxButtons buttons,
                                                        std::string_view title = {});

    // Shows a built box modally, under the arrow cursor, and returns what
    // the operator chose.
    static int RunMessageBox(QMessageBox& box);

    // mrOk when pressed is the box's OK button; mrCancel for Cancel and for
    // no button at all (the box closed from its title bar).
    static int ResultOf(const QMessageBox& box, const QAbstractButton* pressed);

private:
    bool hourGlass_ = false;
};

}  // namespace zelvane::platform
