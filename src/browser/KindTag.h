#pragma once

// The kind of a list entry, and the five shared marker objects that entries
// carry to say it. Each tag is a string list whose only string is the kind's
// number in decimal; an entry's kind is read back from that string. Entries
// refer to tags and never own them.

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zelvane::browser {

enum ObjectKind : int {
    okUser = 1,
    okOrgUnit = 2,
    okParent = 3,
    okCountry = 4,
    okOrganization = 5,
};

struct KindTag {
    std::vector<std::string> Strings;  // exactly one: the kind's number
};

// The kind a tag stands for, read from its first string with the program's
// integer parser. 0 when the tag is malformed.
int KindOf(const KindTag& tag);

// The five tags, created in the order okUser, okOrgUnit, okOrganization,
// okCountry, okParent and freed in that same order.
class KindTags {
public:
    void Create();  // creates all five (no-op if they exist)
    void Free();    // frees them in creation order
    bool Exist() const { return tags_[0] != nullptr; }

    // The tag of a kind; Create() must have run.
    const KindTag& For(ObjectKind kind) const;

private:
    std::array<std::unique_ptr<KindTag>, 5> tags_;  // in creation order
};

}  // namespace zelvane::browser
