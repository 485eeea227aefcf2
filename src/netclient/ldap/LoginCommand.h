#pragma once

// What zelvane-login does: asks for the operator's name and password,
// proves them with a bind to the directory that client.conf names, and
// stores them (the password sealed) for the program's client start-up;
// with --logout, removes the stored login.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::netclient::ldap {

// Reads the password; the terminal implementation turns echo off.
class PasswordReader {
public:
    virtual ~PasswordReader() = default;
    // Writes prompt to out and reads one line; nothing at end of input.
    virtual std::optional<std::string> Read(std::string_view prompt, std::istream& in,
                                            std::ostream& out) = 0;
};

// Echo off while the line is typed when standard input is a terminal.
class TerminalPasswordReader final : public PasswordReader {
public:
    std::optional<std::string> Read(std::string_view prompt, std::istream& in,
                                    std::ostream& out) override;
};

// Exit status: 0 done, 1 refused or failed (the reason on err), 2 usage.
int RunLogin(const std::vector<std::string>& arguments, const std::filesystem::path& configFolder,
             std::istream& in, std::ostream& out, std::ostream& err, PasswordReader& passwords);

}  // namespace zelvane::netclient::ldap
