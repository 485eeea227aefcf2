/*
 * Converts directory names between the typed dotted spelling and LDAP DNs, using DirectoryName
 * (leaf-first components) as the shared form. Dotted text is split by SplitUnescaped, first at '.'
 * and then at '+', and ParseDottedValue turns each piece into a NameValue. DNs are parsed by
 * OpenLDAP's ldap_bv2dn and ldap_bv2rdn and filtered through ComponentOf. The formatters escape
 * values again for whichever spelling they write. DottedLeafOfDn and TypelessForm handle unescaped
 * single-valued names with direct string scans and fall back to the full parsers for anything
 * else.
 */
#include "netclient/ldap/DirectoryName.h"

#include <ldap.h>

#include <algorithm>
#include <memory>

#include "netclient/NetClient.h"

namespace zelvane::netclient::ldap {

namespace {

// ASCII-only case mapping: bytes outside A–Z and a–z, including UTF-8 bytes, pass through
// unchanged, and the result never depends on the process locale.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// An attribute type as the dotted form can carry it: a descriptor (letter,
// then letters, digits or hyphens). Numeric OIDs would clash with the dot.
bool ValidType(std::string_view type) {
    if (type.empty() || !IsAsciiLetter(type.front())) return false;
    for (const char c : type)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-') return false;
    return true;
}

// These are the characters AppendDottedValue escapes with a backslash. ParseDotted splits on '.'
// and '+', and ParseDottedValue takes the first unescaped '=' as the type separator.
bool DottedSpecial(char c) {
    return c == '.' || c == '+' || c == '=' || c == '\\';
}

// Splits text at every unescaped separator; escapes stay in the pieces.
std::optional<std::vector<std::string_view>> SplitUnescaped(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Skipping the character after a backslash keeps an escaped separator inside its piece:
    // "CN=A\.B.O=C" splits at '.' into "CN=A\.B" and "O=C". A lone trailing backslash gives
    // nothing, which ParseDottedValue relies on when it reads past a backslash. Empty text gives
    // one empty piece.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 >= text.size()) return std::nullopt;  // dangling escape
            ++i;
            continue;
        }
        if (text[i] == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Reads one value of a component. Without an unescaped '=', the type stays empty and the whole
// text is the value, so "Sales" is typeless. "CN=Bob\.Jr" gives type "CN" and value "Bob.Jr". An
// invalid type, a second unescaped '=' or an empty value gives nothing.
std::optional<NameValue> ParseDottedValue(std::string_view text) {
    NameValue result;
    std::size_t valueStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '=') {
            result.type = std::string(text.substr(0, i));
            if (!ValidType(result.type)) return std::nullopt;
            valueStart = i + 1;
            break;
        }
    }
    for (std::size_t i = valueStart; i < text.size(); ++i) {
        if (text[i] == '=') return std::nullopt;  // a second "=" must be escaped
        if (text[i] == '\\') ++i;  // SplitUnescaped has checked that a character follows
        if (i < text.size()) result.value.push_back(text[i]);
    }
    // This catches the empty pieces of "A..B", "A+" or "CN=", which is how ParseDotted refuses
    // empty components and values.
    if (result.value.empty()) return std::nullopt;
    return result;
}

void AppendDottedValue(std::string& out, std::string_view value) {
    for (const char c : value) {
        if (DottedSpecial(c)) out.push_back('\\');
        out.push_back(c);
    }
}

// Escapes per RFC 4514: the specials ",+\"\\<>;=" always, a space only at either end, and '#' only
// when first. NUL becomes "\00" and other control bytes become two hex digits, so a tab (0x09) is
// "\09" and DEL is "\7F". Bytes at 0x80 and above are copied unchanged.
void AppendDnValue(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool edgeSpace = c == ' ' && (i == 0 || i + 1 == value.size());
        if (c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
            c == '=' || edgeSpace || (c == '#' && i == 0)) {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\0') {
            out += "\\00";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out.push_back('\\');
            out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
            out.push_back(kHex[static_cast<unsigned char>(c) & 0x0f]);
        } else {
            out.push_back(c);
        }
    }
}

// These deleters let unique_ptr free the library's parse results on every return path, including
// the early failures inside ParseDn's loop.
struct DnDeleter {
    void operator()(LDAPDN dn) const { ldap_dnfree(dn); }
};

struct RdnDeleter {
    void operator()(LDAPRDN rdn) const { ldap_rdnfree(rdn); }
};

std::optional<NameComponent> ComponentOf(const LDAPRDN rdn) {
    NameComponent component;
    for (int a = 0; rdn[a] != nullptr; ++a) {
        const LDAPAVA* ava = rdn[a];
        if ((ava->la_flags & LDAP_AVA_BINARY) != 0) return std::nullopt;
        NameValue value{std::string(ava->la_attr.bv_val, ava->la_attr.bv_len),
                        std::string(ava->la_value.bv_val, ava->la_value.bv_len)};
        if (!ValidType(value.type) || value.value.empty()) return std::nullopt;
        component.push_back(std::move(value));
    }
    if (component.empty()) return std::nullopt;
    return component;
}

}  // namespace

// Lengths are compared first, then bytes folded by AsciiLower; non-ASCII bytes must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool DirectoryName::IsTyped() const {
    for (const auto& component : components)
        for (const auto& value : component)
            if (value.type.empty()) return false;
    return true;
}

// Components are leaf first, so dropping the front gives the parent: "CN=Bob.OU=Sales.O=Corp"
// becomes "OU=Sales.O=Corp".
DirectoryName DirectoryName::Parent() const {
    DirectoryName parent;
    if (!components.empty()) parent.components.assign(components.begin() + 1, components.end());
    return parent;
}

std::optional<DirectoryName> ParseDotted(std::string_view text) {
    DirectoryName name;
    // The root name is tested before the empty check, so any letter case of it gives the top while
    // "" itself is refused.
    if (SameText(text, kRootName)) return name;
    if (text.empty()) return std::nullopt;
    const auto components = SplitUnescaped(text, '.');
    if (!components) return std::nullopt;
    for (const std::string_view componentText : *components) {
        const auto values = SplitUnescaped(componentText, '+');
        if (!values) return std::nullopt;
        NameComponent component;
        for (const std::string_view valueText : *values) {
            auto value = ParseDottedValue(valueText);
            if (!value) return std::nullopt;
            component.push_back(std::move(*value));
        }
        name.components.push_back(std::move(component));
    }
    return name;
}

// Example: {CN=Bob},{OU=Sales} formats as "CN=Bob.OU=Sales", and with typed false as "Bob.Sales".
// Types are written in capitals however they were parsed, and a typeless value never gains a type.
std::string FormatDotted(const DirectoryName& name, bool typed) {
    if (name.IsRoot()) return kRootName;
    std::string out;
    for (std::size_t c = 0; c < name.components.size(); ++c) {
        if (c > 0) out.push_back('.');
        const NameComponent& component = name.components[c];
        for (std::size_t v = 0; v < component.size(); ++v) {
            if (v > 0) out.push_back('+');
            if (typed && !component[v].type.empty()) {
                for (const char ch : component[v].type) out.push_back(AsciiUpper(ch));
                out.push_back('=');
            }
            AppendDottedValue(out, component[v].value);
        }
    }
    return out;
}

std::optional<DirectoryName> ParseDn(std::string_view dn) {
    DirectoryName name;
    // An empty DN is the top, and the library is not called for it.
    if (dn.empty()) return name;
    // ldap_bv2dn reads exactly the bytes given: no terminator is needed.
    berval text{dn.size(), const_cast<char*>(dn.data())};
    LDAPDN parsed = nullptr;
    if (ldap_bv2dn(&text, &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS) return std::nullopt;
    const std::unique_ptr<LDAPRDN, DnDeleter> owner(parsed);
    // A successful parse can still yield no RDN array, which is also the top.
    if (parsed == nullptr) return name;
    // The library keeps RDNs in string order, leaf first, which matches the order of components.
    for (int r = 0; parsed[r] != nullptr; ++r) {
        auto component = ComponentOf(parsed[r]);
        if (!component) return std::nullopt;
        name.components.push_back(std::move(*component));
    }
    return name;
}

// ldap_bv2rdn reads only the first RDN and points rest at the remaining text, which is not used.
std::optional<NameComponent> ParseLeafOfDn(std::string_view dn) {
    if (dn.empty()) return std::nullopt;
    berval text{dn.size(), const_cast<char*>(dn.data())};
    LDAPRDN parsed = nullptr;
    char* rest = nullptr;
    if (ldap_bv2rdn(&text, &parsed, &rest, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS ||
        parsed == nullptr)
        return std::nullopt;
    const std::unique_ptr<LDAPAVA*, RdnDeleter> owner(parsed);
    return ComponentOf(parsed);
}

// The top counts as typed (it has no values) and formats as the empty DN, which ParseDn reads back
// as the top. Example: CN=Bob.O=Corp gives "cn=Bob,o=Corp".
std::optional<std::string> FormatDn(const DirectoryName& name) {
    if (!name.IsTyped()) return std::nullopt;
    std::string out;
    for (std::size_t c = 0; c < name.components.size(); ++c) {
        if (c > 0) out.push_back(',');
        const NameComponent& component = name.components[c];
        for (std::size_t v = 0; v < component.size(); ++v) {
            if (v > 0) out.push_back('+');
            for (const char ch : component[v].type) out.push_back(AsciiLower(ch));
            out.push_back('=');
            AppendDnValue(out, component[v].value);
        }
    }
    return out;
}

// Listings turn every entry's DN into its leaf's dotted name, and the
// browser asks for every name's typeless form: the common plain names
// ("cn=User000001,...", "CN=Bob.OU=Sales.O=Corp") take a direct path, and
// anything escaped, quoted or multi-valued goes through the full parsers.
std::optional<std::string> DottedLeafOfDn(std::string_view dn) {
    // Without a comma, find returns npos and substr keeps the whole DN as the leaf.
    const std::string_view leaf = dn.substr(0, dn.find(','));
    const std::size_t equals = leaf.find('=');
    // The direct path needs an '=' followed by a non-empty value, a valid type, and no backslash,
    // '+', quote, '#', ';' or space anywhere in the leaf. A space alone sends "cn=Bob Smith" to
    // ParseLeafOfDn.
    const bool plain = equals != std::string_view::npos && equals + 1 < leaf.size() &&
                       leaf.find_first_of("\\+\"#; ") == std::string_view::npos &&
                       ValidType(leaf.substr(0, equals));
    if (!plain) {
        auto component = ParseLeafOfDn(dn);
        if (!component) return std::nullopt;
        DirectoryName name;
        name.components.push_back(std::move(*component));
        return FormatDotted(name);
    }
    std::string out;
    out.reserve(leaf.size() + 4);
    // Example: "cn=User000001,o=Corp" gives "CN=User000001". Dots in the value are still escaped
    // by AppendDottedValue, so "cn=a.b" gives "CN=a\.b".
    for (std::size_t i = 0; i < equals; ++i) out.push_back(AsciiUpper(leaf[i]));
    out.push_back('=');
    AppendDottedValue(out, leaf.substr(equals + 1));
    return out;
}

std::optional<std::string> TypelessForm(std::string_view dotted) {
    // Escapes, multi-valued components and the root name need the full parser; the root comes back
    // as the root name through FormatDotted.
    if (dotted.find_first_of("\\+") != std::string_view::npos || SameText(dotted, kRootName)) {
        const auto name = ParseDotted(dotted);
        if (!name) return std::nullopt;
        return FormatDotted(*name, false);
    }
    if (dotted.empty()) return std::nullopt;
    std::string out;
    out.reserve(dotted.size());
    std::size_t start = 0;
    // Each pass takes the text up to the next '.', drops a valid "TYPE=" prefix, and refuses an
    // empty component or a further '='. Example: "CN=Bob.OU=Sales.O=Corp" gives "Bob.Sales.Corp",
    // while "CN=Bob..O=Corp" gives nothing.
    for (;;) {
        const std::size_t end = std::min(dotted.find('.', start), dotted.size());
        std::string_view component = dotted.substr(start, end - start);
        const std::size_t equals = component.find('=');
        if (equals != std::string_view::npos) {
            if (!ValidType(component.substr(0, equals))) return std::nullopt;
            component.remove_prefix(equals + 1);
        }
        if (component.empty() || component.find('=') != std::string_view::npos) return std::nullopt;
        out.append(component);
        if (end == dotted.size()) return out;
        out.push_back('.');
        start = end + 1;
    }
}

DirectoryName WithDefaultTypes(const DirectoryName& name) {
    DirectoryName typed = name;
    const std::size_t count = typed.components.size();
    for (std::size_t c = 0; c < count; ++c) {
        // Example: three typeless components become CN, OU and O; two become CN and O. A single
        // component is CN because the c == 0 test comes first.
        const char* type = (c == 0) ? "CN" : (c + 1 == count ? "O" : "OU");
        for (auto& value : typed.components[c])
            if (value.type.empty()) value.type = type;
    }
    return typed;
}

}  // namespace zelvane::netclient::ldap
