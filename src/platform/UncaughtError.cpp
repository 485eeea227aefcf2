/*
 * Names the program after its executable file and reports an escaped exception's text in an
 * OK-only error box.
 */
#include "platform/UncaughtError.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zelvane::platform {

std::string ApplicationTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void ReportUncaughtError(UserInterface& ui, const std::exception& error,
                         std::string_view appTitle) {
    // An empty appTitle leaves the box with its kind's own title, "Error".
    ui.ShowMessage(std::string(error.what()) + ".", BoxKind::Error, BoxButtons::Ok, appTitle);
}

}  // namespace zelvane::platform
