/*
 * Runs the programs behind a real OpenLDAP test server: Spawn forks a child that dies with the
 * test program, RunProgram waits for it, and Require turns a nonzero exit into an exception that
 * carries the log. TestCertificates::Make uses the openssl command to make a CA and then two
 * server certificates signed by it. SlapdServer writes slapd.conf at construction, fills its
 * databases with slapadd through Load while slapd is stopped, then Start spawns slapd and polls
 * its port until it accepts; Stop and the destructor end it by its pid. CorpLdif and UsersLdif
 * produce the LDIF that Load takes.
 */
#include "ldap/SlapdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zelvane::netclient::ldap::testing {

namespace {

// Starts a program with its output in log. The child is ended with the
// test program, should that die before stopping it.
pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    // execvp needs a null-terminated array of mutable char pointers; they point into arguments,
    // which outlives the exec because the child has a copy of this memory.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec, but the copies that dup2 makes as stdout and
    // stderr stay open, so the program still writes to the log.
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (output < 0) return -1;
    // Taken before fork so the child can tell whether its parent changed.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child quits at once rather than outlive the test.
        if (::getppid() != parent) ::_exit(127);
        const int input = ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output);
    return pid;
}

// True once something listens on the loopback port: a plain connect that is closed at once.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log is appended to by every step, so the message carries the output of that step and of all
// earlier ones.
void Require(int status, const std::string& what, const std::filesystem::path& log) {
    if (status != 0)
        throw std::runtime_error(what + " failed (" + std::to_string(status) +
                                 "): " + ReadText(log));
}

// Needs ca.pem and ca.key in folder already, so Make creates the CA first. The .ext file carries
// the subjectAltName that openssl x509 copies into the certificate, and -CAcreateserial writes the
// serial file on the first signing.
void MakeServerCertificate(const std::filesystem::path& folder, const std::string& name,
                           const std::string& subjectAltName, const std::filesystem::path& log) {
    const std::string key = (folder / (name + ".key")).string();
    const std::string request = (folder / (name + ".csr")).string();
    const std::string extensions = (folder / (name + ".ext")).string();
    std::ofstream(extensions) << "subjectAltName=" << subjectAltName << "\n";
    Require(RunProgram({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        request, "-subj", "/CN=" + name},
                       log),
            "openssl req", log);
    Require(
        RunProgram({"openssl", "x509", "-req", "-in", request, "-CA", (folder / "ca.pem").string(),
                    "-CAkey", (folder / "ca.key").string(), "-CAcreateserial", "-days", "2", "-out",
                    (folder / (name + ".pem")).string(), "-extfile", extensions},
                   log),
        "openssl x509", log);
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    const pid_t pid = Spawn(arguments, log);
    if (pid < 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A child that ended by a signal has no exit status and counts as -1, the same as one that
    // never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 makes the kernel pick a free port, and getsockname reads back which one. The
// socket is closed before returning, so the port is free only at that moment.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

TestCertificates TestCertificates::Make(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path log = folder / "openssl.log";
    Require(RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                        (folder / "ca.key").string(), "-out", (folder / "ca.pem").string(), "-days",
                        "2", "-subj", "/CN=Zelvane Test CA"},
                       log),
            "openssl CA", log);
    // The loopback certificate matches the address the tests connect to; the other names a host
    // that never matches, for tests that expect the name check to fail.
    MakeServerCertificate(folder, "loopback", "IP:127.0.0.1,DNS:localhost", log);
    MakeServerCertificate(folder, "elsewhere.example", "DNS:elsewhere.example", log);
    TestCertificates certificates;
    certificates.caFile = folder / "ca.pem";
    certificates.matchingCert = folder / "loopback.pem";
    certificates.matchingKey = folder / "loopback.key";
    certificates.otherCert = folder / "elsewhere.example.pem";
    certificates.otherKey = folder / "elsewhere.example.key";
    return certificates;
}

SlapdServer::SlapdServer(std::filesystem::path folder, SlapdOptions options)
    : folder_(std::move(folder)), options_(std::move(options)) {
    // slapd and slapadd expect each mdb directory to exist already; one per database written
    // below.
    std::filesystem::create_directories(folder_ / "corp");
    std::filesystem::create_directories(folder_ / "us");
    port_ = FreePort();
    // Both ports are chosen even without TLS, so TlsPort is always set.
    tlsPort_ = FreePort();
    // The stream stays open until the constructor returns, so the file is complete only after
    // construction.
    std::ofstream conf(folder_ / "slapd.conf");
    conf << "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "include /etc/ldap/schema/inetorgperson.schema\n"
            "modulepath /usr/lib/ldap\n"
            "moduleload back_mdb\n"
            "moduleload ppolicy\n"
         << "pidfile " << (folder_ / "slapd.pid").string() << "\n"
         << "argsfile " << (folder_ / "slapd.args").string()
         << "\n"
         // Paged searches may go past the size limit, as a directory that
         // serves large containers is set up to allow.
         << "sizelimit size.soft=" << options_.sizeLimit << " size.hard=" << options_.sizeLimit
         << " size.prtotal=unlimited\n";
    // Without a certificate no TLS lines are written, and Start then offers no ldaps URL.
    if (!options_.certFile.empty()) {
        conf << "TLSCertificateFile " << options_.certFile.string() << "\n"
             << "TLSCertificateKeyFile " << options_.keyFile.string() << "\n";
    }
    // A std::map iterates in key order, so the c=US database is written before o=Corp; both use a
    // default policy entry under o=Corp.
    const std::map<std::string, std::string> databases = {{"o=Corp", "corp"}, {"c=US", "us"}};
    for (const auto& [suffix, directory] : databases) {
        conf << "database mdb\n"
             << "suffix \"" << suffix << "\"\n"
             << "rootdn \"cn=Manager," << suffix << "\"\n"
             << "rootpw " << kManagerPassword << "\n"
             << "directory " << (folder_ / directory).string() << "\n"
             << "maxsize 4294967296\n"
             << "index objectClass eq\n"
             << "access to attrs=userPassword by self write by anonymous auth by * none\n"
             << "access to * by * read\n"
             << "overlay ppolicy\n"
             << "ppolicy_default \"cn=default,ou=Policies,o=Corp\"\n";
    }
}

SlapdServer::~SlapdServer() {
    Stop();
}

void SlapdServer::Load(const std::string& ldif) {
    // slapadd takes one suffix at a time: split the entries by the suffix
    // their DN ends with.
    std::map<std::string, std::string> bySuffix;
    std::istringstream in(ldif);
    std::string entry;
    std::string line;
    auto flush = [&] {
        // Runs of blank lines give an empty entry, which is skipped.
        if (entry.empty()) return;
        const std::size_t end = entry.find('\n');
        const std::string dn = entry.substr(0, end);
        // The DN is the entry's first line. For "dn: cn=x,c=US" the last four characters are
        // "c=US", so it goes to the US database; anything else, "c=US" with trailing spaces
        // included, goes to o=Corp.
        const bool us = dn.size() >= 4 && dn.compare(dn.size() - 4, 4, "c=US") == 0;
        // The added newline puts back the blank line that separates entries.
        bySuffix[us ? "c=US" : "o=Corp"] += entry + "\n";
        entry.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            flush();
        } else {
            entry += line + "\n";
        }
    }
    flush();
    const std::filesystem::path log = folder_ / "slapadd.log";
    for (const auto& [suffix, text] : bySuffix) {
        // One file is reused for each suffix and overwritten each time, since slapadd runs to
        // completion before the next write.
        const std::filesystem::path file = folder_ / "load.ldif";
        std::ofstream(file) << text;
        Require(RunProgram({"slapadd", "-q", "-f", (folder_ / "slapd.conf").string(), "-b", suffix,
                            "-l", file.string()},
                           log),
                "slapadd", log);
    }
}

std::string SlapdServer::LdapUri() const {
    return "ldap://127.0.0.1:" + std::to_string(port_);
}
std::string SlapdServer::LdapsUri() const {
    return "ldaps://127.0.0.1:" + std::to_string(tlsPort_);
}

void SlapdServer::Start() {
    // Calling Start on a running server does nothing.
    if (pid_ > 0) return;
    // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about
    // " " + std::string at -O2.
    std::string urls = LdapUri();
    urls += "/";
    if (!options_.certFile.empty()) {
        urls += ' ';
        urls += LdapsUri();
        urls += '/';
    }
    const std::filesystem::path log = folder_ / "slapd.log";
    // -d 0 keeps slapd in the foreground, so the pid returned here is slapd's own and Stop can
    // signal it; -h limits it to the URLs built above.
    pid_ = Spawn({"slapd", "-f", (folder_ / "slapd.conf").string(), "-h", urls, "-d", "0"}, log);
    if (pid_ < 0) throw std::runtime_error("slapd could not be started");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Accepts(port_)) {
        int status = 0;
        // WNOHANG checks without blocking; a child that already ended is reaped here and pid_
        // cleared, so Stop will not signal it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("slapd ended at start: " + ReadText(log));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // Stop ends the slapd that never listened, so the exception leaves no process behind.
            Stop();
            throw std::runtime_error("slapd did not start listening: " + ReadText(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void SlapdServer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Polls every 10 ms; after 10 seconds SIGKILL follows, and the blocking waitpid reaps the
    // child.
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string CorpLdif() {
    // Found through __FILE__, so the LDIF is read from the source folder beside this file as it
    // was when compiled.
    const std::filesystem::path file = std::filesystem::path(__FILE__).parent_path() / "corp.ldif";
    const std::string text = ReadText(file);
    // An empty text means the file is missing, unreadable or empty; any of these fails loudly
    // rather than loading nothing.
    if (text.empty()) throw std::runtime_error("cannot read " + file.string());
    return text;
}

std::string UsersLdif(const std::string& containerDn, int count) {
    std::string ldif;
    char name[16];
    for (int i = 1; i <= count; ++i) {
        // For i = 42 this gives "User000042"; 16 bytes hold "User" and any int in decimal.
        std::snprintf(name, sizeof(name), "User%06d", i);
        ldif += "dn: cn=" + std::string(name) + "," + containerDn +
                "\nobjectClass: inetOrgPerson\ncn: " + name + "\nsn: " + name + "\n\n";
    }
    return ldif;
}

}  // namespace zelvane::netclient::ldap::testing
