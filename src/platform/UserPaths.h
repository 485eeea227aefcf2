#pragma once

// Where the program keeps its per-user files: one fixed folder found from the
// user's home directory (never the current directory).

#include <filesystem>

namespace zelvane::platform {

struct UserPaths {
    std::filesystem::path configFolder;  // ~/.config/zelvane
};

// The paths of the user running the program, from the account's home
// directory in the user database.
UserPaths CurrentUserPaths();

}  // namespace zelvane::platform
