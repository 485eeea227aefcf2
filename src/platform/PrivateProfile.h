#pragma once

// Our private-profile service: one key of one section of an INI file at a
// time, with no cache. A missing file, section or key reads as the default;
// a write creates what is missing, replaces an existing value in place and
// leaves every other line as it was. Writes are atomic: the new content goes
// to a temporary file in the same folder, is flushed, and is renamed over the
// old file, so a failed write never leaves a half-written file.
//
// Syntax: "[Section]" lines and "key=value" lines; lines starting with ";"
// or "#" are comments. Section and key names match without regard to ASCII
// case and without the blanks around them; a value is everything after the
// first "=", blanks included, less a trailing "\r". A new key goes after
// the last key of the first section of its name; a new section goes at the
// end of the file. Line endings follow the file's first line ending.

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
// written, or a name holds "]", "=", CR or LF, or the value holds CR or LF,
// which would add lines); the file is then byte for byte as it was. A new
// file gets mode 0600 and missing folders 0700; a replaced file keeps its
// mode.
bool WritePrivateProfileString(const std::filesystem::path& file, std::string_view section,
                               std::string_view key, std::string_view value);

}  // namespace zelvane::platform
