/*
 * Implements zelvane-login. RunLogin checks the arguments, loads client.conf, asks for a name (the
 * configured login is offered as the default) and a password, and proves them by opening an
 * LdapConnection. Only after a successful bind does it save the login through LoginStore. The name
 * stays in typed dotted form for storage and messages and is turned into a DN only for the bind.
 * Passwords sit in Secret or StoredLogin, and both wipe their bytes on destruction.
 */
#include "netclient/ldap/LoginCommand.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <istream>
#include <ostream>

#include "netclient/ldap/ClientConfig.h"
#include "netclient/ldap/DirectoryName.h"
#include "netclient/ldap/LdapCodes.h"
#include "netclient/ldap/LdapConnection.h"
#include "netclient/ldap/StoredLogin.h"

namespace zelvane::netclient::ldap {

namespace {

// Printed to out for --help, and to err with status 2 for any other argument list.
constexpr char kUsage[] =
    "Usage: zelvane-login            log in to the directory named in client.conf\n"
    "       zelvane-login --logout   remove the stored login\n";

// Wipes a password from memory when it goes out of scope.
struct Secret {
    std::string text;
    ~Secret() {
        // explicit_bzero is a wipe that the compiler may not drop as a dead store.
        if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    }
};

std::string_view TrimLine(std::string_view line) {
    // Strips a trailing CR, spaces and tabs, but only spaces and tabs at the front. For example, "
    // CN=A.O=B\r" becomes "CN=A.O=B".
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

// The operator's name in typed dotted form, from either spelling.
std::optional<std::string> TypedName(std::string_view text) {
    // Dotted form is tried first and kept only when typed and not the root. Otherwise text
    // containing a comma is parsed as a DN and reformatted dotted, and anything else gives
    // nothing.
    if (const auto dotted = ParseDotted(text); dotted && !dotted->IsRoot() && dotted->IsTyped())
        return FormatDotted(*dotted);
    if (text.find(',') != std::string_view::npos) {
        if (const auto dn = ParseDn(text); dn && !dn->IsRoot()) return FormatDotted(*dn);
    }
    return std::nullopt;
}

int Logout(const std::filesystem::path& configFolder, std::ostream& out, std::ostream& err) {
    try {
        // Returns 0 whether or not a file existed, and 1 only when removing it fails.
        if (LoginStore(configFolder).Remove()) {
            out << "Logged out: the stored login is removed.\n";
        } else {
            out << "Not logged in: there was no stored login.\n";
        }
        return 0;
    } catch (const LoginStoreError& problem) {
        err << "zelvane-login: " << problem.what() << "\n";
        return 1;
    }
}

}  // namespace

std::optional<std::string> TerminalPasswordReader::Read(std::string_view prompt, std::istream& in,
                                                        std::ostream& out) {
    // The prompt is flushed before echo is turned off, so it appears before the operator types.
    out << prompt << std::flush;
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so the next output starts on a fresh line. TCSAFLUSH
        // discards input typed ahead before the switch.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(in, line));
    // Echo is restored before the end-of-input return, so a failed read never leaves the terminal
    // silent.
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!read) return std::nullopt;
    // Only a CR from CRLF input is removed, because spaces and tabs can belong to the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int RunLogin(const std::vector<std::string>& arguments, const std::filesystem::path& configFolder,
             std::istream& in, std::ostream& out, std::ostream& err, PasswordReader& passwords) {
    // Arguments must match exactly, and any other argument or a second one leads to the usage text
    // with status 2.
    if (arguments.size() == 1 && arguments[0] == "--logout") return Logout(configFolder, out, err);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (!arguments.empty()) {
        err << kUsage;
        return 2;
    }

    std::optional<ClientConfig> config;
    try {
        config = LoadClientConfig(configFolder);
    } catch (const ConfigError& problem) {
        err << "zelvane-login: " << problem.what() << "\n";
        return 1;
    }
    // A missing client.conf is a refusal (status 1), because there is no directory to log in to.
    if (!config) {
        err << "zelvane-login: there is no " << (configFolder / kClientConfigFileName).string()
            << ", so Zelvane runs on its embedded network, which needs no login.\n";
        return 1;
    }

    std::string offered = config->login;
    out << "Name" << (offered.empty() ? "" : " [" + offered + "]") << ": " << std::flush;
    std::string line;
    if (!std::getline(in, line)) {
        err << "zelvane-login: no name given.\n";
        return 1;
    }
    std::string typed(TrimLine(line));
    // An empty line takes the offered name. If that is empty too, TypedName fails and the message
    // quotes "".
    if (typed.empty()) typed = offered;
    const auto name = TypedName(typed);
    if (!name) {
        err << "zelvane-login: \"" << typed
            << "\" is not a typed name such as CN=Admin.O=Corp or cn=Admin,o=Corp.\n";
        return 1;
    }

    Secret password;
    if (auto read = passwords.Read("Password: ", in, out)) password.text = std::move(*read);
    // End of input and an empty line both end here, and Open would refuse an empty password
    // anyway.
    if (password.text.empty()) {
        err << "zelvane-login: no password given.\n";
        return 1;
    }

    LdapConnection connection(ConnectSettings{config->uris, config->caFile, config->startTls,
                                              config->connectTimeoutSeconds,
                                              config->operationTimeoutSeconds});
    // name is in dotted form, so it is parsed back and formatted as a DN for the bind.
    const CompletionCode code = connection.Open(*FormatDn(*ParseDotted(*name)), password.text);
    if (code != kSuccess) {
        err << "zelvane-login: cannot log in as " << *name << ": " << DescribeCode(code) << " ["
            << code << "].\n";
        return 1;
    }
    // The URI is copied here because Close clears uri_.
    const std::string uri = connection.Uri();
    // The bind only proves the credentials. Saving comes after it, so a refused name or password
    // is never stored.
    connection.Close();
    try {
        LoginStore(configFolder).Save(StoredLogin{*name, password.text});
    } catch (const LoginStoreError& problem) {
        err << "zelvane-login: " << problem.what() << "\n";
        return 1;
    }
    out << "Logged in as " << *name << " on " << uri << ".\n";
    return 0;
}

}  // namespace zelvane::netclient::ldap
