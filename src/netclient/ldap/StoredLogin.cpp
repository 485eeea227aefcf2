/*
 * Keeps the operator's login in login.ini under the Login section: the name in clear and the
 * password sealed through platform::DataProtection for the config folder. Save seals first, then
 * replaces any earlier file and narrows its mode to owner read and write. Load reads the file back
 * and unseals the password, giving nothing when any part is missing or unusable. Remove deletes
 * the file.
 */
#include "netclient/ldap/StoredLogin.h"

#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "platform/DataProtection.h"
#include "platform/IniFile.h"

namespace zelvane::netclient::ldap {

namespace {
constexpr char kSection[] = "Login";
constexpr char kNameKey[] = "Name";
constexpr char kPasswordKey[] = "Password";
}  // namespace

StoredLogin::~StoredLogin() {
    if (!password.empty()) ::explicit_bzero(password.data(), password.size());
}

LoginStore::LoginStore(std::filesystem::path configFolder) : folder_(std::move(configFolder)) {}

bool LoginStore::Exists() const {
    std::error_code error;
    // An error while checking is treated as no file.
    return std::filesystem::exists(File(), error);
}

std::optional<StoredLogin> LoginStore::Load() const {
    if (!Exists()) return std::nullopt;
    const platform::IniFile ini(kLoginFileName, folder_);
    StoredLogin login;
    login.name = ini.ReadString(kSection, kNameKey, "");
    const std::string sealed = ini.ReadString(kSection, kPasswordKey, "");
    // A clear password is never taken, even one written by hand.
    if (login.name.empty() || !platform::DataProtection::IsSealed(sealed)) return std::nullopt;
    auto password = platform::DataProtection(folder_).Unseal(sealed);
    if (!password) return std::nullopt;
    login.password = std::move(*password);
    return login;
}

void LoginStore::Save(const StoredLogin& login) const {
    std::error_code error;
    // A failure here is ignored, and it shows up when the file is written below.
    std::filesystem::create_directories(folder_, error);
    std::string sealed;
    try {
        // Sealing comes before anything on disk changes, so a sealing failure leaves the earlier
        // file in place.
        sealed = platform::DataProtection(folder_).Seal(login.password);
    } catch (const platform::ProtectionError& problem) {
        throw LoginStoreError(problem.what());
    }
    // Any earlier file goes first, so that the new one is written afresh.
    std::filesystem::remove(File(), error);
    platform::IniFile ini(kLoginFileName, folder_);
    try {
        ini.WriteString(kSection, kNameKey, login.name);
        ini.WriteString(kSection, kPasswordKey, sealed);
    } catch (const platform::IniWriteError&) {
        throw LoginStoreError("Unable to write to " + File().string());
    }
    // If the mode cannot be narrowed, the new file is removed, so a failed Save leaves no login
    // behind.
    if (::chmod(File().c_str(), S_IRUSR | S_IWUSR) != 0) {
        std::filesystem::remove(File(), error);
        throw LoginStoreError("Unable to restrict " + File().string() + " to its owner");
    }
}

bool LoginStore::Remove() const {
    std::error_code error;
    // A missing file gives false with no error, and any other failure throws.
    const bool removed = std::filesystem::remove(File(), error);
    if (error) throw LoginStoreError("Unable to remove " + File().string());
    return removed;
}

}  // namespace zelvane::netclient::ldap
