/*
 * Loads LDIF text into a DirectoryTree. SplitRecords cuts the text into records at blank lines,
 * joins continuation lines and drops comments. Load then strips an optional leading version line
 * and passes each record, in file order, to LoadRecord. LoadRecord parses the record's dn with
 * ParseLdapDn, maps each component's type through ClassFromAbbreviation, resolves the parent in
 * the tree, checks objectClass, userPassword and lockedByIntruder, and adds the entry. Because the
 * parent must already resolve, a container's record has to come before its children's records.
 * Every rejection is raised as an LdifError carrying the number of the offending physical line.
 */
#include "netclient/sim/LdifLoader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netclient/NetClient.h"
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

namespace {

// A line after continuation lines have been joined to it, with the number
// of its first physical line.
struct Line {
    std::string text;
    // 1-based number of the first physical line, used in every LdifError raised for this line.
    int number = 0;
};

using Record = std::vector<Line>;

struct Attribute {
    std::string name;  // options (";lang-en") removed
    std::string value;
};

// A line starting with a space continues the previous line without that space, so "dn: cn=A,"
// followed by " o=Corp" becomes one Line "dn: cn=A,o=Corp" numbered with the first line. A line
// starting with '#' is dropped together with its own continuations, without ending the record.
std::vector<Record> SplitRecords(std::string_view ldif) {
    std::vector<Record> records;
    Record current;
    bool inComment = false;
    int number = 0;
    std::size_t position = 0;
    while (position < ldif.size()) {
        std::size_t end = ldif.find('\n', position);
        if (end == std::string_view::npos) end = ldif.size();
        std::string_view text = ldif.substr(position, end - position);
        // For a final line with no newline, end is the text size, so position passes the end and
        // the loop stops.
        position = end + 1;
        ++number;
        // CRLF endings are accepted, and a line holding only "\r" counts as blank.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

        // Only a non-empty record is pushed, so runs of blank lines, or blank lines around
        // comments, never produce empty records.
        if (text.empty()) {
            if (!current.empty()) records.push_back(std::move(current));
            current.clear();
            inComment = false;
            continue;
        }
        if (text.front() == ' ') {
            if (inComment) continue;
            if (current.empty()) throw LdifError(number, "a continuation line follows no line");
            current.back().text.append(text.substr(1));
            continue;
        }
        // Any line that does not start with a space ends a running comment, so later continuations
        // attach to real lines again.
        inComment = text.front() == '#';
        if (inComment) continue;
        current.push_back({std::string(text), number});
    }
    if (!current.empty()) records.push_back(std::move(current));
    return records;
}

// Standard base64 alphabet mapped to 0..63; '=' and every other character give -1.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Each group of four characters packs 24 bits, and 3 bytes minus the padding count are emitted, so
// a final group ending "==" yields 1 byte and one ending "=" yields 2. Empty text decodes to an
// empty string.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string decoded;
    decoded.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        std::uint32_t bits = 0;
        int padding = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = text[group + i];
            // '=' is taken only in the third or fourth place of the final group. Anywhere else it
            // reaches Base64Value, gets -1, and rejects the text.
            if (c == '=' && last && i >= 2) {
                ++padding;
                // The zero bits from padding keep the real bytes at the top of the 24-bit group,
                // where the shifts below read them.
                bits <<= 6;
                continue;
            }
            const int value = Base64Value(c);
            // Once padding has started, a non-'=' character after it, as in "AB=C", rejects the
            // text.
            if (value < 0 || padding > 0) return std::nullopt;
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
        }
        decoded.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (padding < 2) decoded.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (padding < 1) decoded.push_back(static_cast<char>(bits & 0xFF));
    }
    return decoded;
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// "name: value", "name:: base64" or "name;option: value". Values are never
// quoted in errors: one of them may be a password.
Attribute ParseAttribute(const Line& line) {
    // The first colon splits name from value, so the value may itself contain colons. A colon at
    // position 0 means an empty name and is rejected.
    const std::size_t colon = line.text.find(':');
    if (colon == std::string::npos || colon == 0) {
        throw LdifError(line.number, "expected \"attribute: value\"");
    }
    std::string_view name = std::string_view(line.text).substr(0, colon);
    // Options after ';' are dropped, so "cn;lang-en" is read as "cn".
    if (const std::size_t semicolon = name.find(';'); semicolon != std::string_view::npos) {
        name = name.substr(0, semicolon);
    }
    // The name may use only letters, digits and '-', and must not start with '-'.
    const bool nameOk = !name.empty() && IsNameCharacter(name.front()) && name.front() != '-' &&
                        std::all_of(name.begin(), name.end(), IsNameCharacter);
    if (!nameOk) throw LdifError(line.number, "expected \"attribute: value\"");

    Attribute attribute;
    attribute.name = std::string(name);
    std::string_view rest = std::string_view(line.text).substr(colon + 1);
    // A second colon marks a base64 value. The spaces after "::" are skipped before decoding.
    if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const auto decoded = DecodeBase64(rest);
        if (!decoded)
            throw LdifError(line.number,
                            "the base64 value of \"" + attribute.name + "\" is malformed");
        attribute.value = *decoded;
    } else if (!rest.empty() && rest.front() == '<') {
        throw LdifError(line.number, "values read from a URL are not supported");
    } else {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // Plain values lose their leading spaces only; trailing spaces stay part of the value.
        attribute.value = std::string(rest);
    }
    return attribute;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Rdn {
    std::string type;
    std::string value;
};

// Only spaces are trimmed; tabs and other blanks are kept.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// An LDAP distinguished name, leaf first: "cn=Bob,ou=Sales,o=Corp". "\,"
// and the like stand for the character, "\2C" for a byte. Names with
// several values in one component ("cn=a+sn=b") are not supported.
std::optional<std::vector<Rdn>> ParseLdapDn(std::string_view dn) {
    // Components are returned leaf first, as written. Types are trimmed on both ends. In values,
    // leading spaces are skipped and trailing unescaped spaces are cut through kept, so "cn = Bob
    // ,o=Corp" gives {cn, Bob} and {o, Corp}. An escaped trailing space survives, because the
    // escape moves kept.
    std::vector<Rdn> rdns;
    std::string type;
    std::string value;
    bool inValue = false;
    std::size_t kept = 0;  // value length up to its last escaped or non-blank character
    const auto finish = [&]() {
        value.resize(kept);
        std::string trimmedType = Trimmed(type);
        if (!inValue || trimmedType.empty() || value.empty()) return false;
        rdns.push_back({std::move(trimmedType), std::move(value)});
        type.clear();
        value.clear();
        inValue = false;
        kept = 0;
        return true;
    };
    for (std::size_t i = 0; i < dn.size(); ++i) {
        const char c = dn[i];
        if (c == '\\') {
            // A backslash inside a type, or as the last character, makes the whole name malformed.
            if (!inValue || i + 1 >= dn.size()) return std::nullopt;
            const int high = HexValue(dn[i + 1]);
            const int low = i + 2 < dn.size() ? HexValue(dn[i + 2]) : -1;
            // Two hex digits after the backslash become one byte; otherwise the single next
            // character is taken literally.
            if (high >= 0 && low >= 0) {
                value.push_back(static_cast<char>(high * 16 + low));
                i += 2;
            } else {
                value.push_back(dn[i + 1]);
                i += 1;
            }
            kept = value.size();
        } else if (c == ',' || c == ';') {
            if (!finish()) return std::nullopt;
        } else if (c == '+') {
            return std::nullopt;
        } else if (!inValue) {
            if (c == '=') {
                inValue = true;
            } else {
                type.push_back(c);
            }
        } else if (c != ' ' || !value.empty()) {
            value.push_back(c);
            if (c != ' ') kept = value.size();
        }
    }
    // The last component must be complete too, so an empty dn or a trailing comma makes the name
    // malformed.
    if (!finish()) return std::nullopt;
    return rdns;
}

// Matching ignores case. The four person-like classes all map to kUser, and "top" is filtered out
// by the caller before this is called.
std::optional<ObjectClass> ClassFromObjectClass(std::string_view name) {
    struct Known {
        std::string_view name;
        ObjectClass objectClass;
    };
    static constexpr Known kKnown[] = {
        {"country", ObjectClass::kCountry},
        {"organization", ObjectClass::kOrganization},
        {"organizationalUnit", ObjectClass::kOrganizationalUnit},
        {"person", ObjectClass::kUser},
        {"organizationalPerson", ObjectClass::kUser},
        {"inetOrgPerson", ObjectClass::kUser},
        {"user", ObjectClass::kUser},
    };
    for (const Known& known : kKnown) {
        if (EqualsIgnoringCase(name, known.name)) return known.objectClass;
    }
    return std::nullopt;
}

void LoadRecord(const Record& record, DirectoryTree& tree) {
    const Line& dnLine = record.front();
    const Attribute dnAttribute = ParseAttribute(dnLine);
    if (!EqualsIgnoringCase(dnAttribute.name, "dn")) {
        throw LdifError(dnLine.number, "a record must begin with \"dn:\"");
    }
    const std::string& dn = dnAttribute.value;
    const auto rdns = ParseLdapDn(dn);
    if (!rdns) throw LdifError(dnLine.number, "the name \"" + dn + "\" is malformed");

    std::vector<NameComponent> components;
    for (const Rdn& rdn : *rdns) {
        const auto type = ClassFromAbbreviation(rdn.type);
        if (!type) {
            throw LdifError(dnLine.number,
                            "unknown naming type \"" + rdn.type + "\" in \"" + dn + "\"");
        }
        components.push_back({type, rdn.value});
    }
    // The limit applies to the name as FormatName renders it, not to the LDIF text of the dn.
    if (FormatName(components).size() > kMaxNameChars) {
        throw LdifError(dnLine.number, "the name \"" + dn + "\" is longer than " +
                                           std::to_string(kMaxNameChars) + " characters");
    }
    // The parent is every component after the leaf. It must already be in the tree, so it must
    // have been loaded from an earlier record.
    const std::vector<NameComponent> parentComponents(components.begin() + 1, components.end());
    const auto parent = tree.Resolve(parentComponents);
    if (!parent) throw LdifError(dnLine.number, "the parent of \"" + dn + "\" does not exist");

    std::optional<ObjectClass> objectClass;
    std::string objectClassName;
    std::optional<std::string> password;
    std::optional<bool> lockedOut;
    int userAttributeLine = 0;
    // Attributes not named in this chain are ignored without error.
    for (std::size_t i = 1; i < record.size(); ++i) {
        const Line& line = record[i];
        const Attribute attribute = ParseAttribute(line);
        if (EqualsIgnoringCase(attribute.name, "dn")) {
            throw LdifError(line.number, "a second \"dn:\" in one record");
        } else if (EqualsIgnoringCase(attribute.name, "changetype")) {
            throw LdifError(line.number, "change records are not supported");
        } else if (EqualsIgnoringCase(attribute.name, "objectClass")) {
            if (EqualsIgnoringCase(attribute.value, "top")) continue;
            const auto named = ClassFromObjectClass(attribute.value);
            if (!named) {
                throw LdifError(line.number, "unknown objectClass \"" + attribute.value + "\"");
            }
            // Repeating objectClass is allowed while every value maps to the same class, such as
            // person with inetOrgPerson; organization next to person is rejected.
            if (objectClass && *objectClass != *named) {
                throw LdifError(line.number, "objectClass \"" + attribute.value +
                                                 "\" conflicts with \"" + objectClassName + "\"");
            }
            objectClass = named;
            objectClassName = attribute.value;
        } else if (EqualsIgnoringCase(attribute.name, "userPassword")) {
            // A later userPassword in the same record replaces an earlier one.
            password = attribute.value;
            // Keeps the line of the first password or lockout attribute, so a non-user entry is
            // reported at that line.
            userAttributeLine = userAttributeLine ? userAttributeLine : line.number;
        } else if (EqualsIgnoringCase(attribute.name, "lockedByIntruder")) {
            if (EqualsIgnoringCase(attribute.value, "TRUE")) {
                lockedOut = true;
            } else if (EqualsIgnoringCase(attribute.value, "FALSE")) {
                lockedOut = false;
            } else {
                throw LdifError(line.number, "lockedByIntruder must be TRUE or FALSE");
            }
            userAttributeLine = userAttributeLine ? userAttributeLine : line.number;
        }
    }
    if (!objectClass) throw LdifError(dnLine.number, "\"" + dn + "\" has no objectClass");
    // The leaf's naming type must match the class, for example an "ou=" name with
    // organizationalUnit.
    if (components.front().type != objectClass) {
        throw LdifError(dnLine.number, "the naming type \"" + rdns->front().type + "\" of \"" + dn +
                                           "\" does not fit objectClass \"" + objectClassName +
                                           "\"");
    }
    if (userAttributeLine != 0 && *objectClass != ObjectClass::kUser) {
        throw LdifError(userAttributeLine, "only users carry userPassword and lockedByIntruder");
    }

    EntryId id = kTopId;
    try {
        id = tree.Add(*parent, *objectClass, components.front().value);
    } catch (const std::invalid_argument& error) {
        throw LdifError(dnLine.number, error.what());
    }
    // Password and lockout are applied only after Add succeeds, and only when the record gave
    // them.
    if (password) tree.SetPassword(id, *password);
    if (lockedOut) tree.SetLockedOut(id, *lockedOut);
}

}  // namespace

// Only the first record may begin with "version: 1". In any later record, a version line reaches
// LoadRecord and fails the "dn:" check there.
void LdifLoader::Load(std::string_view ldif, DirectoryTree& tree) {
    std::vector<Record> records = SplitRecords(ldif);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record& record = records[i];
        // An optional "version: 1" opens the file.
        if (i == 0) {
            // This parse also rejects a malformed first line before LoadRecord ever sees it.
            const Attribute first = ParseAttribute(record.front());
            if (EqualsIgnoringCase(first.name, "version")) {
                if (first.value != "1") {
                    throw LdifError(record.front().number, "only LDIF version 1 is supported");
                }
                record.erase(record.begin());
                // A record holding only the version line is skipped. If dn lines follow it in the
                // same record, they are loaded as that record.
                if (record.empty()) continue;
            }
        }
        LoadRecord(record, tree);
    }
}

}  // namespace zelvane::netclient::sim
