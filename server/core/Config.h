#pragma once

// zelvane-resetd's configuration file (INI: sections, Key=Value lines,
// comments starting with "#" or ";", keys and section names without letter
// case). Repeated keys add values; each [Rule] section starts a new rule.
// Every value is checked here, when the service starts, so that a mistake
// stops the start instead of surfacing as a refused reset later.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane::server {

// What names the configuration file and, where there is one, the line.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class DirectoryKind {
    kPpolicy,   // OpenLDAP's ppolicy overlay: pwdAccountLockedTime, pwdFailureTime
    kIntruder,  // lockedByIntruder, loginIntruderAttempts, loginIntruderResetTime
};

struct PolicyRule {
    std::string groupDn;                  // members of this group may reset...
    std::vector<std::string> containers;  // ...users anywhere below these entries
};

struct DaemonConfig {
    // [Service]
    std::string listenAddress = "0.0.0.0";
    int port = 4321;
    std::string certificateFile;
    std::string keyFile;
    int maxConnections = 64;
    int idleTimeoutSeconds = 60;
    int readTimeoutSeconds = 10;
    int requestsPerMinute = 20;     // per operator; 0: no limit
    int failedLoginsPerMinute = 5;  // per operator DN; 0: no limit
    std::string auditFile;          // "-": standard error (the journal under systemd)

    // [Directory]
    std::vector<std::string> uris;
    std::string caFile;
    bool startTls = true;
    DirectoryKind kind = DirectoryKind::kPpolicy;
    std::string serviceDn;
    std::string servicePasswordFile;
    int timeoutSeconds = 10;
    int connections = 4;
    std::string userClass = "person";

    // [Rule] sections and [Protected]
    std::vector<PolicyRule> rules;
    std::vector<std::string> protectedAccounts;
    std::vector<std::string> protectedGroups;
};

DaemonConfig LoadConfig(const std::filesystem::path& file);
// The same from text; origin names it in messages.
DaemonConfig ParseConfig(const std::string& text, const std::string& origin);

// The service account's password: the file's first line. The file must be
// a regular file that neither its group nor others may read.
std::string ReadServicePassword(const std::filesystem::path& file);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(const std::string& host);

// The host part of an LDAP URI ("ldap://h:389/" gives "h"); empty when there
// is none.
std::string HostOfUri(const std::string& uri);

}  // namespace zelvane::server
