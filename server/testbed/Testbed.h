#pragma once

// What the service tests run against: certificates made with the openssl
// command, a slapd of our own on a free loopback port (mdb, the ppolicy
// overlay, a small schema for the intruder attributes), and zelvane-resetd
// as its own process. Each is stopped by its pid; nothing touches a system
// slapd.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "netclient/ResetProtocol.h"

typedef struct ldap LDAP;

namespace zelvane::server::testing {

// A fresh folder under /tmp, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A port that was free a moment ago on 127.0.0.1.
int FreePort();
void WriteText(const std::filesystem::path& file, const std::string& text, int mode = 0644);
std::string ReadText(const std::filesystem::path& file);
// Runs a shell command; fails the test when it exits non-zero.
void Run(const std::string& command);

// A test CA, the service's certificate for 127.0.0.1 and localhost, and
// two that a client must refuse: one from another CA, one for another name.
struct Pki {
    explicit Pki(const std::filesystem::path& folder);
    std::filesystem::path caFile;
    std::filesystem::path otherCaFile;  // the CA of foreignCert
    std::filesystem::path serverCert, serverKey;
    std::filesystem::path foreignCert, foreignKey;    // signed by another CA
    std::filesystem::path misnamedCert, misnamedKey;  // our CA, for "elsewhere.example"
};

// The test directory's names.
inline constexpr char kSuffix[] = "o=Corp";
inline constexpr char kRootDn[] = "cn=Manager,o=Corp";
inline constexpr char kRootPassword[] = "root-secret";
inline constexpr char kServiceDn[] = "cn=resetd,ou=Services,o=Corp";
inline constexpr char kServicePassword[] = "service-secret";
inline constexpr char kOperatorDn[] = "cn=Operator,ou=Staff,o=Corp";
inline constexpr char kOperatorDotted[] = "CN=Operator.OU=Staff.O=Corp";
inline constexpr char kOperatorPassword[] = "operator-secret";
inline constexpr char kOutsiderDn[] = "cn=Outsider,ou=Staff,o=Corp";
inline constexpr char kOutsiderDotted[] = "CN=Outsider.OU=Staff.O=Corp";
inline constexpr char kOutsiderPassword[] = "outsider-secret";
inline constexpr char kHelpdeskGroup[] = "cn=Helpdesk,ou=Groups,o=Corp";
inline constexpr char kAdminsGroup[] = "cn=Admins,ou=Groups,o=Corp";

class Slapd {
public:
    // Loads the test directory and starts slapd; with tls, slapd offers
    // StartTLS with that PKI's server certificate.
    explicit Slapd(const std::filesystem::path& folder, const Pki* tls = nullptr);
    ~Slapd();
    // Starts it again after Stop(); nothing when it is running.
    void Start();
    void Stop();
    int Port() const { return port_; }
    std::string Uri() const;

private:
    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = -1;
};

// Reads and changes the test directory as its root, and tries binds.
class DirectoryProbe {
public:
    explicit DirectoryProbe(std::string uri) : uri_(std::move(uri)) {}
    // The LDAP result code of a simple bind.
    int Bind(const std::string& dn, const std::string& password) const;
    // The values of the attributes asked for (operational ones included).
    std::map<std::string, std::vector<std::string>> Read(
        const std::string& dn, const std::vector<std::string>& attributes) const;
    // Adds a user (inetOrgPerson, with the intruder attributes' class).
    void AddUser(const std::string& dn, const std::string& password,
                 const std::map<std::string, std::string>& extra = {}) const;
    void AddMember(const std::string& groupDn, const std::string& memberDn) const;
    void Replace(const std::string& dn, const std::string& attribute,
                 const std::string& value) const;
    // Three failed binds: ppolicy locks the account.
    void LockByFailedBinds(const std::string& dn) const;

private:
    LDAP* OpenAsRoot() const;
    std::string uri_;
};

struct DaemonOptions {
    std::string kind = "ppolicy";
    bool startTls = false;
    std::filesystem::path directoryCaFile;  // CAFile for the directory's certificate
    std::filesystem::path cert, key;
    int requestsPerMinute = 100;
    int failedLoginsPerMinute = 5;
    int maxConnections = 8;
    int idleTimeoutSeconds = 30;
    int readTimeoutSeconds = 5;
    std::string extra;  // more lines for the configuration
};

class Daemon {
public:
    Daemon(const std::filesystem::path& folder, const std::string& directoryUri,
           DaemonOptions options);
    ~Daemon();
    void Stop();
    int Port() const { return port_; }
    std::filesystem::path AuditFile() const { return folder_ / "audit.log"; }
    std::filesystem::path ConfigFile() const { return folder_ / "zelvane-resetd.conf"; }
    std::vector<std::string> AuditLines() const;
    std::string Output() const;

private:
    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = -1;
};

// Runs zelvane-resetd with these arguments to its end; its exit status, and
// what it wrote in *output.
int RunResetd(const std::vector<std::string>& arguments, std::string* output);

// "%s,%s,%d,%s" in a block with code 0x1111, as the client builds it.
netclient::ResetBlock RequestBlock(const std::string& target, const std::string& password, int mode,
                                   const std::string& requester);
std::uint32_t ReplyStatus(const netclient::ResetBlock& reply);
std::string ReplyMessage(const netclient::ResetBlock& reply);

}  // namespace zelvane::server::testing
