/*
 * Creates a unique temporary folder and removes it with everything in it.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zelvane::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's buffer and creates that folder.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // Every call takes an error_code, so the destructor never throws.
    std::error_code ignored;
    // Folders made read-only by a test are made writable again first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Adding owner rights lets remove_all delete the contents of folders a test made
        // read-only.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zelvane::testing
