#pragma once

#include <string>

namespace zelvane::reset {

// The server reset requests go to; empty means the default connection.
// Loaded from the settings, changed only by the Server command.
struct ResetState {
    std::string CurrentServer;
};

}  // namespace zelvane::reset
