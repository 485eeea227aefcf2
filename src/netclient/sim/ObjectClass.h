#pragma once

// The four classes of object the embedded directory holds, and the naming
// type that goes with each: C= countries, O= organizations, OU= units, CN=
// users. The top of the tree is an object of its own kind.

#include <optional>
#include <string_view>

namespace zelvane::netclient::sim {

enum class ObjectClass { kRoot, kCountry, kOrganization, kOrganizationalUnit, kUser };

// The classes that can be listed, in a fixed order, for per-class tables.
constexpr ObjectClass kListedClasses[] = {ObjectClass::kCountry, ObjectClass::kOrganization,
                                          ObjectClass::kOrganizationalUnit, ObjectClass::kUser};
constexpr std::size_t kListedClassCount = 4;

// 0..3 for the listed classes, in the order of kListedClasses.
std::size_t ListedIndex(ObjectClass objectClass);

// "C", "O", "OU", "CN"; empty for the top of the tree.
std::string_view TypeAbbreviation(ObjectClass objectClass);
// The class a naming type stands for, letter case ignored ("cn" == "CN").
std::optional<ObjectClass> ClassFromAbbreviation(std::string_view abbreviation);

// The directory's class names: "Country", "Organization",
// "Organizational Unit", "User"; "Top" for the top of the tree.
std::string_view ClassName(ObjectClass objectClass);
// The listed class of that name, letter case ignored.
std::optional<ObjectClass> ClassFromName(std::string_view name);

// Where an object may live: countries and organizations at the top,
// organizations also in countries, units and users in organizations and
// units.
bool CanContain(ObjectClass parent, ObjectClass child);

}  // namespace zelvane::netclient::sim
