#pragma once

// The settings file object: holds nothing but the file's name and place; every
// read and write goes straight to the file through the private-profile
// service. Two objects on the same file each see what the other wrote.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvane::platform {

// Raised by a refused write. Its message is "Unable to write to " followed by
// the file name as it was opened ("ZELVANE.INI"), never by a value.
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // fileName is the bare name ("ZELVANE.INI"); the file lives in folder.
    IniFile(std::string fileName, std::filesystem::path folder);

    const std::string& FileName() const { return fileName_; }
    std::filesystem::path Path() const { return folder_ / fileName_; }

    // At most 1023 characters; defaultValue when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Reads the string; a text longer than 2 characters that starts "0x" or
    // "0X" has those two characters replaced by "$"; then ParseInt32. A text
    // that does not parse gives defaultValue.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    // ReadInteger with default 1 or 0; true when the result is not 0.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Each raises IniWriteError when the write is refused.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    std::string fileName_;
    std::filesystem::path folder_;
};

}  // namespace zelvane::platform
