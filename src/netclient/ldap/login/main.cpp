// zelvane-login: logs the operator in to the directory before the program
// starts, or out again with --logout.

#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "netclient/ldap/LoginCommand.h"
#include "platform/UserPaths.h"

int main(int argc, char** argv) {
    // Whatever this command writes is for the operator alone.
    ::umask(077);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    zelvane::netclient::ldap::TerminalPasswordReader passwords;
    return zelvane::netclient::ldap::RunLogin(arguments,
                                              zelvane::platform::CurrentUserPaths().configFolder,
                                              std::cin, std::cout, std::cerr, passwords);
}
