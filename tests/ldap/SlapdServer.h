#pragma once

// A real OpenLDAP server for the tests: slapd started on 127.0.0.1 at free
// ports from a slapd.conf written into a temporary folder, with one mdb
// database per top entry (o=Corp and c=US) and the ppolicy overlay. Data is
// loaded with slapadd before the start. Stopped by its pid, never by name;
// it never touches a system-wide slapd or its configuration.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zelvane::netclient::ldap::testing {

// Runs a program and waits for it; its output goes to log. The exit status,
// or -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& log);

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();

// A CA, and server certificates signed by it, made with the openssl
// command in folder.
struct TestCertificates {
    std::filesystem::path caFile;
    std::filesystem::path matchingCert;  // for 127.0.0.1 and localhost
    std::filesystem::path matchingKey;
    std::filesystem::path otherCert;  // for elsewhere.example only
    std::filesystem::path otherKey;

    static TestCertificates Make(const std::filesystem::path& folder);
};

struct SlapdOptions {
    // Server certificate and key; empty means no TLS at all.
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    int sizeLimit = 50;
};

class SlapdServer {
public:
    SlapdServer(std::filesystem::path folder, SlapdOptions options);
    ~SlapdServer();
    SlapdServer(const SlapdServer&) = delete;
    SlapdServer& operator=(const SlapdServer&) = delete;

    // Loads LDIF (entries of both suffixes, any order within a suffix's
    // parents-first rule) into the stopped server.
    void Load(const std::string& ldif);
    // Starts slapd and waits until it accepts connections.
    void Start();
    // Stops it and waits for it to end.
    void Stop();
    bool Running() const { return pid_ > 0; }

    int Port() const { return port_; }
    int TlsPort() const { return tlsPort_; }
    std::string LdapUri() const;   // ldap://127.0.0.1:port
    std::string LdapsUri() const;  // ldaps://127.0.0.1:port

    static constexpr const char* kManagerDn = "cn=Manager,o=Corp";
    static constexpr const char* kManagerPassword = "manager-secret";

private:
    std::filesystem::path folder_;
    SlapdOptions options_;
    int port_ = 0;
    int tlsPort_ = 0;
    pid_t pid_ = -1;
};

// The directory most tests browse (corp.ldif beside this file).
std::string CorpLdif();
// count users "User000001".. under the container dn.
std::string UsersLdif(const std::string& containerDn, int count);

}  // namespace zelvane::netclient::ldap::testing
