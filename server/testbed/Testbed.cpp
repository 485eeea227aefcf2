/*
 * Builds a complete test environment from separate processes and files: a scratch folder,
 * certificates made by running the openssl command, a slapd whose database slapadd loads offline
 * from generated configuration and LDIF, and the service binary started with a generated
 * configuration. Spawn starts each process with its output sent to a file in its folder, and
 * StopProcess stops it through the pid its owner keeps; readiness is found by polling a port or
 * that output. DirectoryProbe opens a new connection bound as root for each read or change and
 * unbinds it before returning. The request helpers build and read the fixed-size blocks of the
 * client protocol.
 */
#include "server/testbed/Testbed.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ldap.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zelvane::server::testing {

namespace fs = std::filesystem;

namespace {

// Three single-valued attributes and an auxiliary class that may carry them; AddUser gives each
// user it adds this class so that tests can set the attributes.
constexpr char kIntruderSchema[] = R"(
attributetype ( 1.3.6.1.4.1.99999.7.1.1 NAME 'lockedByIntruder'
  EQUALITY booleanMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.7 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.99999.7.1.2 NAME 'loginIntruderAttempts'
  EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.99999.7.1.3 NAME 'loginIntruderResetTime'
  EQUALITY generalizedTimeMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.24 SINGLE-VALUE )
objectclass ( 1.3.6.1.4.1.99999.7.2.1 NAME 'intruderLockout' AUXILIARY
  MAY ( lockedByIntruder $ loginIntruderAttempts $ loginIntruderResetTime ) )
)";

// The service account may write passwords (so that the password policy's
// quality rules apply to its resets) and manage the lockout attributes
// (pwdFailureTime can only go with the Relax control).
constexpr char kAccess[] = R"(
access to attrs=userPassword
  by dn.exact="cn=resetd,ou=Services,o=Corp" write
  by anonymous auth
  by self read
  by * none
access to attrs=pwdAccountLockedTime,pwdFailureTime,lockedByIntruder,loginIntruderAttempts,loginIntruderResetTime
  by dn.exact="cn=resetd,ou=Services,o=Corp" manage
  by * none
access to *
  by dn.exact="cn=resetd,ou=Services,o=Corp" read
  by users read
  by * none
)";

// The default policy locks an account after three failed binds, with a lockout duration of 0, and
// asks for passwords of at least six characters with quality checking. Operator is the only member
// of Helpdesk and the root DN the only member of Admins; ou=Sales holds a nested unit and an entry
// that is not a person, and ou=Engineering lies outside it.
constexpr char kBaseLdif[] = R"(dn: o=Corp
objectClass: organization
o: Corp

dn: ou=Policies,o=Corp
objectClass: organizationalUnit
ou: Policies

dn: cn=default,ou=Policies,o=Corp
objectClass: applicationProcess
objectClass: pwdPolicy
cn: default
pwdAttribute: userPassword
pwdLockout: TRUE
pwdMaxFailure: 3
pwdLockoutDuration: 0
pwdMinLength: 6
pwdCheckQuality: 2

dn: ou=Services,o=Corp
objectClass: organizationalUnit
ou: Services

dn: cn=resetd,ou=Services,o=Corp
objectClass: inetOrgPerson
cn: resetd
sn: resetd
userPassword: service-secret

dn: ou=Staff,o=Corp
objectClass: organizationalUnit
ou: Staff

dn: cn=Operator,ou=Staff,o=Corp
objectClass: inetOrgPerson
cn: Operator
sn: Operator
userPassword: operator-secret

dn: cn=Outsider,ou=Staff,o=Corp
objectClass: inetOrgPerson
cn: Outsider
sn: Outsider
userPassword: outsider-secret

dn: ou=Groups,o=Corp
objectClass: organizationalUnit
ou: Groups

dn: cn=Helpdesk,ou=Groups,o=Corp
objectClass: groupOfNames
cn: Helpdesk
member: cn=Operator,ou=Staff,o=Corp

dn: cn=Admins,ou=Groups,o=Corp
objectClass: groupOfNames
cn: Admins
member: cn=Manager,o=Corp

dn: ou=Sales,o=Corp
objectClass: organizationalUnit
ou: Sales

dn: ou=West,ou=Sales,o=Corp
objectClass: organizationalUnit
ou: West

dn: ou=Engineering,o=Corp
objectClass: organizationalUnit
ou: Engineering

dn: cn=Printer,ou=Sales,o=Corp
objectClass: device
cn: Printer
)";

// In the child, the argument list is run with execv, which does no PATH search, so the first
// argument must be a path; on failure fork returns -1, which StopProcess treats as nothing to
// stop.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A test program that dies takes its slapd and service with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Appending keeps the output of earlier runs, for example from each restart of slapd; if
        // the file cannot be opened, the child keeps the parent's stdout and stderr.
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        // The pointers stay valid because arguments outlives execv, and execv does not write
        // through them.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit rather than exit, so that the forked copy runs none of the parent's atexit
        // handlers or stdio flushes when exec fails.
        _exit(127);
    }
    return pid;
}

// Asks with SIGTERM and polls up to 500 times 10 ms, about five seconds, before SIGKILL and a
// blocking wait; the child is reaped either way. Setting pid to -1 makes a second call, such as a
// destructor after Stop, do nothing.
void StopProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

// Reaps the child when it has ended, so it returns true at most once for a pid; later calls see
// waitpid fail and return false.
bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// A plain TCP connect to loopback: success means something is listening on the port, and the
// connection is closed at once.
bool PortAnswers(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// The berval points into text's own buffer without copying, so text must outlive every use of the
// result.
berval Value(const std::string& text) {
    return berval{static_cast<ber_len_t>(text.size()), const_cast<char*>(text.data())};
}

}  // namespace

// mkdtemp fills in the XXXXXX in place and creates the folder; path_ is only set when that
// succeeds, otherwise the constructor throws.
ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zelvane-resetd-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
// left behind.
ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Binding to port 0 lets the kernel choose a port, which getsockname then reads; the socket is
// closed so that the caller can bind the port itself.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// trunc replaces any earlier content; the permissions are set after closing and replace what the
// umask gave, for example 0600 for the service password file.
void WriteText(const fs::path& file, const std::string& text, int mode) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    fs::permissions(file, static_cast<fs::perms>(mode));
}

// The whole file is copied through its buffer; a file that cannot be read gives an empty string.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shell discards the command's output; any non-zero status, including death by a signal,
// throws with the command text.
void Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    if (status != 0) throw std::runtime_error("command failed: " + command);
}

// Every key is a P-256 EC key without a passphrase (-nodes), and every certificate is valid for
// two days. The two CAs are self-signed with keyCertSign; the CAs must exist before the leaves
// they sign.
Pki::Pki(const fs::path& folder) {
    const std::string dir = folder.string();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    auto makeCa = [&](const std::string& name) {
        Run("openssl req -x509" + ec + " -keyout " + dir + "/" + name + ".key -out " + dir + "/" +
            name + ".pem -days 2 -subj '/CN=" + name +
            "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    };
    // The extension file gives the leaf its subjectAltName, marks it as no CA and limits it to
    // server authentication; the CSR is then signed by the named CA, and -CAcreateserial writes a
    // serial file beside that CA on its first use.
    auto makeLeaf = [&](const std::string& name, const std::string& ca, const std::string& san) {
        WriteText(folder / (name + ".ext"), "subjectAltName=" + san +
                                                "\nbasicConstraints=CA:FALSE\n"
                                                "extendedKeyUsage=serverAuth\n");
        Run("openssl req" + ec + " -keyout " + dir + "/" + name + ".key -out " + dir + "/" + name +
            ".csr -subj '/CN=" + name + "'");
        Run("openssl x509 -req -in " + dir + "/" + name + ".csr -CA " + dir + "/" + ca +
            ".pem -CAkey " + dir + "/" + ca + ".key -CAcreateserial -days 2 -out " + dir + "/" +
            name + ".pem -extfile " + dir + "/" + name + ".ext");
    };
    makeCa("test-ca");
    makeCa("other-ca");
    makeLeaf("server", "test-ca", "IP:127.0.0.1,DNS:localhost");
    makeLeaf("foreign", "other-ca", "IP:127.0.0.1,DNS:localhost");
    makeLeaf("misnamed", "test-ca", "DNS:elsewhere.example");
    caFile = folder / "test-ca.pem";
    otherCaFile = folder / "other-ca.pem";
    serverCert = folder / "server.pem";
    serverKey = folder / "server.key";
    foreignCert = folder / "foreign.pem";
    foreignKey = folder / "foreign.key";
    misnamedCert = folder / "misnamed.pem";
    misnamedKey = folder / "misnamed.key";
}

// port_ is chosen in the initializer list, so Uri is usable while the configuration is written.
Slapd::Slapd(const fs::path& folder, const Pki* tls) : folder_(folder), port_(FreePort()) {
    fs::create_directories(folder_ / "db");
    // The schema file must exist before slapadd reads the configuration that includes it.
    WriteText(folder_ / "intruder.schema", kIntruderSchema);
    // With a PKI, StartTLS is offered on the same port with the service's
    // certificate (it names 127.0.0.1).
    const std::string tlsLines =
        tls == nullptr ? std::string()
                       : "TLSCACertificateFile " + tls->caFile.string() + "\n" +
                             "TLSCertificateFile " + tls->serverCert.string() + "\n" +
                             "TLSCertificateKeyFile " + tls->serverKey.string() + "\n";
    // The TLS lines are global directives and so come first, ahead of the database section; the
    // access rules come last, so they belong to the mdb database. ppolicy_default points at the
    // policy entry in the base LDIF.
    const std::string config = tlsLines +
                               "include /etc/ldap/schema/core.schema\n"
                               "include /etc/ldap/schema/cosine.schema\n"
                               "include /etc/ldap/schema/inetorgperson.schema\n"
                               "include " +
                               (folder_ / "intruder.schema").string() +
                               "\n"
                               "modulepath /usr/lib/ldap\n"
                               "moduleload back_mdb\n"
                               "moduleload ppolicy\n"
                               "pidfile " +
                               (folder_ / "slapd.pid").string() +
                               "\n"
                               "database mdb\n"
                               "suffix \"o=Corp\"\n"
                               "rootdn \"cn=Manager,o=Corp\"\n"
                               "rootpw root-secret\n"
                               "directory " +
                               (folder_ / "db").string() +
                               "\n"
                               "maxsize 10485760\n"
                               "overlay ppolicy\n"
                               "ppolicy_default \"cn=default,ou=Policies,o=Corp\"\n"
                               "ppolicy_use_lockout\n" +
                               kAccess;
    WriteText(folder_ / "slapd.conf", config);
    WriteText(folder_ / "base.ldif", kBaseLdif);
    // slapadd writes the database files directly, so the LDIF is loaded before slapd is started.
    Run(std::string(ZELVANE_SLAPADD) + " -f " + (folder_ / "slapd.conf").string() + " -l " +
        (folder_ / "base.ldif").string());
    Start();
}

Slapd::~Slapd() {
    Stop();
}

// The same URI serves as slapd's -h listen address and as the client's URI.
std::string Slapd::Uri() const {
    return "ldap://127.0.0.1:" + std::to_string(port_) + "/";
}

void Slapd::Start() {
    // Starting a running slapd again would lose the pid of the first.
    if (pid_ > 0 && !Exited(pid_)) return;
    // -d 0 keeps slapd in the foreground, so that its pid is ours to stop.
    pid_ = Spawn({ZELVANE_SLAPD, "-d", "0", "-f", (folder_ / "slapd.conf").string(), "-h", Uri()},
                 folder_ / "slapd.out");
    // Polls up to 500 times 10 ms, about five seconds, for the port to accept; a slapd that exits
    // ends the wait at once, and either failure throws with slapd's output.
    for (int i = 0; i < 500; ++i) {
        if (PortAnswers(port_)) return;
        if (Exited(pid_)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("slapd did not start: " + ReadText(folder_ / "slapd.out"));
}

// pid_ becomes -1, so a later Start runs slapd again.
void Slapd::Stop() {
    StopProcess(pid_);
}

// Each call makes a new LDAPv3 handle bound as the root DN; the caller must unbind it. On a failed
// bind the handle is released before the throw.
LDAP* DirectoryProbe::OpenAsRoot() const {
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, uri_.c_str()) != LDAP_SUCCESS)
        throw std::runtime_error("ldap_initialize");
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // The named copy keeps the buffer that Value points into alive for the bind; a temporary would
    // be gone before the call.
    const std::string rootPassword = kRootPassword;
    berval password = Value(rootPassword);
    if (ldap_sasl_bind_s(ld, kRootDn, LDAP_SASL_SIMPLE, &password, nullptr, nullptr, nullptr) !=
        LDAP_SUCCESS) {
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        throw std::runtime_error("root bind failed");
    }
    return ld;
}

// Returns the server's result code rather than throwing, so tests can compare it; a handle that
// cannot be made counts as LDAP_OTHER, and the handle is released on every path.
int DirectoryProbe::Bind(const std::string& dn, const std::string& password) const {
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, uri_.c_str()) != LDAP_SUCCESS) return LDAP_OTHER;
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    berval credential = Value(password);
    const int code =
        ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &credential, nullptr, nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return code;
}

// A base-scope search of dn alone, with a filter that matches any entry, returning only the listed
// attributes, operational ones included when named. A name the entry lacks is absent from the map,
// and a failed search, for example on a missing entry, gives an empty map.
std::map<std::string, std::vector<std::string>> DirectoryProbe::Read(
    const std::string& dn, const std::vector<std::string>& attributes) const {
    LDAP* ld = OpenAsRoot();
    std::vector<char*> names;
    for (const std::string& name : attributes) names.push_back(const_cast<char*>(name.c_str()));
    names.push_back(nullptr);
    LDAPMessage* message = nullptr;
    std::map<std::string, std::vector<std::string>> values;
    if (ldap_search_ext_s(ld, dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", names.data(), 0,
                          nullptr, nullptr, nullptr, 0, &message) == LDAP_SUCCESS) {
        for (LDAPMessage* entry = ldap_first_entry(ld, message); entry != nullptr;
             entry = ldap_next_entry(ld, entry)) {
            for (const std::string& name : attributes) {
                berval** found = ldap_get_values_len(ld, entry, name.c_str());
                if (found == nullptr) continue;
                // Each value is copied with its length, so binary values and zero bytes survive;
                // the map is keyed by the name as asked, not as the server spells it.
                for (int i = 0; found[i] != nullptr; ++i)
                    values[name].emplace_back(found[i]->bv_val, found[i]->bv_len);
                ldap_value_free_len(found);
            }
        }
    }
    // The result message is freed even after a failed search, since the library may have returned
    // one.
    if (message != nullptr) ldap_msgfree(message);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return values;
}

// cn is taken from the fourth character up to the first comma, so dn must start with a
// three-character prefix such as cn=: "cn=Temp,ou=Sales,o=Corp" gives substr(3, 4), "Temp", which
// is used for both cn and sn.
void DirectoryProbe::AddUser(const std::string& dn, const std::string& password,
                             const std::map<std::string, std::string>& extra) const {
    LDAP* ld = OpenAsRoot();
    const std::string cn = dn.substr(3, dn.find(',') - 3);
    std::vector<std::pair<std::string, std::vector<std::string>>> attributes = {
        {"objectClass", {"inetOrgPerson", "intruderLockout"}},
        {"cn", {cn}},
        {"sn", {cn}},
        {"userPassword", {password}}};
    // Each extra attribute gets exactly one value and is added after the fixed ones.
    for (const auto& [name, value] : extra) attributes.push_back({name, {value}});
    // Both vectors are sized once and never grow, so the pointers stored in list stay valid;
    // mod_type and mod_values point into attributes, which lives until the add returns.
    std::vector<LDAPMod> mods(attributes.size());
    std::vector<std::vector<char*>> valueLists(attributes.size());
    std::vector<LDAPMod*> list;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        for (std::string& value : attributes[i].second) valueLists[i].push_back(value.data());
        valueLists[i].push_back(nullptr);
        mods[i].mod_op = LDAP_MOD_ADD;
        mods[i].mod_type = attributes[i].first.data();
        mods[i].mod_values = valueLists[i].data();
        list.push_back(&mods[i]);
    }
    list.push_back(nullptr);
    // The handle is released before any throw.
    const int code = ldap_add_ext_s(ld, dn.c_str(), list.data(), nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    if (code != LDAP_SUCCESS)
        throw std::runtime_error("cannot add " + dn + ": " + ldap_err2string(code));
}

// Replace leaves the attribute with only this value, creating it when absent; the local copies
// exist because LDAPMod takes non-const pointers.
void DirectoryProbe::Replace(const std::string& dn, const std::string& attribute,
                             const std::string& value) const {
    LDAP* ld = OpenAsRoot();
    std::string name = attribute;
    std::string text = value;
    char* values[] = {text.data(), nullptr};
    LDAPMod mod{};
    mod.mod_op = LDAP_MOD_REPLACE;
    mod.mod_type = name.data();
    mod.mod_values = values;
    LDAPMod* list[] = {&mod, nullptr};
    const int code = ldap_modify_ext_s(ld, dn.c_str(), list, nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    if (code != LDAP_SUCCESS)
        throw std::runtime_error("cannot modify " + dn + ": " + ldap_err2string(code));
}

// Adds one member value; adding a member already present makes the server refuse the change, and
// this throws.
void DirectoryProbe::AddMember(const std::string& groupDn, const std::string& memberDn) const {
    LDAP* ld = OpenAsRoot();
    std::string name = "member";
    std::string text = memberDn;
    char* values[] = {text.data(), nullptr};
    LDAPMod mod{};
    mod.mod_op = LDAP_MOD_ADD;
    mod.mod_type = name.data();
    mod.mod_values = values;
    LDAPMod* list[] = {&mod, nullptr};
    const int code = ldap_modify_ext_s(ld, groupDn.c_str(), list, nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    if (code != LDAP_SUCCESS) throw std::runtime_error("cannot add a member to " + groupDn);
}

// Three matches pwdMaxFailure in the base policy; the bind results are ignored, and a policy that
// counted differently would need another number here.
void DirectoryProbe::LockByFailedBinds(const std::string& dn) const {
    for (int i = 0; i < 3; ++i) Bind(dn, "wrong-password");
}

// The port is chosen before the configuration that names it is written.
Daemon::Daemon(const fs::path& folder, const std::string& directoryUri, DaemonOptions options)
    : folder_(folder), port_(FreePort()) {
    fs::create_directories(folder_);
    // The password file is written 0600 and ends with a newline.
    WriteText(folder_ / "service.password", std::string(kServicePassword) + "\n", 0600);
    // options.extra is appended after the [Protected] group line, so lines without their own
    // section header fall into [Protected].
    const std::string config =
        "# written by the service tests\n"
        "[Service]\n"
        "Address=127.0.0.1\n"
        "Port=" +
        std::to_string(port_) +
        "\n"
        "Certificate=" +
        options.cert.string() +
        "\n"
        "Key=" +
        options.key.string() +
        "\n"
        "Audit=" +
        AuditFile().string() +
        "\n"
        "MaxConnections=" +
        std::to_string(options.maxConnections) +
        "\n"
        "IdleTimeout=" +
        std::to_string(options.idleTimeoutSeconds) +
        "\n"
        "ReadTimeout=" +
        std::to_string(options.readTimeoutSeconds) +
        "\n"
        "RequestsPerMinute=" +
        std::to_string(options.requestsPerMinute) +
        "\n"
        "FailedLoginsPerMinute=" +
        std::to_string(options.failedLoginsPerMinute) +
        "\n"
        "[Directory]\n"
        "URI=" +
        directoryUri +
        "\n"
        "StartTLS=" +
        std::string(options.startTls ? "yes" : "no") + "\n" +
        (options.directoryCaFile.empty() ? std::string()
                                         : "CAFile=" + options.directoryCaFile.string() + "\n") +
        "Kind=" + options.kind +
        "\n"
        "ServiceDN=" +
        kServiceDn +
        "\n"
        "ServicePasswordFile=" +
        (folder_ / "service.password").string() +
        "\n"
        "Timeout=2\n"
        "[Rule]\n"
        "Group=" +
        kHelpdeskGroup +
        "\n"
        "Container=ou=Sales,o=Corp\n"
        "[Protected]\n"
        "Group=" +
        kAdminsGroup + "\n" + options.extra;
    WriteText(folder_ / "zelvane-resetd.conf", config);
    pid_ = Spawn({ZELVANE_RESETD_BINARY, "--config", (folder_ / "zelvane-resetd.conf").string()},
                 folder_ / "daemon.out");
    // Waits up to 1000 times 10 ms, about ten seconds, for the service to report that it is
    // listening. When it exits first, Exited has already reaped it, so pid_ is cleared before
    // throwing with its output.
    for (int i = 0; i < 1000; ++i) {
        if (Output().find("listening on") != std::string::npos) return;
        if (Exited(pid_)) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("zelvane-resetd did not start: " + Output());
}

Daemon::~Daemon() {
    Stop();
}

void Daemon::Stop() {
    StopProcess(pid_);
}

// Rereads the whole output file on each call, so it also shows what the service writes later.
std::string Daemon::Output() const {
    return ReadText(folder_ / "daemon.out");
}

// Splits the audit file on newlines; a final newline adds no empty line.
std::vector<std::string> Daemon::AuditLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(AuditFile()));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Output goes to a file made by mkstemp, which Spawn reopens by name; the call blocks until the
// service ends and returns its exit code, for example 0 for a usable --check or 2 for bad
// arguments, or -1 when a signal killed it.
int RunResetd(const std::vector<std::string>& arguments, std::string* output) {
    std::vector<std::string> argv = {ZELVANE_RESETD_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    char pattern[] = "/tmp/zelvane-resetd-run-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    const pid_t pid = Spawn(argv, pattern);
    int status = 0;
    waitpid(pid, &status, 0);
    *output = ReadText(pattern);
    unlink(pattern);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Joins the fields with commas, so target "cn=Temp,ou=Sales,o=Corp", password "secret1", mode 2
// and the Operator's dotted name give
// "cn=Temp,ou=Sales,o=Corp,secret1,2,CN=Operator.OU=Staff.O=Corp"; commas inside a field are
// copied as they are. The zeroed block leaves zeros after the text, and text longer than the text
// area throws before anything is copied.
netclient::ResetBlock RequestBlock(const std::string& target, const std::string& password, int mode,
                                   const std::string& requester) {
    const std::string text = target + "," + password + "," + std::to_string(mode) + "," + requester;
    netclient::ResetBlock block{};
    netclient::PutLittleEndian32(block, netclient::kResetRequestCode);
    if (text.size() > netclient::kResetTextMaxChars) throw std::runtime_error("text too long");
    std::memcpy(block.data() + netclient::kResetTextOffset, text.data(), text.size());
    return block;
}

// The status is read with GetLittleEndian32, the reading that matches how PutLittleEndian32 writes
// the request code.
std::uint32_t ReplyStatus(const netclient::ResetBlock& reply) {
    return netclient::GetLittleEndian32(reply);
}

std::string ReplyMessage(const netclient::ResetBlock& reply) {
    return std::string(netclient::BlockText(reply));
}

}  // namespace zelvane::server::testing
