#pragma once

// Folders for the program's per-user files are made readable by their owner
// alone.

#include <filesystem>

namespace zelvane::platform {

// Creates folder and any missing parents, each new one with mode 0700.
// True when folder exists as a folder afterwards.
bool MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace zelvane::platform
