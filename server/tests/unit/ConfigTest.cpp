/*
 * Checks the daemon's configuration handling. ParseConfig reads INI-style text into a DaemonConfig
 * or throws ConfigError, whose message begins with the file name and, for a fault tied to one
 * line, the line number. Also covered: reading the service password from an owner-only file,
 * recognising host names of this machine, taking the host out of an LDAP URI, and loading the
 * shipped sample through LoadConfig.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/core/Config.h"

namespace zelvane::server {
namespace {

const std::string kGood = R"(# comment
[Service]
Address = 127.0.0.1
Port=4400
Certificate=/etc/zelvane-resetd/server.pem
Key=/etc/zelvane-resetd/server.key
Audit=-
RequestsPerMinute=0
; another comment
[Directory]
URI=ldaps://dir1.example.com ldap://127.0.0.1:389/
StartTLS=yes
Kind=Intruder
ServiceDN=cn=resetd,ou=Services,o=Corp
ServicePasswordFile=/etc/zelvane-resetd/service.password
[Rule]
Group=cn=Helpdesk,ou=Groups,o=Corp
Container=ou=Sales,o=Corp
Container=ou=West,o=Corp
[rule]
group=cn=Seniors,ou=Groups,o=Corp
container=o=Corp
[Protected]
Account=cn=admin,o=Corp
Group=cn=Admins,ou=Groups,o=Corp
)";

TEST(DaemonConfig, ReadsEverySectionAndKeepsDefaults) {
    const DaemonConfig config = ParseConfig(kGood, "test.conf");
    EXPECT_EQ(config.listenAddress, "127.0.0.1");
    EXPECT_EQ(config.port, 4400);
    EXPECT_EQ(config.auditFile, "-");
    EXPECT_EQ(config.requestsPerMinute, 0);
    // Neither appears in kGood, so these are the defaults: 5 failed logins per minute and a
    // 60-second idle timeout.
    EXPECT_EQ(config.failedLoginsPerMinute, 5);
    EXPECT_EQ(config.idleTimeoutSeconds, 60);
    EXPECT_EQ(config.uris,
              (std::vector<std::string>{"ldaps://dir1.example.com", "ldap://127.0.0.1:389/"}));
    EXPECT_EQ(config.kind, DirectoryKind::kIntruder);
    // [Rule] and [rule] each start a rule, and repeated Container keys add to one rule's list.
    ASSERT_EQ(config.rules.size(), 2u);
    EXPECT_EQ(config.rules[0].containers.size(), 2u);
    EXPECT_EQ(config.rules[1].groupDn, "cn=Seniors,ou=Groups,o=Corp");
    EXPECT_EQ(config.protectedAccounts, std::vector<std::string>{"cn=admin,o=Corp"});
    EXPECT_EQ(config.protectedGroups, std::vector<std::string>{"cn=Admins,ou=Groups,o=Corp"});
}

TEST(DaemonConfig, RefusesMistakesNamingTheLine) {
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        std::string message;
    };
    // Each case replaces the first match of 'from' with 'to'. An empty 'to' deletes a line, which
    // reaches the whole-file checks, and their messages carry no line number.
    const Case cases[] = {
        {"port out of range", "Port=4400", "Port=70000",
         "test.conf:4: Port must be a whole number from 1 to 65535"},
        {"port with a sign", "Port=4400", "Port=+44", "test.conf:4: Port must be a whole number"},
        {"relative certificate", "Certificate=/etc/zelvane-resetd/server.pem",
         "Certificate=server.pem", "test.conf:5: Certificate must be an absolute path"},
        {"unknown key", "RequestsPerMinute=0", "RequestPerMinute=0",
         "test.conf:8: unknown key \"requestperminute\" in [Service]"},
        {"unknown section", "[Protected]", "[Protect]", "test.conf:23: unknown section [Protect]"},
        {"bad kind", "Kind=Intruder", "Kind=nds", "test.conf:13: Kind must be ppolicy or intruder"},
        {"bad DN", "container=o=Corp", "container=Corp",
         "test.conf:22: Container is not a distinguished name: \"Corp\""},
        {"not LDAP", "URI=ldaps://dir1.example.com", "URI=http://dir1.example.com",
         "test.conf:11: URI must start with ldap:// or ldaps://"},
        {"plain LDAP to another machine", "StartTLS=yes\nKind",
         "StartTLS=no\nURI=ldap://dir2/\nKind",
         "test.conf: StartTLS=no is allowed only for a directory on this machine, not "
         "\"ldap://dir2/\""},
        {"no TLS files", "Key=/etc/zelvane-resetd/server.key\n", "",
         "test.conf: [Service] needs Certificate and Key"},
        {"no audit", "Audit=-\n", "", "test.conf: [Service] needs Audit"},
        {"rule without container", "container=o=Corp\n", "",
         "test.conf: every [Rule] needs a Group and at least one Container"},
        {"no kind", "Kind=Intruder\n", "", "test.conf: [Directory] needs Kind"},
        {"two groups in one rule", "container=o=Corp", "group=cn=x,o=Corp",
         "test.conf:22: a [Rule] has one Group"},
        {"key before any section", "# comment\n", "Port=1\n",
         "test.conf:1: a key before the first section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kGood;
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        try {
            ParseConfig(text, "test.conf");
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& error) {
            // rfind(message, 0) == 0 means the error text begins with the expected message, so any
            // detail after it is not compared.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
    // Plain LDAP is fine on this machine.
    std::string loopback = kGood;
    loopback.replace(loopback.find("StartTLS=yes"), 12, "StartTLS=no");
    loopback.replace(loopback.find("ldaps://dir1.example.com "), 25, "");
    EXPECT_NO_THROW(ParseConfig(loopback, "test.conf"));
}

TEST(ServicePassword, IsReadOnlyFromAFileOthersCannotRead) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("resetd-password-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "service.password";
    // Only the first line is the password, and its trailing carriage return is dropped.
    std::ofstream(file) << "s3cret\r\nsecond line\n";
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(ReadServicePassword(file), "s3cret");
    ::chmod(file.c_str(), 0640);
    try {
        ReadServicePassword(file);
        ADD_FAILURE() << "accepted a file its group can read";
    } catch (const ConfigError& error) {
        EXPECT_EQ(std::string(error.what()), file.string() +
                                                 ": must not be readable by its group or others "
                                                 "(chmod 600)");
        EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
    }
    // A folder and a missing path are refused with ConfigError as well.
    EXPECT_THROW(ReadServicePassword(folder), ConfigError);
    EXPECT_THROW(ReadServicePassword(folder / "missing"), ConfigError);
    std::filesystem::remove_all(folder);
}

// Loopback here means any 127.x.y.z address, localhost in any case, and ::1 with or without
// brackets. Names that merely contain these, and the empty string, do not count.
TEST(LoopbackHost, KnowsTheNamesOfThisMachine) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "::1", "[::1]"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"10.0.0.1", "localhost.example.com", "1127.0.0.1", ""})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
    // HostOfUri drops the scheme, port and path but keeps the brackets of an IPv6 literal, which
    // IsLoopbackHost accepts.
    EXPECT_EQ(HostOfUri("ldap://dir.example.com:389/"), "dir.example.com");
    EXPECT_EQ(HostOfUri("ldap://[::1]:389"), "[::1]");
    EXPECT_EQ(HostOfUri("ldaps://127.0.0.1"), "127.0.0.1");
}

}  // namespace
}  // namespace zelvane::server

namespace zelvane::server {
namespace {

// The commented sample that administrators start from must itself be a
// configuration the service accepts.
TEST(DaemonConfig, ShippedSampleIsUsable) {
    // LoadConfig reads the file whose path ZELVANE_SAMPLE_CONFIG names, and the checks pin the
    // sample's port, kind, URI count, rules and protected group.
    const DaemonConfig config = LoadConfig(ZELVANE_SAMPLE_CONFIG);
    EXPECT_EQ(config.port, 4321);
    EXPECT_EQ(config.kind, DirectoryKind::kPpolicy);
    EXPECT_EQ(config.uris.size(), 2u);
    EXPECT_EQ(config.rules.size(), 2u);
    EXPECT_EQ(config.rules[0].groupDn, "cn=Helpdesk,ou=Groups,o=Corp");
    EXPECT_EQ(config.protectedGroups.size(), 1u);
}

}  // namespace
}  // namespace zelvane::server
