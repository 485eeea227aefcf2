#pragma once

// A directory name in its two spellings: the program's typed dotted form,
// leaf first ("CN=Bob.OU=Sales.O=Corp", "[Root]" for the top), and the LDAP
// distinguished name ("cn=Bob,ou=Sales,o=Corp"). Each spelling escapes its
// own separators: in the dotted form a backslash comes before ".", "+", "="
// and "\" inside a value; in a DN the RFC 4514 rules apply.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::netclient::ldap {

// One attribute-value pair of a name component. An empty type means a
// typeless component ("Sales" in "Sales.Corp").
struct NameValue {
    std::string type;
    std::string value;  // unescaped
    bool operator==(const NameValue&) const = default;
};

// A component: one value, or several joined by "+".
using NameComponent = std::vector<NameValue>;

struct DirectoryName {
    std::vector<NameComponent> components;  // leaf first; empty for the top
    bool operator==(const DirectoryName&) const = default;

    bool IsRoot() const { return components.empty(); }
    // True when every value carries its type.
    bool IsTyped() const;
    // The name one level up; the top stays the top.
    DirectoryName Parent() const;
};

// "[Root]" in any letter case is the top. Nothing for an empty text, an
// empty component or value, a dangling backslash or a malformed type.
std::optional<DirectoryName> ParseDotted(std::string_view text);

// Types in capitals, values escaped; typeless leaves the types out (what
// NWDSRemoveAllTypes gives). The top is "[Root]".
std::string FormatDotted(const DirectoryName& name, bool typed = true);

// An LDAP DN; the empty DN is the top. Nothing for a malformed DN or one
// with a binary (#hex) value.
std::optional<DirectoryName> ParseDn(std::string_view dn);

// The leaf component of an LDAP DN alone (the entry's own name); nothing for
// a malformed or empty DN. Faster than ParseDn for long listings.
std::optional<NameComponent> ParseLeafOfDn(std::string_view dn);

// The leaf component of an LDAP DN in typed dotted form ("CN=Bob" for
// "cn=Bob,o=Corp"); what a listing hands out for each entry. Nothing for a
// DN whose leaf ParseLeafOfDn refuses.
std::optional<std::string> DottedLeafOfDn(std::string_view dn);

// The typeless form of a dotted name (what NWDSRemoveAllTypes gives);
// nothing for a malformed name.
std::optional<std::string> TypelessForm(std::string_view dotted);

// Types in small letters, values escaped per RFC 4514. Every value must be
// typed; nothing otherwise.
std::optional<std::string> FormatDn(const DirectoryName& name);

// The typeless components take the directory's default naming: the leaf
// is CN, the last component O and those between OU; a lone typeless
// component is CN. Typed components keep their types.
DirectoryName WithDefaultTypes(const DirectoryName& name);

// ASCII case-insensitive comparison, as directory types and values compare.
bool SameText(std::string_view a, std::string_view b);

}  // namespace zelvane::netclient::ldap
