#pragma once

// Our private-profile service: one key of one section of an INI file at a
// time, with no cache. A missing file, section or key reads as the default;
// a write creates what is missing, replaces an existing value in place and
// leaves every other line as it was. Writes are atomic: the new content goes
// to a temporary file in the same folder, is flushed, and is renamed over the
// old file, so a failed write never leaves a half-written file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvane::platform {

// A value read is cut to this many characters.
constexpr std::size_t kMaxProfileValueChars = 1023;

std::string ReadPrivateProfileString(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key, std::string_view defaultValue);

// Returns false when the write was refused (the file or folder cannot be
// written); the file is then byte for byte as it was.
bool WritePrivateProfileString(const std::filesystem::path& file, std::string_view section,
                               std::string_view key, std::string_view value);

}  // namespace zelvane::platform
