/*
 * Recurses to the parent before making folder, so parents are made first. An existing path counts
 * as success only when it is a folder, and any stat error other than ENOENT stops the walk.
 */
#include "platform/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>

namespace zelvane::platform {

bool MakePrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return true;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (errno != ENOENT) return false;
    const std::filesystem::path parent = folder.parent_path();
    if (parent != folder && !MakePrivateFolder(parent)) return false;
    // The mode given to mkdir is still reduced by the process umask.
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    // Someone else may have made it in the meantime.
    return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace zelvane::platform
