#include "platform/ZelvaneApplication.h"

#include <exception>

#include "platform/UncaughtError.h"

namespace zelvane::platform {

ZelvaneApplication::ZelvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZelvaneApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverReportingErrors(*ui_, [&] { return QApplication::notify(receiver, event); });
}

bool ZelvaneApplication::DeliverReportingErrors(UserInterface& ui,
                                                const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& error) {
        // The handler has ended; the event counts as handled and the loop
        // goes on.
        ReportUncaughtError(ui, error, ApplicationTitle());
        return true;
    }
}

}  // namespace zelvane::platform
