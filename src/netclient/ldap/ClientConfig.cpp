#include "netclient/ldap/ClientConfig.h"

#include <ldap.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include "netclient/ldap/DirectoryName.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"

namespace zelvane::netclient::ldap {

namespace {

// Section names in the file are matched to these with `SameText`, so the file may write them in
// any case.
constexpr char kDirectorySection[] = "Directory";
constexpr char kClassesSection[] = "Classes";
constexpr char kServersSection[] = "Servers";

// The only keys `CheckStructure` accepts in [Directory]; any other key fails with its line number.
constexpr std::array<const char*, 8> kDirectoryKeys = {"URI",
                                                       "CAFile",
                                                       "StartTLS",
                                                       "Login",
                                                       "DefaultContext",
                                                       "ConnectTimeout",
                                                       "OperationTimeout",
                                                       "PageSize"};

struct ClassDefault {
    const char* className;
    const char* objectClass;
};
// The class names [Classes] may contain, each with the objectClass used when the file gives none.
constexpr std::array<ClassDefault, 4> kClassDefaults = {{
    {"Country", "country"},
    {"Organization", "organization"},
    {"Organizational Unit", "organizationalUnit"},
    {"User", "inetOrgPerson"},
}};

// Also strips a trailing carriage return, so files with CRLF line ends parse like LF files.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Upper-cases ASCII letters only; used to compare keys for duplicates and to key the server map.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The keys the file holds, section by section, as the structure check
// found them (names as written).
struct FileLayout {
    // Kept in file order, because the first server listed becomes the default.
    std::vector<std::string> serverNames;
};

class Checker {
public:
    explicit Checker(std::filesystem::path file) : file_(std::move(file)) {}

    // Both failure helpers throw, so code after a failed check never runs with bad input.
    [[noreturn]] void Fail(const std::string& reason) const {
        throw ConfigError(file_.string() + ": " + reason);
    }
    [[noreturn]] void FailAt(int line, const std::string& reason) const {
        Fail("line " + std::to_string(line) + ": " + reason);
    }

    // Every line must be blank, a comment, a [Section] header of a known
    // section or a key=value line of a known key; keys appear once.
    FileLayout CheckStructure(const std::string& text) const {
        FileLayout layout;
        std::istringstream lines(text);
        std::string raw;
        int lineNumber = 0;
        std::string section;
        std::set<std::string> seen;
        while (std::getline(lines, raw)) {
            ++lineNumber;
            const std::string_view line = Trim(raw);
            if (line.empty() || line.front() == ';' || line.front() == '#') continue;
            if (line.front() == '[') {
                // A lone "[" fails the bracket test, and "[]" fails the size test, since a name
                // needs at least one character.
                if (line.back() != ']' || line.size() < 3)
                    FailAt(lineNumber, "a section header must be written [Name]");
                const std::string_view name = Trim(line.substr(1, line.size() - 2));
                if (SameText(name, kDirectorySection)) {
                    section = kDirectorySection;
                } else if (SameText(name, kClassesSection)) {
                    section = kClassesSection;
                } else if (SameText(name, kServersSection)) {
                    section = kServersSection;
                } else {
                    FailAt(lineNumber, "unknown section [" + std::string(name) +
                                           "] (known: Directory, Classes, Servers)");
                }
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos)
                FailAt(lineNumber, "expected key=value, a [Section] header or a comment");
            const std::string_view key = Trim(line.substr(0, equals));
            if (key.empty()) FailAt(lineNumber, "a key name is missing before \"=\"");
            if (section.empty())
                FailAt(lineNumber, "key \"" + std::string(key) + "\" comes before any section");
            // Both parts are upper-cased, so "URI=" and "uri=" in the same section collide. A
            // second [Directory] header shares the same keys, so it cannot repeat a key either.
            if (!seen.insert(Upper(section) + "/" + Upper(key)).second)
                FailAt(lineNumber,
                       "key \"" + std::string(key) + "\" is given twice in [" + section + "]");
            if (section == kDirectorySection) {
                bool known = false;
                for (const char* name : kDirectoryKeys) known = known || SameText(key, name);
                if (!known)
                    FailAt(lineNumber, "unknown key \"" + std::string(key) + "\" in [Directory]");
            } else if (section == kClassesSection) {
                bool known = false;
                for (const auto& entry : kClassDefaults)
                    known = known || SameText(key, entry.className);
                if (!known)
                    FailAt(lineNumber, "unknown class \"" + std::string(key) +
                                           "\" (known: Country, Organization, Organizational "
                                           "Unit, User)");
            } else {
                // Any key is accepted in [Servers]; its host:port value is checked after parsing.
                layout.serverNames.emplace_back(key);
            }
        }
        return layout;
    }

    // An absent or empty value gives the default, and otherwise the bounds are inclusive. PageSize
    // is read through here too, although it is a count, not seconds.
    int ReadSeconds(const platform::IniFile& ini, const char* key, int defaultValue, int low,
                    int high) const {
        const std::string text = ini.ReadString(kDirectorySection, key, "");
        if (text.empty()) return defaultValue;
        const auto value = platform::ParseInt32(text);
        if (!value || *value < low || *value > high)
            Fail(std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not \"" + text + "\"");
        return *value;
    }

private:
    std::filesystem::path file_;
};

// Releases the descriptor returned by `ldap_url_parse` whichever way the validation exits.
struct UrlDeleter {
    void operator()(LDAPURLDesc* url) const { ldap_free_urldesc(url); }
};

// An objectClass name as it may stand in a search filter: a letter, then
// letters, digits or hyphens.
bool IsDescriptor(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '-';
        // The first character must be a letter and later ones may also be digits or hyphens:
        // "inetOrg-2" passes, "2abc" and "a_b" fail.
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::string ReadWholeFile(const Checker& checker, const std::filesystem::path& file) {
    std::error_code error;
    // The `error_code` overload does not throw; a missing path or a directory both end here.
    if (!std::filesystem::is_regular_file(file, error)) checker.Fail("not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) checker.Fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    std::ostringstream text;
    text << in.rdbuf();
    // `bad()` after the copy catches a read error in mid-file that the open did not show.
    if (in.bad()) checker.Fail("cannot be read");
    return text.str();
}

}  // namespace

// A linear, case-insensitive search; an unknown class name gives `std::nullopt`.
std::optional<std::string> ClientConfig::ObjectClassFor(const std::string& className) const {
    for (const auto& [name, objectClass] : classes)
        if (SameText(name, className)) return objectClass;
    return std::nullopt;
}

bool IsLoopbackHost(const std::string& host) {
    if (SameText(host, "localhost") || host == "::1" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    int parts = 0;
    std::size_t i = 0;
    while (i <= host.size()) {
        const std::size_t start = i;
        int value = 0;
        // At most three digits are read per part, so "127.0.0.0001" fails when the fourth digit is
        // not a dot.
        while (i < host.size() && host[i] >= '0' && host[i] <= '9' && i - start < 3) {
            value = value * 10 + (host[i] - '0');
            ++i;
        }
        if (i == start || value > 255) return false;
        if (parts == 0 && value != 127) return false;
        ++parts;
        if (i == host.size()) break;
        if (host[i] != '.') return false;
        ++i;
    }
    return parts == 4;
}

std::optional<ClientConfig> LoadClientConfig(const std::filesystem::path& configFolder) {
    const std::filesystem::path file = configFolder / kClientConfigFileName;
    const Checker checker(file);
    std::error_code error;
    // `symlink_status` does not follow links, so a link counts as present here. `ReadWholeFile`
    // then follows it and needs a regular file behind it.
    const auto status = std::filesystem::symlink_status(file, error);
    if (error && error != std::errc::no_such_file_or_directory)
        checker.Fail("cannot be examined (" + error.message() + ")");
    // An absent file is not an error; the caller decides what running without one means.
    if (!std::filesystem::exists(status)) return std::nullopt;

    // The structure check runs before `IniFile` reads values, so unknown or repeated keys fail
    // with line numbers instead of being ignored.
    const FileLayout layout = checker.CheckStructure(ReadWholeFile(checker, file));
    const platform::IniFile ini(kClientConfigFileName, configFolder);

    ClientConfig config;
    config.uris = SplitBlanks(ini.ReadString(kDirectorySection, "URI", ""));
    if (config.uris.empty()) checker.Fail("[Directory] URI is missing: name the directory server");

    // StartTLS defaults to on when the key is absent.
    const std::string startTls = ini.ReadString(kDirectorySection, "StartTLS", "yes");
    if (SameText(startTls, "yes") || SameText(startTls, "true") || startTls == "1") {
        config.startTls = true;
    } else if (SameText(startTls, "no") || SameText(startTls, "false") || startTls == "0") {
        config.startTls = false;
    } else {
        checker.Fail("StartTLS must be yes or no, not \"" + startTls + "\"");
    }

    bool usesTls = false;
    for (const std::string& uri : config.uris) {
        const std::string_view lead = std::string_view(uri).substr(0, 8);
        // The prefix is checked before parsing so that any other scheme gets this message rather
        // than a parser error.
        if (!SameText(lead.substr(0, 7), "ldap://") && !SameText(lead, "ldaps://"))
            checker.Fail("URI \"" + uri + "\" must start with ldaps:// or ldap://");
        LDAPURLDesc* parsed = nullptr;
        if (ldap_url_parse(uri.c_str(), &parsed) != LDAP_URL_SUCCESS || parsed == nullptr)
            checker.Fail("URI \"" + uri + "\" is not an LDAP URL");
        const std::unique_ptr<LDAPURLDesc, UrlDeleter> url(parsed);
        const std::string scheme = url->lud_scheme ? url->lud_scheme : "";
        const std::string host = url->lud_host ? url->lud_host : "";
        if (host.empty()) checker.Fail("URI \"" + uri + "\" names no host");
        // An empty DN is tolerated, but a base DN, attributes, filter or extensions make the URI
        // fail.
        if ((url->lud_dn && *url->lud_dn) || url->lud_attrs || url->lud_filter || url->lud_exts)
            checker.Fail("URI \"" + uri + "\" must name only the scheme, host and port");
        if (SameText(scheme, "ldaps")) {
            usesTls = true;
        } else if (SameText(scheme, "ldap")) {
            if (config.startTls) {
                usesTls = true;
            } else if (!IsLoopbackHost(host)) {
                checker.Fail("URI \"" + uri +
                             "\": plain ldap:// (StartTLS=no) is allowed only to a loopback "
                             "address; use ldaps:// or StartTLS=yes");
            }
        } else {
            checker.Fail("URI \"" + uri + "\" must start with ldaps:// or ldap://");
        }
    }

    config.login = ini.ReadString(kDirectorySection, "Login", "");
    // Login is optional, but when given it must be accepted by `ParseDotted`; DefaultContext is
    // both required and checked.
    if (!config.login.empty() && !ParseDotted(config.login))
        checker.Fail("Login \"" + config.login + "\" is not a directory name");
    config.defaultContext = ini.ReadString(kDirectorySection, "DefaultContext", "");
    if (config.defaultContext.empty())
        checker.Fail("[Directory] DefaultContext is missing: name the container to start in");
    if (!ParseDotted(config.defaultContext))
        checker.Fail("DefaultContext \"" + config.defaultContext + "\" is not a directory name");

    // Defaults and ranges: connect 5 seconds (1–300), operation 10 seconds (1–3600), page size 500
    // (1–100000).
    config.connectTimeoutSeconds = checker.ReadSeconds(ini, "ConnectTimeout", 5, 1, 300);
    config.operationTimeoutSeconds = checker.ReadSeconds(ini, "OperationTimeout", 10, 1, 3600);
    config.pageSize = checker.ReadSeconds(ini, "PageSize", 500, 1, 100000);

    // After this loop, `classes` holds an entry for each of the four known class names, taken from
    // the file or from the defaults.
    for (const auto& entry : kClassDefaults) {
        const std::string objectClass =
            std::string(Trim(ini.ReadString(kClassesSection, entry.className, entry.objectClass)));
        if (!IsDescriptor(objectClass))
            checker.Fail("class " + std::string(entry.className) + ": \"" + objectClass +
                         "\" is not an objectClass name");
        config.classes[entry.className] = objectClass;
    }

    for (const std::string& name : layout.serverNames) {
        const std::string value = ini.ReadString(kServersSection, name, "");
        // The last colon splits host from port, so "[::1]:636" gives host "[::1]" and port 636.
        const std::size_t colon = value.rfind(':');
        const auto port = colon == std::string::npos
                              ? std::nullopt
                              : platform::ParseInt32(value.substr(colon + 1));
        // A colon at position 0 means an empty host, as in ":636".
        if (colon == 0 || colon == std::string::npos || !port || *port < 1 || *port > 65535)
            checker.Fail("server " + name + ": \"" + value + "\" must be written host:port");
        // Map keys are upper-cased, so lookups must upper-case the server name too.
        config.servers[Upper(name)] = ServerAddress{value.substr(0, colon), *port};
        if (config.defaultServer.empty()) config.defaultServer = Upper(name);
    }

    config.caFile = ini.ReadString(kDirectorySection, "CAFile", "");
    // The reset services always speak TLS.
    if (usesTls || !config.servers.empty()) {
        if (config.caFile.empty()) checker.Fail("CAFile is missing: TLS needs the CA certificate");
        const std::filesystem::path caPath(config.caFile);
        // A relative path is refused, so the file's meaning does not depend on the working
        // directory.
        if (!caPath.is_absolute()) checker.Fail("CAFile must be an absolute path");
        if (!std::filesystem::is_regular_file(caPath, error))
            checker.Fail("CAFile " + config.caFile + " is not a readable file");
    }
    return config;
}

}  // namespace zelvane::netclient::ldap
