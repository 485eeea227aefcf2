#include "browser/PendingNames.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace zelvane::browser {

// Names are collected as they arrive and ordered once when the class is
// complete: sorting by precomputed collation keys costs n log n cheap
// comparisons instead of n insertions into the middle of a vector. A stable
// sort followed by keeping the first of each run of equal names gives the
// same list as inserting each name at its place and skipping a name equal to
// one already there.
struct PendingNames::Impl {
    QCollator collator;
    std::vector<PendingEntry> entries;

    Impl() : collator(QLocale()) {
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(false);
    }
};

PendingNames::PendingNames() : impl_(std::make_unique<Impl>()) {}

PendingNames::~PendingNames() = default;

void PendingNames::Add(const QString& name, const KindTag* tag) {
    impl_->entries.push_back(PendingEntry{name, tag});
}

bool PendingNames::IsEmpty() const {
    return impl_->entries.empty();
}

int PendingNames::Count() const {
    return static_cast<int>(impl_->entries.size());
}

std::vector<PendingEntry> PendingNames::TakeSorted() {
    std::vector<PendingEntry> entries = std::exchange(impl_->entries, {});
    if (entries.size() < 2) return entries;

    // Collation keys make each comparison a byte compare. Qt's keys for the
    // C locale ignore the case setting, so there the collator compares
    // directly (a plain case-folding compare, cheap without keys).
    const QCollator& collator = impl_->collator;
    const bool useKeys = collator.locale().language() != QLocale::C;
    std::vector<QCollatorSortKey> keys;
    if (useKeys) {
        keys.reserve(entries.size());
        for (const auto& entry : entries) keys.push_back(collator.sortKey(entry.text));
    }
    auto compare = [&](std::size_t a, std::size_t b) {
        return useKeys ? keys[a].compare(keys[b])
                       : collator.compare(entries[a].text, entries[b].text);
    };

    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&compare](std::size_t a, std::size_t b) { return compare(a, b) < 0; });

    // Keep the first of each run of equal names; move only once the runs are
    // known, since the comparison may read the texts.
    std::vector<std::size_t> kept;
    kept.reserve(order.size());
    for (const std::size_t index : order) {
        if (!kept.empty() && compare(index, kept.back()) == 0) continue;
        kept.push_back(index);
    }
    std::vector<PendingEntry> sorted;
    sorted.reserve(kept.size());
    for (const std::size_t index : kept) sorted.push_back(std::move(entries[index]));
    return sorted;
}

void PendingNames::Clear() {
    impl_->entries.clear();
}

}  // namespace zelvane::browser
