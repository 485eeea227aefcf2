/*
 * Parses entry names from the client's dotted text and from LDAP DN text into one EntryName shape,
 * writes an EntryName back out as a DN, and compares names. Both parsers store values unescaped
 * and types as typed. That lets SameEntry and IsWithin compare a name read from either spelling,
 * folding ASCII letter case and ignoring the order of values inside a component. FormatDn escapes
 * every character that ParseDn would otherwise reject, split on or strip, so its output parses
 * back to the same values.
 */
#include "server/core/EntryName.h"

#include <algorithm>

namespace zelvane::server {

namespace {

// ASCII only: bytes outside A–Z, including UTF-8 sequences, pass unchanged, so name comparisons
// fold only ASCII letter case.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A keystring (letter, then letters, digits, hyphens) or a numeric OID.
bool IsAttributeType(std::string_view type) {
    if (type.empty()) return false;
    if (IsAlpha(type.front())) {
        return std::all_of(type.begin(), type.end(),
                           [](char c) { return IsAlpha(c) || IsDigit(c) || c == '-'; });
    }
    bool lastWasDot = true;
    for (char c : type) {
        if (c == '.') {
            if (lastWasDot) return false;
            lastWasDot = true;
        } else if (IsDigit(c)) {
            lastWasDot = false;
        } else {
            return false;
        }
    }
    return !lastWasDot;
}

// Gives -1 for anything but a hex digit, which lets ParseDn tell a "\2C" pair from a single
// escaped special character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strips only ASCII spaces, the insignificant spaces of a DN; tabs and other white space stay part
// of the text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Dotted form: one "type=value" pair, its value still escaped.
std::optional<NameValue> ParseDottedValue(std::string_view text) {
    // Splits at the first unescaped "=": "CN=Smith\.Jr" gives type "CN" and value "Smith.Jr", the
    // backslash dropped and the next character kept as it is.
    std::string type;
    std::string value;
    bool inValue = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // No escapes inside a type, and none left dangling.
            if (!inValue || i + 1 >= text.size()) return std::nullopt;
            value.push_back(text[++i]);
            continue;
        }
        if (c == '=' && !inValue) {
            inValue = true;
            continue;
        }
        if (c == '=') return std::nullopt;  // an unescaped second "="
        (inValue ? value : type).push_back(c);
    }
    // Refuses "=Bob" (bad type), "CN=" (empty value) and "CN" (no "=" at all).
    if (!inValue || !IsAttributeType(type) || value.empty()) return std::nullopt;
    return NameValue{std::move(type), std::move(value)};
}

}  // namespace

std::optional<EntryName> ParseDottedName(std::string_view text) {
    // "[Root]" is matched in any letter case, so "[root]" is refused too.
    if (text.empty() || SameText(text, "[Root]")) return std::nullopt;
    EntryName name;
    NameComponent component;
    std::size_t start = 0;
    // Parses the piece from start up to end and moves start past the separator; any bad piece
    // fails the whole name, so "CN=Bob..O=Corp" fails on the empty piece between the dots.
    auto flushValue = [&](std::size_t end) {
        auto value = ParseDottedValue(text.substr(start, end - start));
        if (!value) return false;
        component.push_back(std::move(*value));
        start = end + 1;
        return true;
    };
    // Runs one past the end so that the last piece is flushed. "+" adds a value to the open
    // component and "." closes it: "CN=Bob+UID=7.O=Corp" gives two components, the first holding
    // two values.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;  // the escaped character is checked by ParseDottedValue
            if (i >= text.size()) return std::nullopt;
            continue;
        }
        if (i == text.size() || text[i] == '.' || text[i] == '+') {
            if (!flushValue(i)) return std::nullopt;
            if (i == text.size() || text[i] == '.') {
                name.components.push_back(std::move(component));
                component.clear();
            }
        }
    }
    return name;
}

std::optional<EntryName> ParseDn(std::string_view dn) {
    if (Trimmed(dn).empty()) return std::nullopt;
    EntryName name;
    NameComponent component;
    std::size_t i = 0;
    const std::size_t size = dn.size();
    for (;;) {
        // attributeType
        while (i < size && dn[i] == ' ') ++i;
        const std::size_t typeStart = i;
        while (i < size && dn[i] != '=' && dn[i] != ',' && dn[i] != '+' && dn[i] != ';') ++i;
        if (i >= size || dn[i] != '=') return std::nullopt;
        const std::string_view type = Trimmed(dn.substr(typeStart, i - typeStart));
        if (!IsAttributeType(type)) return std::nullopt;
        ++i;  // '='
        while (i < size && dn[i] == ' ') ++i;
        if (i < size && dn[i] == '#') return std::nullopt;  // binary values are not names we use
        std::string value;
        std::size_t keep = 0;  // length of value without unescaped trailing spaces
        while (i < size && dn[i] != ',' && dn[i] != '+' && dn[i] != ';') {
            const char c = dn[i];
            if (c == '\\') {
                if (i + 1 >= size) return std::nullopt;
                const int high = HexDigit(dn[i + 1]);
                // "\2C" decodes to ",". "\," is taken literally because "," is no hex digit. "\4z"
                // falls to the special-character branch, and "4" is not special, so it is refused.
                if (high >= 0 && i + 2 < size && HexDigit(dn[i + 2]) >= 0) {
                    value.push_back(static_cast<char>(high * 16 + HexDigit(dn[i + 2])));
                    i += 3;
                } else {
                    const char escaped = dn[i + 1];
                    static constexpr std::string_view kSpecial = " \"#+,;<=>\\";
                    if (kSpecial.find(escaped) == std::string_view::npos) return std::nullopt;
                    value.push_back(escaped);
                    i += 2;
                }
                keep = value.size();
                continue;
            }
            if (c == '"' || c == '<' || c == '>' || c == '=' || c == '\0') return std::nullopt;
            value.push_back(c);
            if (c != ' ') keep = value.size();
            ++i;
        }
        // Drops unescaped trailing spaces: "cn=Bob  ,o=x" reads "Bob  " with keep at 3, leaving
        // "Bob".
        value.resize(keep);
        if (value.empty()) return std::nullopt;
        component.push_back(NameValue{std::string(type), std::move(value)});
        if (i >= size) {
            name.components.push_back(std::move(component));
            break;
        }
        // "," and ";" close the component; "+" leaves it open for the next value of the same
        // component.
        if (dn[i] == ',' || dn[i] == ';') {
            name.components.push_back(std::move(component));
            component.clear();
        }
        // Steps over the separator; after a trailing one ("cn=a,") the next type scan reaches the
        // end without "=" and the DN is refused.
        ++i;
    }
    return name;
}

std::string FormatDn(const EntryName& name) {
    std::string dn;
    for (std::size_t c = 0; c < name.components.size(); ++c) {
        if (c > 0) dn.push_back(',');
        const NameComponent& component = name.components[c];
        for (std::size_t v = 0; v < component.size(); ++v) {
            if (v > 0) dn.push_back('+');
            dn += component[v].type;
            dn.push_back('=');
            const std::string& value = component[v].value;
            for (std::size_t k = 0; k < value.size(); ++k) {
                const char ch = value[k];
                const bool edgeSpace = ch == ' ' && (k == 0 || k + 1 == value.size());
                if (ch == '\0') {
                    dn += "\\00";
                    continue;
                }
                if (edgeSpace || (ch == '#' && k == 0) ||
                    std::string_view("\"+,;<>\\=").find(ch) != std::string_view::npos) {
                    dn.push_back('\\');
                }
                dn.push_back(ch);
            }
        }
    }
    return dn;
}

namespace {

// Lowercases each type and value and sorts the pairs, so "CN=a+UID=b" and "uid=B+cn=A" give equal
// lists.
std::vector<std::pair<std::string, std::string>> Normalised(const NameComponent& component) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(component.size());
    for (const NameValue& value : component)
        values.emplace_back(Lowered(value.type), Lowered(value.value));
    std::sort(values.begin(), values.end());
    return values;
}

bool SameComponent(const NameComponent& a, const NameComponent& b) {
    return a.size() == b.size() && Normalised(a) == Normalised(b);
}

}  // namespace

// Components are compared in order, leaf first; only the values inside one component may come in
// any order.
bool SameEntry(const EntryName& a, const EntryName& b) {
    if (a.components.size() != b.components.size()) return false;
    for (std::size_t i = 0; i < a.components.size(); ++i)
        if (!SameComponent(a.components[i], b.components[i])) return false;
    return true;
}

bool IsWithin(const EntryName& entry, const EntryName& container) {
    if (container.components.size() > entry.components.size()) return false;
    // Compares the container against the entry's last components: for entry
    // "cn=Bob,ou=Sales,o=Corp" and container "ou=Sales,o=Corp" the offset is 1, and entry
    // components 1 and 2 are checked.
    const std::size_t offset = entry.components.size() - container.components.size();
    for (std::size_t i = 0; i < container.components.size(); ++i)
        if (!SameComponent(entry.components[offset + i], container.components[i])) return false;
    return true;
}

}  // namespace zelvane::server
