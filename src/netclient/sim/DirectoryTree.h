#pragma once

// The embedded directory: a tree of countries, organizations, units and
// users under one top. Every container keeps its children per class in the
// order they were added (listings page through these vectors by index) and
// an index by name for lookups, so adding, finding and listing cost no scan
// of the container.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "netclient/sim/DottedName.h"
#include "netclient/sim/ObjectClass.h"

namespace zelvane::netclient::sim {

using EntryId = std::size_t;
constexpr EntryId kTopId = 0;

class DirectoryTree {
public:
    DirectoryTree();
    ~DirectoryTree();
    DirectoryTree(const DirectoryTree&) = delete;
    DirectoryTree& operator=(const DirectoryTree&) = delete;

    // Adds an object under parent. Raises std::invalid_argument when the
    // parent cannot hold that class, the value is empty or holds a NUL, or
    // the parent already has an object of that class and name (case
    // ignored).
    EntryId Add(EntryId parent, ObjectClass objectClass, std::string value);

    // Room for that many more objects, for bulk adds.
    void Reserve(std::size_t moreEntries);

    // The child of that class and name (case ignored).
    std::optional<EntryId> FindChild(EntryId parent, ObjectClass objectClass,
                                     std::string_view value) const;
    // A complete name, from the top, to its object. A typeless component
    // matches any child of that name; above the leaf, containers are
    // preferred; among equals the first added wins.
    std::optional<EntryId> Resolve(const std::vector<NameComponent>& components) const;

    ObjectClass ClassOf(EntryId id) const;
    EntryId ParentOf(EntryId id) const;
    const std::string& ValueOf(EntryId id) const;
    // The complete typed name ("CN=Bob.OU=Sales.O=Corp"; "[Root]" for the top).
    std::string TypedName(EntryId id) const;
    std::vector<NameComponent> Components(EntryId id) const;
    // The object's own typed name ("CN=Bob").
    std::string RelativeName(EntryId id) const;
    // The children of one class, in the order they were added.
    const std::vector<EntryId>& Children(EntryId id, ObjectClass objectClass) const;
    std::size_t ChildCount(EntryId id) const;

    // Users only.
    const std::string& PasswordOf(EntryId id) const;
    void SetPassword(EntryId id, std::string password);
    bool IsLockedOut(EntryId id) const;
    void SetLockedOut(EntryId id, bool locked);

private:
    struct Entry;
    struct ContainerIndex;
    const Entry& At(EntryId id) const;
    Entry& At(EntryId id);
    std::vector<Entry> entries_;
};

}  // namespace zelvane::netclient::sim
