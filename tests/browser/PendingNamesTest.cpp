/*
 * Checks PendingNames, which stages names, each with a tag pointer, and hands them back through
 * TakeSorted in case-insensitive order. It keeps only the first of names that compare equal, and
 * TakeSorted empties the staging list. The fixture creates the KindTags before every test, so the
 * addresses from tags.For stay valid for the pointer comparisons. The locale tests set the default
 * locale for each parameter and restore it afterwards. They compare PendingNames against a
 * reference list built by bisection with a collator of that same default locale.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/KindTag.h"
#include "browser/PendingNames.h"

namespace zelvane::browser {
namespace {

// Keeps only the texts, in order, so that a result compares as one QStringList.
QStringList Texts(const std::vector<PendingEntry>& entries) {
    QStringList texts;
    for (const auto& entry : entries) texts << entry.text;
    return texts;
}

// The staging list as a sorted list that inserts each name at the place
// found by bisection and skips a name equal to one already there.
QStringList InsertedByBisection(const QStringList& names) {
    // QLocale() is the default locale, which PendingNamesLocaleTest sets before each test, so the
    // reference orders names by that same locale's rules.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList sorted;
    for (const QString& name : names) {
        // Bisection over the half-open range [low, high); when it ends without a match, low is the
        // first position whose name sorts after the new one.
        qsizetype low = 0, high = sorted.size();
        bool found = false;
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            const int order = collator.compare(sorted[middle], name);
            // A name equal but for case is dropped, so the earliest spelling stays: with sorted =
            // {anna, Bob}, adding bob checks middle 1, gets 0 and skips it.
            if (order == 0) {
                found = true;
                break;
            }
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        if (!found) sorted.insert(low, name);
    }
    return sorted;
}

// Names with mixed case, repeats in other cases, digits, blanks and
// accented letters, from a fixed pseudo-random sequence.
QStringList ManyNames(int count) {
    const QStringList stems = {QStringLiteral("anna"),         QStringLiteral("Bob"),
                               QStringLiteral("zoe"),          QStringLiteral("Émile"),
                               QStringLiteral("emile"),        QStringLiteral("o'brien"),
                               QStringLiteral("Ola Nordmann"), QStringLiteral("ola-nordmann"),
                               QStringLiteral("Zed"),          QStringLiteral("_admin")};
    QStringList names;
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step that wraps at 2^32 through unsigned overflow; the fixed seed
        // makes every run draw the same names.
        seed = seed * 1103515245u + 12345u;
        // Ten stems times the suffixes 0 to 49 give at most 500 texts before case changes, so 3000
        // draws must repeat.
        QString name = stems[static_cast<qsizetype>((seed >> 16) % stems.size())];
        name += QString::number((seed >> 8) % 50);
        // With an odd multiplier and an odd increment the low bit flips at every step, so from the
        // odd seed 12345 every second name, starting with the second, is upper-cased.
        if (seed & 1u) name = name.toUpper();
        names << name;
    }
    return names;
}

class PendingNamesTest : public ::testing::Test {
protected:
    void SetUp() override { tags.Create(); }
    KindTags tags;
};

TEST_F(PendingNamesTest, OrdersNamesIgnoringCaseAndEmptiesItself) {
    PendingNames pending;
    for (const char* name : {"gamma", "Beta", "alpha"})
        pending.Add(QString::fromUtf8(name), &tags.For(okUser));

    EXPECT_EQ(pending.Count(), 3);
    const auto sorted = pending.TakeSorted();
    EXPECT_EQ(Texts(sorted), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"),
                                          QStringLiteral("gamma")}));
    for (const auto& entry : sorted) EXPECT_EQ(entry.tag, &tags.For(okUser));
    EXPECT_TRUE(pending.IsEmpty());
    EXPECT_TRUE(pending.TakeSorted().empty());
}

TEST_F(PendingNamesTest, KeepsTheFirstOfNamesEqualButForCase) {
    PendingNames pending;
    pending.Add(QStringLiteral("Bob"), &tags.For(okUser));
    pending.Add(QStringLiteral("anna"), &tags.For(okUser));
    pending.Add(QStringLiteral("BOB"), &tags.For(okOrgUnit));
    pending.Add(QStringLiteral("bob"), &tags.For(okCountry));

    const auto sorted = pending.TakeSorted();
    ASSERT_EQ(Texts(sorted), (QStringList{QStringLiteral("anna"), QStringLiteral("Bob")}));
    // The kept Bob also keeps its own tag, not the tag of a later spelling.
    EXPECT_EQ(sorted[1].tag, &tags.For(okUser));
}

TEST_F(PendingNamesTest, ClearDropsStagedNames) {
    PendingNames pending;
    pending.Add(QStringLiteral("left over"), &tags.For(okUser));
    pending.Clear();
    EXPECT_TRUE(pending.IsEmpty());
    pending.Add(QStringLiteral("fresh"), &tags.For(okUser));
    EXPECT_EQ(Texts(pending.TakeSorted()), QStringList{QStringLiteral("fresh")});
}

// The result must be the same as a list kept sorted by bisection, in the C
// locale and in a real one (where the collator's rules for accents,
// punctuation and blanks apply).
class PendingNamesLocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Saves the default locale so that TearDown can put it back and later tests do not run in
        // this parameter's locale.
        saved_ = QLocale();
        const QString name = QString::fromUtf8(GetParam());
        QLocale::setDefault(name == QLatin1String("C") ? QLocale::c() : QLocale(name));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_P(PendingNamesLocaleTest, MatchesInsertionByBisection) {
    const QStringList names = ManyNames(3000);
    PendingNames pending;
    // Tags are not checked here, so a null pointer serves.
    for (const QString& name : names) pending.Add(name, nullptr);

    const QStringList expected = InsertedByBisection(names);
    ASSERT_LT(expected.size(), names.size());  // the sample does hold repeats
    EXPECT_EQ(Texts(pending.TakeSorted()), expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, PendingNamesLocaleTest,
                         ::testing::Values("C", "en_US", "de_DE", "sv_SE"));

}  // namespace
}  // namespace zelvane::browser
