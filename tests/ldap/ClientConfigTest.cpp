// client.conf: what a good file gives, and the clear refusal of every kind
// of malformed or unreadable file.

#include <gtest/gtest.h>

#include <fstream>

#include "netclient/ldap/ClientConfig.h"
#include "support/TestSupport.h"

namespace zelvane::netclient::ldap {
namespace {

// Each test gets its own temporary folder holding a ca.pem, so a CAFile pointing at it passes the
// readable-file check; its content does not matter to these tests.
class ClientConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        caFile_ = folder_.Path() / "ca.pem";
        std::ofstream(caFile_) << "not read here\n";
    }
    void Write(const std::string& text) {
        // Replaces client.conf on every call, so one test can load several files in turn.
        std::ofstream(folder_.Path() / kClientConfigFileName) << text;
    }
    // Holds only URI, CAFile and DefaultContext, the keys the refusal cases show as required while
    // StartTLS is left on.
    std::string Minimal() const {
        return "[Directory]\nURI=ldaps://dir.example.com\nCAFile=" + caFile_.string() +
               "\nDefaultContext=OU=Sales.O=Corp\n";
    }
    // The message of the ConfigError that loading raises, or "" if none.
    std::string LoadError() {
        // Exceptions other than ConfigError are not caught here and fail the test.
        try {
            LoadClientConfig(folder_.Path());
        } catch (const ConfigError& problem) {
            return problem.what();
        }
        return {};
    }

    testing::TempFolder folder_;
    std::filesystem::path caFile_;
};

TEST_F(ClientConfigTest, NoFileMeansTheEmbeddedNetwork) {
    // With no client.conf the loader returns an empty result rather than raising.
    EXPECT_FALSE(LoadClientConfig(folder_.Path()));
}

TEST_F(ClientConfigTest, ReadsEveryKey) {
    // Section and key names match ignoring case, blanks around = are trimmed, lines starting with
    // ; or # are comments, and URI takes several blank-separated URIs.
    Write(
        "; the directory\n"
        "[directory]\n"
        "uri = ldaps://dir1.example.com:636  ldap://dir2.example.com\n"
        "CAFile=" +
        caFile_.string() +
        "\n"
        "StartTLS=yes\n"
        "Login=CN=Admin.OU=Admins.O=Corp\n"
        "DefaultContext=Sales.Corp\n"
        "ConnectTimeout=3\n"
        "OperationTimeout=7\n"
        "PageSize=250\n"
        "\n"
        "# classes\n"
        "[Classes]\n"
        "User=person\n"
        "[Servers]\n"
        "zelvane-fs1=fs1.example.com:4321\n"
        "FS0=fs0.example.com:4000\n");
    const auto config = LoadClientConfig(folder_.Path());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->uris, (std::vector<std::string>{"ldaps://dir1.example.com:636",
                                                      "ldap://dir2.example.com"}));
    EXPECT_EQ(config->caFile, caFile_.string());
    EXPECT_TRUE(config->startTls);
    EXPECT_EQ(config->login, "CN=Admin.OU=Admins.O=Corp");
    EXPECT_EQ(config->defaultContext, "Sales.Corp");
    EXPECT_EQ(config->connectTimeoutSeconds, 3);
    EXPECT_EQ(config->operationTimeoutSeconds, 7);
    EXPECT_EQ(config->pageSize, 250);
    // The [Classes] line replaces only User's default; the lookup also ignores case, since
    // organizational unit still finds the default organizationalUnit.
    EXPECT_EQ(config->ObjectClassFor("User"), "person");
    EXPECT_EQ(config->ObjectClassFor("organizational unit"), "organizationalUnit");
    // Server names are stored upper-cased, so zelvane-fs1 is found as ZELVANE-FS1.
    ASSERT_EQ(config->servers.count("ZELVANE-FS1"), 1u);
    EXPECT_EQ(config->servers.at("ZELVANE-FS1").host, "fs1.example.com");
    EXPECT_EQ(config->servers.at("ZELVANE-FS1").port, 4321);
    EXPECT_EQ(config->servers.at("FS0").host, "fs0.example.com");
    // The first listed, not the first in order of names.
    EXPECT_EQ(config->defaultServer, "ZELVANE-FS1");
}

TEST_F(ClientConfigTest, DefaultsForWhatTheFileLeavesOut) {
    Write(Minimal());
    const auto config = LoadClientConfig(folder_.Path());
    ASSERT_TRUE(config);
    // StartTLS defaults to on; the timeouts default to 5 and 10 seconds, and the page size to 500.
    EXPECT_TRUE(config->startTls);
    EXPECT_EQ(config->connectTimeoutSeconds, 5);
    EXPECT_EQ(config->operationTimeoutSeconds, 10);
    EXPECT_EQ(config->pageSize, 500);
    EXPECT_EQ(config->ObjectClassFor("Country"), "country");
    EXPECT_EQ(config->ObjectClassFor("Organization"), "organization");
    EXPECT_EQ(config->ObjectClassFor("Organizational Unit"), "organizationalUnit");
    EXPECT_EQ(config->ObjectClassFor("User"), "inetOrgPerson");
    // A class with no default and no [Classes] line gives an empty result.
    EXPECT_FALSE(config->ObjectClassFor("Printer"));
    EXPECT_TRUE(config->servers.empty());
    EXPECT_TRUE(config->defaultServer.empty());
}

TEST_F(ClientConfigTest, PlainLdapOnlyToLoopbackAndOnlyWhenAllowed) {
    Write(
        "[Directory]\nURI=ldap://127.0.0.1:3890 ldap://localhost\nStartTLS=no\n"
        "DefaultContext=O=Corp\n");
    const auto config = LoadClientConfig(folder_.Path());
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->startTls);
    // With StartTLS=no the CAFile key may be left out.
    EXPECT_TRUE(config->caFile.empty());

    Write(
        "[Directory]\nURI=ldap://127.0.0.1 ldap://dir.example.com\nStartTLS=no\n"
        "DefaultContext=O=Corp\n");
    // One non-loopback plain URI refuses the whole file even though the other URI is loopback, and
    // the message names that URI; the streamed LoadError() loads the file again only to show the
    // message on failure.
    EXPECT_NE(LoadError().find("URI \"ldap://dir.example.com\": plain ldap:// (StartTLS=no) is "
                               "allowed only to a loopback address"),
              std::string::npos)
        << LoadError();
}

TEST_F(ClientConfigTest, RefusesMalformedFilesNamingTheFault) {
    const std::string ca = "CAFile=" + caFile_.string() + "\n";
    struct Case {
        std::string text;
        std::string message;  // what the error says after the file name
    };
    const Case cases[] = {
        {"URI=ldaps://x\n", "line 1: key \"URI\" comes before any section"},
        {"[Directory\nURI=ldaps://x\n", "line 1: a section header must be written [Name]"},
        {"[Directory]\nURI ldaps://x\n",
         "line 2: expected key=value, a [Section] header or a comment"},
        {"[Directory]\n=ldaps://x\n", "line 2: a key name is missing before \"=\""},
        {"[Printers]\n", "line 1: unknown section [Printers] (known: Directory, Classes, Servers)"},
        {"[Directory]\nURL=ldaps://x\n", "line 2: unknown key \"URL\" in [Directory]"},
        {"[Directory]\nURI=ldaps://a\nuri=ldaps://b\n",
         "line 3: key \"uri\" is given twice in [Directory]"},
        {"[Classes]\nPrinter=device\n", "line 2: unknown class \"Printer\""},
        {"[Directory]\n" + ca + "DefaultContext=O=Corp\n", "[Directory] URI is missing"},
        {"[Directory]\nURI=http://x\n" + ca + "DefaultContext=O=Corp\n",
         "URI \"http://x\" must start with ldaps:// or ldap://"},
        {"[Directory]\nURI=ldaps://x/o=Corp\n" + ca + "DefaultContext=O=Corp\n",
         "URI \"ldaps://x/o=Corp\" must name only the scheme, host and port"},
        {"[Directory]\nURI=ldaps://x\nDefaultContext=O=Corp\n", "CAFile is missing"},
        {"[Directory]\nURI=ldaps://x\nCAFile=ca.pem\nDefaultContext=O=Corp\n",
         "CAFile must be an absolute path"},
        {"[Directory]\nURI=ldaps://x\nCAFile=/nonexistent/ca.pem\nDefaultContext=O=Corp\n",
         "CAFile /nonexistent/ca.pem is not a readable file"},
        {"[Directory]\nURI=ldaps://x\n" + ca, "[Directory] DefaultContext is missing"},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=OU=.O=Corp\n",
         "DefaultContext \"OU=.O=Corp\" is not a directory name"},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\nLogin=CN=\n",
         "Login \"CN=\" is not a directory name"},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\nStartTLS=maybe\n",
         "StartTLS must be yes or no, not \"maybe\""},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\nConnectTimeout=0\n",
         "ConnectTimeout must be a whole number from 1 to 300, not \"0\""},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\nOperationTimeout=ten\n",
         "OperationTimeout must be a whole number from 1 to 3600, not \"ten\""},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\nPageSize=99999999999\n",
         "PageSize must be a whole number from 1 to 100000"},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\n[Classes]\nUser=inet(Org)\n",
         "class User: \"inet(Org)\" is not an objectClass name"},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\n[Servers]\nFS1=fs1\n",
         "server FS1: \"fs1\" must be written host:port"},
        {"[Directory]\nURI=ldaps://x\n" + ca + "DefaultContext=O=Corp\n[Servers]\nFS1=fs1:70000\n",
         "server FS1: \"fs1:70000\" must be written host:port"},
    };
    // Every message begins with the path of client.conf and a colon.
    const std::string prefix = (folder_.Path() / kClientConfigFileName).string() + ": ";
    for (const Case& row : cases) {
        Write(row.text);
        const std::string error = LoadError();
        // Only the first prefix + message characters are compared, so text after the expected
        // message is allowed, as in the PageSize row whose expected text stops at the range; a
        // port of 70000 is refused as not host:port.
        EXPECT_EQ(error.substr(0, prefix.size() + row.message.size()), prefix + row.message)
            << row.text;
    }
}

TEST_F(ClientConfigTest, AnUnreadableFileIsReportedNotIgnored) {
    // A directory in the file's place is reported as an error, unlike a missing file, which yields
    // no config.
    std::filesystem::create_directory(folder_.Path() / kClientConfigFileName);
    EXPECT_EQ(LoadError(),
              (folder_.Path() / kClientConfigFileName).string() + ": not a regular file");
}

// Loopback means a four-part 127 dotted quad with every part up to 255, localhost in any case, or
// ::1; trailing text, other names, three or five parts and the empty host are refused.
TEST(LoopbackHost, OnlyLoopbackAddressesCount) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "::1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "127.0.0", "127.0.0.1.5", "127.0.0.256", "10.0.0.1",
                             "localhost.example.com", "127.0.0.1x", "", "::2"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
}  // namespace zelvane::netclient::ldap
