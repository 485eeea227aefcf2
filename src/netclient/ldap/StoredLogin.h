#pragma once

// The operator's directory login, as zelvane-login keeps it between runs:
// the name in clear, the password sealed to the operator's account with
// the same protection as the settings' password. The file is the INI file
// login.ini in the config folder, mode 0600.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zelvane::netclient::ldap {

inline constexpr char kLoginFileName[] = "login.ini";

// The login file cannot be written or removed; the message names the file,
// never the password.
class LoginStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StoredLogin {
    std::string name;      // typed dotted name, "CN=Admin.O=Corp"
    std::string password;  // clear text, in memory only; wiped with the object

    StoredLogin() = default;
    StoredLogin(std::string loginName, std::string loginPassword)
        : name(std::move(loginName)), password(std::move(loginPassword)) {}
    StoredLogin(const StoredLogin&) = default;
    StoredLogin(StoredLogin&&) = default;
    StoredLogin& operator=(const StoredLogin&) = default;
    StoredLogin& operator=(StoredLogin&&) = default;
    ~StoredLogin();
};

class LoginStore {
public:
    explicit LoginStore(std::filesystem::path configFolder);

    std::filesystem::path File() const { return folder_ / kLoginFileName; }

    // True when a login file is there.
    bool Exists() const;
    // The stored login; nothing when the file is missing, has no name, or
    // its password cannot be unsealed with this account's key.
    std::optional<StoredLogin> Load() const;
    // Seals the password and writes both, leaving the file at mode 0600.
    void Save(const StoredLogin& login) const;
    // Removes the file; true when there was one.
    bool Remove() const;

private:
    std::filesystem::path folder_;
};

}  // namespace zelvane::netclient::ldap
