#pragma once

// The staging list of one class's names: ascending under a comparison that
// ignores letter case and follows the operator's locale; a name that compares
// equal to one already present is not added again. Empty between listings.

#include <QString>
#include <memory>
#include <vector>

namespace zelvane::browser {

struct KindTag;

struct PendingEntry {
    QString text;
    const KindTag* tag = nullptr;
};

class PendingNames {
public:
    PendingNames();
    ~PendingNames();
    PendingNames(const PendingNames&) = delete;
    PendingNames& operator=(const PendingNames&) = delete;

    void Add(const QString& name, const KindTag* tag);
    bool IsEmpty() const;
    int Count() const;

    // The names in their sorted order; leaves the list empty.
    std::vector<PendingEntry> TakeSorted();
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelvane::browser
