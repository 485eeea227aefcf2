/*
 * Builds the shared program state and hands out browser views of it.
 */
#include "shell/Program.h"

#include <utility>

namespace zelvane::shell {

// protection reads this->paths, the moved-in member declared before it, because the parameter has
// already been moved from.
Program::Program(netclient::NetClient& client, platform::UserInterface& ui,
                 const platform::Clock& clock, platform::UserPaths paths)
    : client(client),
      ui(ui),
      clock(clock),
      paths(std::move(paths)),
      protection(this->paths.configFolder) {}

browser::Browser Program::Browse() {
    return browser::Browser{client, directory, tags, pendingNames, objectList, ui};
}

}  // namespace zelvane::shell
