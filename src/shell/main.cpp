// Zelvane: the program's entry. Builds the program-wide state and runs the
// start-up order: application object, locale set-up, splash screen, main
// window, search dialog, message loop; the windows are destroyed on the way
// out, the main window's destruction sequence with them.

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "netclient/ldap/LdapClient.h"
#include "netclient/sim/EmbeddedNetwork.h"
#include "platform/Clock.h"
#include "platform/UserPaths.h"
#include "platform/ZelvaneApplication.h"
#include "shell/LocaleSetUp.h"
#include "shell/Program.h"
#include "shell/TSearchForm.h"
#include "shell/TSplashScreen.h"
#include "shell/TZelvaneForm.h"

int main(int argc, char** argv) {
    using namespace zelvane;

    // 1. The application object and its message box.
    platform::ZelvaneApplication app(argc, argv);
    platform::UserInterface& ui = app.Ui();

    const platform::SystemClock clock;
    platform::UserPaths paths;
    try {
        paths = platform::CurrentUserPaths();
    } catch (const std::exception& error) {
        // Without a home folder there is no fixed place for the settings.
        ui.ShowError(std::string(error.what()) + ".");
        return 1;
    }

    // The directory that ~/.config/zelvane/client.conf names, or else the
    // embedded network. A client.conf that cannot be used gives a client
    // whose start fails, so the operator is told rather than silently moved
    // to the demo directory.
    std::unique_ptr<netclient::NetClient> network =
        netclient::ldap::OpenConfiguredClient(paths.configFolder, nullptr);
    if (!network) network = netclient::sim::EmbeddedNetwork::Demo();

    // The state the whole run shares.
    shell::Program program(*network, ui, clock, std::move(paths));

    // 2. The client's locale set-up.
    shell::SetUpLocale(program.client);

    // 3. The splash screen, until its timer closes it.
    shell::TSplashScreen splashScreen;
    splashScreen.exec();

    // 5. The main window: its creation sequence runs now, before it shows.
    shell::TZelvaneForm zelvaneForm(program);
    // When the client could not start, its own reason follows the failed
    // call's box (a missing login, an unusable client.conf).
    if (!program.directory.DirContext.has_value()) {
        const std::string reason = program.client.LastErrorText();
        if (!reason.empty()) ui.ShowError(reason);
    }

    // 6. The search dialog, hidden for the whole run.
    shell::TSearchForm searchForm;

    // 7. The message loop, with the main window visible, until it closes.
    zelvaneForm.show();
    return app.exec();
    // 8. The windows go in reverse order of creation; the main window's
    // destructor runs its destruction sequence, once.
}
