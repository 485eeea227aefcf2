/*
 * Creates, looks up and frees the five kind tags. Each tag holds its kind number as decimal text,
 * which KindOf parses back.
 */
#include "browser/KindTag.h"

#include <stdexcept>

#include "platform/IntegerText.h"

namespace zelvane::browser {

namespace {

// Creation order of the tags.
constexpr ObjectKind kCreationOrder[] = {okUser, okOrgUnit, okOrganization, okCountry, okParent};

}  // namespace

int KindOf(const KindTag& tag) {
    // An empty list gives 0, as unparsable text does.
    if (tag.Strings.empty()) return 0;
    return platform::ParseInt32(tag.Strings.front()).value_or(0);
}

void KindTags::Create() {
    // Existence is judged by the first slot only.
    if (Exist()) return;
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        tags_[i] = std::make_unique<KindTag>();
        // For example, slot 2 holds okOrganization, so its string is "5".
        tags_[i]->Strings.push_back(std::to_string(static_cast<int>(kCreationOrder[i])));
    }
}

void KindTags::Free() {
    for (auto& tag : tags_) tag.reset();
}

const KindTag& KindTags::For(ObjectKind kind) const {
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        // Tags are found by position in kCreationOrder, so tags_ must keep that table's order.
        if (kCreationOrder[i] == kind && tags_[i]) return *tags_[i];
    }
    // Also thrown after Free(), since the slots are then empty.
    throw std::logic_error("kind tags used before they were created");
}

}  // namespace zelvane::browser
