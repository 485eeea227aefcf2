// zelvane-login: proving the name and password with a bind, storing them
// sealed (0600, never in the clear), and --logout.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ldap/DirectoryFixture.h"
#include "netclient/ldap/LdapCodes.h"
#include "netclient/ldap/LoginCommand.h"
#include "netclient/ldap/StoredLogin.h"

namespace zelvane::netclient::ldap::testing {
namespace {

// Answers the password prompt from the test and records it.
class ScriptedPasswords final : public PasswordReader {
public:
    // An empty answer stands for end of input at the prompt.
    explicit ScriptedPasswords(std::optional<std::string> answer) : answer_(std::move(answer)) {}
    std::optional<std::string> Read(std::string_view prompt, std::istream&,
                                    std::ostream& out) override {
        // Copied to out as a terminal reader would, so out_ shows the full dialogue in order.
        prompts.emplace_back(prompt);
        out << prompt;
        return answer_;
    }
    std::vector<std::string> prompts;

private:
    std::optional<std::string> answer_;
};

class LoginCommand : public DirectoryTest {
protected:
    // typed feeds the name prompt through in; only the password comes from ScriptedPasswords,
    // which is made anew each run so prompts holds just this run's.
    int Run(const std::vector<std::string>& arguments, const std::string& typed,
            std::optional<std::string> password) {
        std::istringstream in(typed);
        out_.str("");
        err_.str("");
        passwords_ = std::make_unique<ScriptedPasswords>(std::move(password));
        return RunLogin(arguments, configFolder_.Path(), in, out_, err_, *passwords_);
    }
    // The raw bytes of the store file, for checks on what is kept in the clear.
    std::string FileText() const {
        std::ifstream in(LoginStore(configFolder_.Path()).File());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::ostringstream out_;
    std::ostringstream err_;
    std::unique_ptr<ScriptedPasswords> passwords_;
};

TEST_F(LoginCommand, StoresAProvenLoginSealedForTheOwnerAlone) {
    // The configured Login is shown in brackets as the default name, and the typed name takes its
    // place.
    WriteConfig(Server().LdapUri(), "Login=CN=Nobody.O=Corp\n");
    ASSERT_EQ(Run({}, "CN=Admin.OU=Admins.O=Corp\n", kAdminPassword), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "Name [CN=Nobody.O=Corp]: Password: Logged in as "
              "CN=Admin.OU=Admins.O=Corp on " +
                  Server().LdapUri() + ".\n");
    // Only the password goes through the reader; the name is read from the input stream.
    EXPECT_EQ(passwords_->prompts, std::vector<std::string>{"Password: "});

    struct stat info {};
    ASSERT_EQ(::stat(LoginStore(configFolder_.Path()).File().c_str(), &info), 0);
    // Only the owner may read or write the stored login.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = FileText();
    EXPECT_EQ(text.find(kAdminPassword), std::string::npos) << text;
    // The name is kept readable; the password is not, yet Load gives it back as typed.
    EXPECT_NE(text.find("Name=CN=Admin.OU=Admins.O=Corp"), std::string::npos) << text;

    const auto stored = LoginStore(configFolder_.Path()).Load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, kAdminName);
    EXPECT_EQ(stored->password, kAdminPassword);
    // The program's client start-up binds with it.
    EXPECT_EQ(MakeClient()->NWCallsInit(nullptr, nullptr), kSuccess);
}

// The LDAP comma spelling and the dotted spelling are both taken, surrounding spaces are trimmed,
// and an empty line takes the configured Login; each row must store kAdminName.
TEST_F(LoginCommand, TakesTheNameInEitherSpellingOrTheConfiguredOne) {
    struct Case {
        std::string configured;
        std::string typed;
    };
    const Case cases[] = {
        {"", "cn=Admin,ou=Admins,o=Corp\n"},
        {"Login=CN=Admin.OU=Admins.O=Corp\n", "\n"},
        {"", "  CN=Admin.OU=Admins.O=Corp  \n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.typed);
        WriteConfig(Server().LdapUri(), row.configured);
        ASSERT_EQ(Run({}, row.typed, kAdminPassword), 0) << err_.str();
        const auto stored = LoginStore(configFolder_.Path()).Load();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, kAdminName);
    }
}

TEST_F(LoginCommand, RefusalsStoreNothingAndSayWhy) {
    struct Case {
        std::string typed;
        std::optional<std::string> password;
        std::string error;
    };
    // An empty line is checked as a typed name, while input that ends before any line means no
    // name at all; an empty and a missing password both count as none given.
    const Case cases[] = {
        {"CN=Admin.OU=Admins.O=Corp\n", "wrong",
         "zelvane-login: cannot log in as CN=Admin.OU=Admins.O=Corp: the directory refused the "
         "name or password [-7003].\n"},
        {"Admin.Admins.Corp\n", kAdminPassword,
         "zelvane-login: \"Admin.Admins.Corp\" is not a typed name such as CN=Admin.O=Corp or "
         "cn=Admin,o=Corp.\n"},
        {"\n", kAdminPassword,
         "zelvane-login: \"\" is not a typed name such as CN=Admin.O=Corp or cn=Admin,o=Corp.\n"},
        {"", kAdminPassword, "zelvane-login: no name given.\n"},
        {"CN=Admin.OU=Admins.O=Corp\n", "", "zelvane-login: no password given.\n"},
        {"CN=Admin.OU=Admins.O=Corp\n", std::nullopt, "zelvane-login: no password given.\n"},
    };
    WriteConfig();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(Run({}, row.typed, row.password), 1);
        EXPECT_EQ(err_.str(), row.error);
        EXPECT_FALSE(LoginStore(configFolder_.Path()).Exists());
        // The refused password never appears in quotes in the message.
        EXPECT_EQ(err_.str().find("wrong\""), std::string::npos);
    }
}

// The store is written only after the bind succeeds, so a refused attempt leaves the earlier login
// in place.
TEST_F(LoginCommand, ARefusedLoginKeepsTheEarlierOne) {
    WriteConfig();
    StoreLogin();
    EXPECT_EQ(Run({}, "CN=Admin.OU=Admins.O=Corp\n", "wrong"), 1);
    const auto stored = LoginStore(configFolder_.Path()).Load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->password, kAdminPassword);
}

TEST_F(LoginCommand, LogoutRemovesTheStoredLogin) {
    WriteConfig();
    StoreLogin();
    EXPECT_EQ(Run({"--logout"}, "", std::nullopt), 0);
    EXPECT_EQ(out_.str(), "Logged out: the stored login is removed.\n");
    EXPECT_FALSE(LoginStore(configFolder_.Path()).Exists());
    // With the store gone, the client's start-up reports it is not logged in.
    EXPECT_EQ(MakeClient()->NWCallsInit(nullptr, nullptr), ldap::codes::kNotLoggedIn);
    // A second logout still exits 0 and says there was nothing to remove.
    EXPECT_EQ(Run({"--logout"}, "", std::nullopt), 0);
    EXPECT_EQ(out_.str(), "Not logged in: there was no stored login.\n");
}

TEST_F(LoginCommand, WithoutAUsableConfigurationThereIsNothingToLogInTo) {
    // With no client.conf there is no directory to log in to, and the command fails with exit code
    // 1.
    EXPECT_EQ(Run({}, "CN=Admin.OU=Admins.O=Corp\n", kAdminPassword), 1);
    EXPECT_EQ(err_.str(), "zelvane-login: there is no " +
                              (configFolder_.Path() / kClientConfigFileName).string() +
                              ", so Zelvane runs on its embedded network, which needs no login.\n");
    // A file that does not parse is refused the same way, with its line number and the known
    // sections.
    std::ofstream(configFolder_.Path() / kClientConfigFileName) << "[Nonsense]\n";
    EXPECT_EQ(Run({}, "CN=Admin.OU=Admins.O=Corp\n", kAdminPassword), 1);
    EXPECT_EQ(err_.str(),
              "zelvane-login: " + (configFolder_.Path() / kClientConfigFileName).string() +
                  ": line 1: unknown section [Nonsense] (known: Directory, Classes, "
                  "Servers)\n");
    EXPECT_FALSE(LoginStore(configFolder_.Path()).Exists());
}

TEST_F(LoginCommand, UnknownArgumentsShowTheUsage) {
    // Exit code 2 is kept for usage errors, apart from 1 for a refused login.
    EXPECT_EQ(Run({"--bogus"}, "", std::nullopt), 2);
    EXPECT_EQ(err_.str(),
              "Usage: zelvane-login            log in to the directory named in client.conf\n"
              "       zelvane-login --logout   remove the stored login\n");
}

}  // namespace
}  // namespace zelvane::netclient::ldap::testing
