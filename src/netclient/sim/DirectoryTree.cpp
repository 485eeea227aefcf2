/*
 * Keeps the directory as one vector of entries addressed by EntryId, the position at which each
 * entry was appended; id 0 is the top, made by the constructor. Each entry that can hold children
 * carries a ContainerIndex with two parts: per-class vectors in the order children were added,
 * which Children hands out by reference for paging, and a multimap keyed by the case-folded value,
 * which FindChild and Resolve search. Add is the only way entries come in and none are removed, so
 * ids stay valid and a smaller id always means an earlier add.
 */
#include "netclient/sim/DirectoryTree.h"

#include <algorithm>

#include "netclient/NetClient.h"
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

struct DirectoryTree::ContainerIndex {
    // One vector per listed class, slotted by ListedIndex; Add appends ids to it, so each vector
    // stays in the order children were added.
    std::array<std::vector<EntryId>, kListedClassCount> byClass;
    // Folded name -> the children of that name (at most one per class).
    std::unordered_multimap<std::string, EntryId> byName;
};

struct DirectoryTree::Entry {
    ObjectClass objectClass = ObjectClass::kRoot;
    EntryId parent = kTopId;
    std::string value;
    std::string password;
    bool lockedOut = false;
    // Add leaves this null only for kUser; FindChild, Resolve, Children and ChildCount all treat a
    // null index as "no children".
    std::unique_ptr<ContainerIndex> children;  // containers only
};

namespace {
// A shared empty vector, so Children can return a reference even for leaves and for kRoot.
const std::vector<EntryId> kNoChildren;
}

DirectoryTree::DirectoryTree() {
    // The top keeps the default kRoot class and kTopId parent. It is the only kRoot entry, because
    // Add refuses that class. It gets an index so objects can be added directly beneath it.
    Entry top;
    top.children = std::make_unique<ContainerIndex>();
    entries_.push_back(std::move(top));
}

DirectoryTree::~DirectoryTree() = default;

const DirectoryTree::Entry& DirectoryTree::At(EntryId id) const {
    // at() makes an unknown id throw std::out_of_range instead of reading past the vector; every
    // accessor below goes through here.
    return entries_.at(id);
}
DirectoryTree::Entry& DirectoryTree::At(EntryId id) {
    return entries_.at(id);
}

EntryId DirectoryTree::Add(EntryId parent, ObjectClass objectClass, std::string value) {
    const Entry& parentEntry = At(parent);
    // kRoot is refused before CanContain is asked, so a second top can never be made. The message
    // names the parent by its typed name, or as the top.
    if (objectClass == ObjectClass::kRoot || !CanContain(parentEntry.objectClass, objectClass)) {
        const NameComponent component{objectClass, value};
        throw std::invalid_argument("\"" + FormatComponent(component) + "\" cannot be placed in " +
                                    (parent == kTopId ? std::string("the top of the tree")
                                                      : "\"" + TypedName(parent) + "\""));
    }
    if (value.empty()) throw std::invalid_argument("the name is empty");
    if (value.find('\0') != std::string::npos) {
        throw std::invalid_argument("the name holds a NUL character");
    }
    // The duplicate check is per class. "CN=Sales" and "OU=Sales" may share a container, but
    // "OU=sales" after "OU=Sales" throws, because FindChild folds case.
    if (FindChild(parent, objectClass, value)) {
        NameComponent component{objectClass, value};
        throw std::invalid_argument("\"" + FormatComponent(component) + "\" already exists in " +
                                    (parent == kTopId ? std::string("the top of the tree")
                                                      : "\"" + TypedName(parent) + "\""));
    }
    // The new id is the vector size before the push, so ids run 0, 1, 2 … in add order; Resolve
    // relies on this to pick the first added.
    const EntryId id = entries_.size();
    Entry entry;
    entry.objectClass = objectClass;
    entry.parent = parent;
    entry.value = std::move(value);
    if (objectClass != ObjectClass::kUser) entry.children = std::make_unique<ContainerIndex>();
    // The folded key is taken before entry is moved into the vector; after the move its value can
    // no longer be read through entry.
    const std::string key = Folded(entry.value);
    entries_.push_back(std::move(entry));
    // The parent is fetched again instead of reusing parentEntry, because push_back may have
    // reallocated entries_ and left that earlier reference dangling.
    ContainerIndex& index = *At(parent).children;
    index.byClass[ListedIndex(objectClass)].push_back(id);
    index.byName.emplace(key, id);
    return id;
}

std::optional<EntryId> DirectoryTree::FindChild(EntryId parent, ObjectClass objectClass,
                                                std::string_view value) const {
    const Entry& parentEntry = At(parent);
    // Users have no index, so asking a user for a child finds nothing instead of failing.
    if (!parentEntry.children) return std::nullopt;
    // Several children may share one folded name, one per class; the loop keeps the one of the
    // requested class.
    const auto [first, last] = parentEntry.children->byName.equal_range(Folded(value));
    for (auto it = first; it != last; ++it) {
        if (At(it->second).objectClass == objectClass) return it->second;
    }
    return std::nullopt;
}

std::optional<EntryId> DirectoryTree::Resolve(const std::vector<NameComponent>& components) const {
    EntryId current = kTopId;
    // Components are leaf first: walk them from the top down.
    for (std::size_t i = components.size(); i-- > 0;) {
        const NameComponent& component = components[i];
        if (component.type) {
            const auto child = FindChild(current, *component.type, component.value);
            if (!child) return std::nullopt;
            current = *child;
            continue;
        }
        const Entry& entry = At(current);
        if (!entry.children) return std::nullopt;
        // Ids grow as objects are added, so the smallest is the first added.
        const bool leaf = i == 0;
        std::optional<EntryId> pick;
        bool pickIsContainer = false;
        const auto [first, last] = entry.children->byName.equal_range(Folded(component.value));
        for (auto it = first; it != last; ++it) {
            // At the leaf, isContainer is false for every candidate, so only the smallest id
            // decides there.
            const bool isContainer = !leaf && At(it->second).children != nullptr;
            // Example: for a typeless "Sales" above the leaf, with CN=Sales as id 7 and OU=Sales
            // as id 9, the OU wins because it is a container; as the leaf, id 7 would win.
            if (!pick || (isContainer && !pickIsContainer) ||
                (isContainer == pickIsContainer && it->second < *pick)) {
                pick = it->second;
                pickIsContainer = isContainer;
            }
        }
        if (!pick) return std::nullopt;
        current = *pick;
    }
    return current;
}

void DirectoryTree::Reserve(std::size_t moreEntries) {
    const std::size_t needed = entries_.size() + moreEntries;
    // Never to the exact size: many small reservations would copy every time.
    if (needed > entries_.capacity()) entries_.reserve(std::max(needed, 2 * entries_.size()));
}

ObjectClass DirectoryTree::ClassOf(EntryId id) const {
    return At(id).objectClass;
}
EntryId DirectoryTree::ParentOf(EntryId id) const {
    return At(id).parent;
}
const std::string& DirectoryTree::ValueOf(EntryId id) const {
    return At(id).value;
}

std::vector<NameComponent> DirectoryTree::Components(EntryId id) const {
    std::vector<NameComponent> components;
    // Follows parent links up to the top, so the list comes out leaf first, as DottedName expects.
    // The top itself gives an empty list, which FormatName turns into "[Root]".
    for (EntryId current = id; current != kTopId; current = At(current).parent) {
        components.push_back({At(current).objectClass, At(current).value});
    }
    return components;
}

std::string DirectoryTree::TypedName(EntryId id) const {
    return FormatName(Components(id));
}

std::string DirectoryTree::RelativeName(EntryId id) const {
    // The top has no value of its own, so it is named by kRootName.
    if (id == kTopId) return kRootName;
    return FormatComponent({At(id).objectClass, At(id).value});
}

const std::vector<EntryId>& DirectoryTree::Children(EntryId id, ObjectClass objectClass) const {
    const Entry& entry = At(id);
    // kRoot is never stored as a child, since Add refuses it, so it gets the shared empty vector
    // without ListedIndex being consulted.
    if (!entry.children || objectClass == ObjectClass::kRoot) return kNoChildren;
    return entry.children->byClass[ListedIndex(objectClass)];
}

std::size_t DirectoryTree::ChildCount(EntryId id) const {
    const Entry& entry = At(id);
    if (!entry.children) return 0;
    std::size_t count = 0;
    // Sums the children of every class.
    for (const auto& children : entry.children->byClass) count += children.size();
    return count;
}

// These four read or write any entry by id with no class check; the callers in EmbeddedNetwork
// check for kUser first.
const std::string& DirectoryTree::PasswordOf(EntryId id) const {
    return At(id).password;
}
void DirectoryTree::SetPassword(EntryId id, std::string password) {
    At(id).password = std::move(password);
}
bool DirectoryTree::IsLockedOut(EntryId id) const {
    return At(id).lockedOut;
}
void DirectoryTree::SetLockedOut(EntryId id, bool locked) {
    At(id).lockedOut = locked;
}

}  // namespace zelvane::netclient::sim
