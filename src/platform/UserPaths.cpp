#include "platform/UserPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zelvane::platform {

namespace {

// The home folder recorded for the account in the user database.
std::optional<std::filesystem::path> AccountHome() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
        std::filesystem::path home(entry.pw_dir);
        if (!home.is_absolute()) return std::nullopt;
        return home;
    }
}

}  // namespace

UserPaths CurrentUserPaths() {
    std::optional<std::filesystem::path> home = AccountHome();
    if (!home) {
        // Only a relative or missing home is refused: the files must never
        // land in whatever the current directory happens to be.
        const char* variable = std::getenv("HOME");
        if (variable != nullptr && std::filesystem::path(variable).is_absolute()) home = variable;
    }
    if (!home) throw std::runtime_error("The home folder of the current user cannot be found");
    UserPaths paths;
    paths.configFolder = *home / ".config" / "zelvane";
    return paths;
}

}  // namespace zelvane::platform
