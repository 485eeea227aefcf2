/*
 * Reads the daemon's INI-style configuration into a DaemonConfig, and reads the service password
 * file. Parser walks the text line by line, tracks the current section and hands each Key=Value
 * pair to Apply. Apply checks each value by its kind (bounded integer, DN, absolute path or fixed
 * word) and throws ConfigError naming the origin and the line. ParseConfig then checks what must
 * be present across the whole file: the TLS material, the audit target, at least one URI, Kind,
 * the service account and complete rules. It also refuses unencrypted LDAP to any host that is not
 * loopback. LoadConfig reads a file and hands its text to ParseConfig.
 */
#include "server/core/Config.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "server/core/EntryName.h"
#include "server/core/Secret.h"

namespace zelvane::server {

namespace {

// Only ASCII letters are changed and other bytes are left as they are. This is what makes section
// names, keys and fixed words case-insensitive.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trimmed(const std::string& text) {
    // Carriage returns are trimmed as well, so a file with CRLF line ends parses the same as one
    // without. A line that is all blanks becomes empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Whole decimal digits only, within [low, high].
std::optional<int> ParseBoundedInt(const std::string& text, int low, int high) {
    // At most nine digits keeps value*10 within int, since 999999999 is the largest possible
    // value. No sign is accepted, so "-1" fails, while "007" gives 7.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

class Parser {
public:
    Parser(const std::string& origin) : origin_(origin) {}

    // While a line is being parsed, the message carries its number. Once Parse has reset line_ to
    // 0, the checks in ParseConfig report the origin alone.
    [[noreturn]] void Fail(const std::string& message) const {
        if (line_ > 0) throw ConfigError(origin_ + ":" + std::to_string(line_) + ": " + message);
        throw ConfigError(origin_ + ": " + message);
    }

    void Parse(const std::string& text, DaemonConfig& config) {
        std::istringstream in(text);
        std::string raw;
        std::string section;
        while (std::getline(in, raw)) {
            ++line_;
            const std::string line = Trimmed(raw);
            // A comment starts only at the first non-blank character, so a # later in a line stays
            // part of the value.
            if (line.empty() || line[0] == '#' || line[0] == ';') continue;
            if (line.front() == '[') {
                if (line.back() != ']') Fail("a section name needs its closing \"]\"");
                section = Lowered(Trimmed(line.substr(1, line.size() - 2)));
                // Each [Rule] header opens a fresh rule, and the keys that follow fill
                // config.rules.back(). A repeated [Service] or [Directory] section simply sets the
                // same fields again.
                if (section == "rule") config.rules.emplace_back();
                if (section != "service" && section != "directory" && section != "rule" &&
                    section != "protected")
                    Fail("unknown section [" + line.substr(1, line.size() - 2) + "]");
                continue;
            }
            // The split is at the first '=', so a value may itself contain '='. Keys are lowered,
            // but values keep their case.
            const auto equals = line.find('=');
            if (equals == std::string::npos) Fail("expected Key=Value");
            const std::string key = Lowered(Trimmed(line.substr(0, equals)));
            const std::string value = Trimmed(line.substr(equals + 1));
            if (section.empty()) Fail("a key before the first section");
            Apply(section, key, value, config);
        }
        line_ = 0;
    }

private:
    int Int(const std::string& key, const std::string& value, int low, int high) const {
        const auto parsed = ParseBoundedInt(value, low, high);
        if (!parsed)
            Fail(key + " must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
        return *parsed;
    }

    std::string Dn(const std::string& key, const std::string& value) const {
        // ParseDn only checks the DN; the text is stored exactly as written.
        if (!ParseDn(value)) Fail(key + " is not a distinguished name: \"" + value + "\"");
        return value;
    }

    std::string Path(const std::string& key, const std::string& value) const {
        // A path must begin with '/', so any relative path is refused.
        if (value.empty() || value.front() != '/') Fail(key + " must be an absolute path");
        return value;
    }

    void Apply(const std::string& section, const std::string& key, const std::string& value,
               DaemonConfig& config) {
        if (section == "service") {
            if (key == "address") {
                if (value.empty()) Fail("Address is empty");
                config.listenAddress = value;
            } else if (key == "port") {
                config.port = Int("Port", value, 1, 65535);
            } else if (key == "certificate") {
                config.certificateFile = Path("Certificate", value);
            } else if (key == "key") {
                config.keyFile = Path("Key", value);
            } else if (key == "maxconnections") {
                config.maxConnections = Int("MaxConnections", value, 1, 10000);
            } else if (key == "idletimeout") {
                config.idleTimeoutSeconds = Int("IdleTimeout", value, 1, 3600);
            } else if (key == "readtimeout") {
                config.readTimeoutSeconds = Int("ReadTimeout", value, 1, 600);
            } else if (key == "requestsperminute") {
                config.requestsPerMinute = Int("RequestsPerMinute", value, 0, 100000);
            } else if (key == "failedloginsperminute") {
                config.failedLoginsPerMinute = Int("FailedLoginsPerMinute", value, 0, 100000);
            } else if (key == "audit") {
                // "-" is taken as written and is not held to the absolute-path rule.
                config.auditFile = value == "-" ? value : Path("Audit", value);
            } else {
                Fail("unknown key \"" + key + "\" in [Service]");
            }
        } else if (section == "directory") {
            if (key == "uri") {
                std::istringstream words(value);
                std::string uri;
                while (words >> uri) {
                    const std::string scheme = Lowered(uri.substr(0, uri.find("://")));
                    if (uri.find("://") == std::string::npos ||
                        (scheme != "ldap" && scheme != "ldaps"))
                        Fail("URI must start with ldap:// or ldaps://: \"" + uri + "\"");
                    config.uris.push_back(uri);
                }
            } else if (key == "cafile") {
                config.caFile = Path("CAFile", value);
            } else if (key == "starttls") {
                const std::string answer = Lowered(value);
                if (answer != "yes" && answer != "no") Fail("StartTLS must be yes or no");
                config.startTls = answer == "yes";
            } else if (key == "kind") {
                const std::string kind = Lowered(value);
                if (kind == "ppolicy") {
                    config.kind = DirectoryKind::kPpolicy;
                } else if (kind == "intruder") {
                    config.kind = DirectoryKind::kIntruder;
                } else {
                    Fail("Kind must be ppolicy or intruder");
                }
                // The flag records that Kind appeared at all, which the value in config.kind
                // cannot show.
                kindSeen_ = true;
            } else if (key == "servicedn") {
                config.serviceDn = Dn("ServiceDN", value);
            } else if (key == "servicepasswordfile") {
                config.servicePasswordFile = Path("ServicePasswordFile", value);
            } else if (key == "timeout") {
                config.timeoutSeconds = Int("Timeout", value, 1, 600);
            } else if (key == "connections") {
                config.connections = Int("Connections", value, 1, 64);
            } else if (key == "userclass") {
                if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-';
                    }))
                    Fail("UserClass must be an object class name");
                config.userClass = value;
            } else {
                Fail("unknown key \"" + key + "\" in [Directory]");
            }
        } else if (section == "rule") {
            PolicyRule& rule = config.rules.back();
            if (key == "group") {
                // A second Group in the same [Rule] is an error, whereas Container may repeat,
                // each one adding to the rule's list.
                if (!rule.groupDn.empty()) Fail("a [Rule] has one Group");
                rule.groupDn = Dn("Group", value);
            } else if (key == "container") {
                rule.containers.push_back(Dn("Container", value));
            } else {
                Fail("unknown key \"" + key + "\" in [Rule]");
            }
        } else {  // protected
            if (key == "account") {
                config.protectedAccounts.push_back(Dn("Account", value));
            } else if (key == "group") {
                config.protectedGroups.push_back(Dn("Group", value));
            } else {
                Fail("unknown key \"" + key + "\" in [Protected]");
            }
        }
    }

public:
    bool kindSeen_ = false;

private:
    std::string origin_;
    int line_ = 0;
};

}  // namespace

// The host is compared after lowering, so "LOCALHOST" counts. Any host whose text starts with
// "127." counts as well.
bool IsLoopbackHost(const std::string& host) {
    const std::string lowered = Lowered(host);
    return lowered == "localhost" || lowered == "::1" || lowered == "[::1]" ||
           lowered.rfind("127.", 0) == 0;
}

std::string HostOfUri(const std::string& uri) {
    const auto schemeEnd = uri.find("://");
    if (schemeEnd == std::string::npos) return {};
    std::string rest = uri.substr(schemeEnd + 3);
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty() && rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

DaemonConfig ParseConfig(const std::string& text, const std::string& origin) {
    DaemonConfig config;
    Parser parser(origin);
    parser.Parse(text, config);
    // These checks run after the whole text has been parsed, so their errors carry the origin but
    // no line number.
    if (config.certificateFile.empty() || config.keyFile.empty())
        parser.Fail("[Service] needs Certificate and Key: the service speaks TLS only");
    if (config.auditFile.empty())
        parser.Fail("[Service] needs Audit (a file, or - for the journal)");
    if (config.uris.empty()) parser.Fail("[Directory] needs URI");
    if (!parser.kindSeen_) parser.Fail("[Directory] needs Kind (ppolicy or intruder)");
    if (config.serviceDn.empty() || config.servicePasswordFile.empty())
        parser.Fail("[Directory] needs ServiceDN and ServicePasswordFile");
    for (const std::string& uri : config.uris) {
        const bool plain = Lowered(uri).rfind("ldap://", 0) == 0 && !config.startTls;
        if (plain && !IsLoopbackHost(HostOfUri(uri)))
            parser.Fail("StartTLS=no is allowed only for a directory on this machine, not \"" +
                        uri + "\"");
    }
    if (config.rules.empty()) parser.Fail("no [Rule]: nobody could reset anyone");
    for (const PolicyRule& rule : config.rules) {
        if (rule.groupDn.empty() || rule.containers.empty())
            parser.Fail("every [Rule] needs a Group and at least one Container");
    }
    return config;
}

DaemonConfig LoadConfig(const std::filesystem::path& file) {
    // The file is read in binary so its text reaches the parser unchanged. A missing or unreadable
    // file fails before any parsing.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConfigError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseConfig(text.str(), file.string());
}

std::string ReadServicePassword(const std::filesystem::path& file) {
    struct stat info {};
    // The path is checked before it is opened: it must be a regular file with no group or other
    // permission bits. So 0600 and 0400 pass, and 0640 fails.
    if (::stat(file.c_str(), &info) != 0) throw ConfigError(file.string() + ": cannot be read");
    if (!S_ISREG(info.st_mode)) throw ConfigError(file.string() + ": is not a regular file");
    if ((info.st_mode & 077) != 0)
        throw ConfigError(file.string() +
                          ": must not be readable by its group or others (chmod 600)");
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) throw ConfigError(file.string() + ": is empty");
    // Only the first line is the password, and a trailing CR from a CRLF file is dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw ConfigError(file.string() + ": the first line is empty");
    std::string password = line;
    // The local copy is wiped once the password has been copied into the returned string.
    WipeBytes(line.data(), line.size());
    return password;
}

}  // namespace zelvane::server
