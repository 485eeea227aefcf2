/*
 * Maps each directory object class to a table slot, a naming-type abbreviation and a display name,
 * and back again, and decides which class may sit under which. The reverse look-ups walk
 * kListedClasses and compare with EqualsIgnoringCase, so they can never return the root, which is
 * not listed.
 */
#include "netclient/sim/ObjectClass.h"

#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

std::size_t ListedIndex(ObjectClass objectClass) {
    switch (objectClass) {
        case ObjectClass::kCountry:
            return 0;
        case ObjectClass::kOrganization:
            return 1;
        case ObjectClass::kOrganizationalUnit:
            return 2;
        case ObjectClass::kUser:
        case ObjectClass::kRoot:
            break;
    }
    // The root has no slot of its own and lands on 3, the same slot as kUser.
    return 3;
}

std::string_view TypeAbbreviation(ObjectClass objectClass) {
    switch (objectClass) {
        case ObjectClass::kCountry:
            return "C";
        case ObjectClass::kOrganization:
            return "O";
        case ObjectClass::kOrganizationalUnit:
            return "OU";
        case ObjectClass::kUser:
            return "CN";
        case ObjectClass::kRoot:
            break;
    }
    // An empty string never matches in ClassFromAbbreviation, because every listed class has a
    // non-empty abbreviation.
    return {};
}

std::optional<ObjectClass> ClassFromAbbreviation(std::string_view abbreviation) {
    for (ObjectClass objectClass : kListedClasses) {
        // Letter case is ignored, so "ou" and "Ou" both give kOrganizationalUnit.
        if (EqualsIgnoringCase(abbreviation, TypeAbbreviation(objectClass))) return objectClass;
    }
    return std::nullopt;
}

std::string_view ClassName(ObjectClass objectClass) {
    switch (objectClass) {
        case ObjectClass::kCountry:
            return "Country";
        case ObjectClass::kOrganization:
            return "Organization";
        case ObjectClass::kOrganizationalUnit:
            return "Organizational Unit";
        case ObjectClass::kUser:
            return "User";
        case ObjectClass::kRoot:
            break;
    }
    return "Top";
}

std::optional<ObjectClass> ClassFromName(std::string_view name) {
    for (ObjectClass objectClass : kListedClasses) {
        if (EqualsIgnoringCase(name, ClassName(objectClass))) return objectClass;
    }
    return std::nullopt;
}

bool CanContain(ObjectClass parent, ObjectClass child) {
    // The switch is on the child, so the rule for each child class is a single comparison against
    // the parent.
    switch (child) {
        case ObjectClass::kCountry:
            return parent == ObjectClass::kRoot;
        case ObjectClass::kOrganization:
            return parent == ObjectClass::kRoot || parent == ObjectClass::kCountry;
        case ObjectClass::kOrganizationalUnit:
        case ObjectClass::kUser:
            return parent == ObjectClass::kOrganization ||
                   parent == ObjectClass::kOrganizationalUnit;
        case ObjectClass::kRoot:
            break;
    }
    // A root can never be a child, whatever the parent is.
    return false;
}

}  // namespace zelvane::netclient::sim
