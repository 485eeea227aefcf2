#pragma once

// The client layer's configuration file, client.conf, in the operator's
// config folder. Without it the program runs on the embedded network; with
// it, on the directory it names. Format (INI; section and key names ignore
// case; lines starting ";" or "#" are comments):
//
//   [Directory]
//   URI=ldaps://dir1.example.com ldaps://dir2.example.com
//   CAFile=/etc/ssl/certs/corp-ca.pem
//   StartTLS=yes
//   Login=CN=Admin.O=Corp
//   DefaultContext=OU=Sales.O=Corp
//   ConnectTimeout=5
//   OperationTimeout=10
//   PageSize=500
//
//   [Classes]
//   Country=country
//   Organization=organization
//   Organizational Unit=organizationalUnit
//   User=inetOrgPerson
//
//   [Servers]
//   ZELVANE-FS1=fs1.example.com:4321
//
// URI: one or more, separated by blanks, tried in order. ldaps:// always
// uses TLS; ldap:// uses StartTLS unless StartTLS=no, which is allowed only
// when every ldap:// host is a loopback address. CAFile (absolute path) is
// required whenever TLS is used, and checks the reset services'
// certificates too. Timeouts are in seconds. [Classes] maps the program's
// class names to objectClasses (the defaults above); [Servers] names the
// servers where the reset service runs, the first being the default
// connection's.

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane::netclient::ldap {

inline constexpr char kClientConfigFileName[] = "client.conf";

// A malformed or unreadable client.conf. The message names the file and,
// where there is one, the line.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerAddress {
    std::string host;
    int port = 0;
};

struct ClientConfig {
    std::vector<std::string> uris;
    std::string caFile;
    bool startTls = true;
    std::string login;
    std::string defaultContext;
    int connectTimeoutSeconds = 5;
    int operationTimeoutSeconds = 10;
    int pageSize = 500;
    // Directory class name ("User") to objectClass ("inetOrgPerson").
    std::map<std::string, std::string> classes;
    // Server name (upper case) to its reset service's address.
    std::map<std::string, ServerAddress> servers;
    // The first server of [Servers] (upper case): the default connection's.
    std::string defaultServer;

    // The objectClass for a directory class name, compared without case.
    std::optional<std::string> ObjectClassFor(const std::string& className) const;
};

// Reads configFolder/client.conf. Nothing when there is no such file.
// Raises ConfigError for a file that is there but cannot be read or used.
std::optional<ClientConfig> LoadClientConfig(const std::filesystem::path& configFolder);

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(const std::string& host);

}  // namespace zelvane::netclient::ldap
