#pragma once

// The application object: a QApplication whose event delivery catches an
// error that a handler let escape, shows it through the program's message
// box and goes on with the next event. Handlers connected to signals are
// wrapped with Guarded (UncaughtError.h) as well, since an exception that
// crosses Qt's widget code skips that code's clean-up; this is the net for
// whatever is not.

#include <QApplication>
#include <functional>

#include "platform/QtUserInterface.h"
#include "platform/UserInterface.h"

namespace zelvane::platform {

class ZelvaneApplication final : public QApplication {
public:
    ZelvaneApplication(int& argc, char** argv);

    // Where uncaught errors are shown; Qt's own message box until set.
    void SetUserInterface(UserInterface* ui) { ui_ = ui != nullptr ? ui : &ownUi_; }
    UserInterface& Ui() const { return *ui_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // What notify does around Qt's own delivery: runs deliver, and when it
    // raises a std::exception reports it through ui and returns true, so
    // that the event loop goes on.
    static bool DeliverReportingErrors(UserInterface& ui, const std::function<bool()>& deliver);

private:
    QtUserInterface ownUi_;
    UserInterface* ui_ = &ownUi_;
};

}  // namespace zelvane::platform
