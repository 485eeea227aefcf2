#pragma once

// Seals secrets to the user's account before they are stored: a per-user key
// (created on first use in the user's config folder, mode 0600) and libsodium's
// secretbox. A sealed value is printable text that starts with kSealedMarker,
// so that a reader tells it from a clear value left by an earlier version.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvane::platform {

// Raised when the key cannot be created or used: a key file that other users
// can read or write, a key file of the wrong size, a folder that cannot be
// written. The message names the file and the reason, never a secret.
class ProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataProtection {
public:
    static constexpr std::string_view kSealedMarker = "sealed1:";

    explicit DataProtection(std::filesystem::path configFolder);

    static bool IsSealed(std::string_view storedValue);

    // The printable sealed form of clearText. Creates the key on first use.
    // Raises ProtectionError when the key cannot be created or used.
    std::string Seal(std::string_view clearText) const;

    // The clear text of a sealed value, or nothing when it cannot be
    // unsealed (another account's key, damaged text, no usable key).
    std::optional<std::string> Unseal(std::string_view sealedValue) const;

private:
    std::filesystem::path keyFile_;
};

}  // namespace zelvane::platform
