/*
 * Checks that the configuration folder comes from the user's account entry in the password
 * database, as home/.config/zelvane. It must not come from HOME or the current folder: both are
 * pointed at a temporary folder while CurrentUserPaths runs. ScopedEnv sets a variable for one
 * scope and restores it afterwards.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/UserPaths.h"
#include "support/TestSupport.h"

namespace zelvane::platform {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into a std::string before setenv runs, because a later setenv may
    // change the memory getenv pointed to.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    // Puts the old value back, or removes the variable if it was not set before.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, with its own stale saved value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserPathsTest, ConfigFolderIsUnderTheAccountsHomeWhateverHomeAndCurrentFolderSay) {
    // The expected folder is built from pw_dir of the account for the real user id, which is
    // independent of HOME.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::filesystem::path expected =
        std::filesystem::path(account->pw_dir) / ".config" / "zelvane";

    testing::TempFolder elsewhere;
    const std::filesystem::path previous = std::filesystem::current_path();
    // Switches the working folder too, so that an answer resolved against the current folder would
    // differ from the account path.
    std::filesystem::current_path(elsewhere.Path());
    UserPaths paths;
    {
        // HOME points at the temporary folder only for the CurrentUserPaths call.
        ScopedEnv home("HOME", elsewhere.Path().c_str());
        paths = CurrentUserPaths();
    }
    // The working folder is restored before any assertion, so a failure does not leave the process
    // inside a folder that TempFolder later removes.
    std::filesystem::current_path(previous);

    EXPECT_EQ(paths.configFolder, expected);
    // An absolute path shows that the answer does not depend on the working folder.
    EXPECT_TRUE(paths.configFolder.is_absolute());
}

}  // namespace
}  // namespace zelvane::platform
