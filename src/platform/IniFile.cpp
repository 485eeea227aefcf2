/*
 * Wraps the private-profile reader and writer for the file at folder/fileName without caching
 * anything. Integers and booleans are stored as decimal text and read back through ParseInt32.
 */
#include "platform/IniFile.h"

#include <utility>

#include "platform/IntegerText.h"
#include "platform/PrivateProfile.h"

namespace zelvane::platform {

IniFile::IniFile(std::string fileName, std::filesystem::path folder)
    : fileName_(std::move(fileName)), folder_(std::move(folder)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    return ReadPrivateProfileString(Path(), section, key, defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    std::string text = ReadString(section, key, "");
    // Hexadecimal in C notation is taken as well as the "$" form.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    return ParseInt32(text).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // A missing key returns the default as 1 or 0; any nonzero stored integer, "$FF" included,
    // reads as true, and text that does not parse gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!WritePrivateProfileString(Path(), section, key, value))
        throw IniWriteError("Unable to write to " + fileName_);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

}  // namespace zelvane::platform
