#pragma once

// A directory entry's name, read from either of its two spellings: the
// client's typed dotted form, leaf first ("CN=Bob.OU=Sales.O=Corp", with a
// backslash before ".", "+", "=" and "\" inside a value), and the LDAP
// distinguished name ("cn=Bob,ou=Sales,o=Corp", RFC 4514). The service
// compares names, maps targets to DNs and tests containment with it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::server {

struct NameValue {
    std::string type;   // never empty
    std::string value;  // unescaped, never empty
};
using NameComponent = std::vector<NameValue>;  // several values joined by "+"

struct EntryName {
    std::vector<NameComponent> components;  // leaf first; never empty
};

// Nothing for an empty text, "[Root]", an empty component, a value without
// its type, a dangling backslash or a type that is not a name or an OID.
std::optional<EntryName> ParseDottedName(std::string_view text);

// Nothing for an empty or malformed DN, or one with a #hex value.
std::optional<EntryName> ParseDn(std::string_view dn);

// The DN, types as given, values escaped per RFC 4514.
std::string FormatDn(const EntryName& name);

// Types and values compare without ASCII letter case, as the directory
// compares the attributes names are made of; the values of one component in
// any order.
bool SameEntry(const EntryName& a, const EntryName& b);

// True when entry is container itself or lies anywhere below it.
bool IsWithin(const EntryName& entry, const EntryName& container);

}  // namespace zelvane::server
