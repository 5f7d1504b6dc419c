// The listings' natural order: composition, case, digit runs by value, and a
// total order for names that differ only in what the first rules ignore.
#include "app/native/natural_order.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

namespace {

TEST(NaturalOrderTest, PairsCompareAsAFileBrowserShowsThem) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    const Row rows[] = {
        {"a2", "a10", -1},
        {"a10", "b", -1},
        {"A", "b", -1},
        {"b", "A", 1},
        {"x9y", "x09z", -1},
        {"x010", "x9", 1},
        {"Café", "Cafe\xCC\x81", 1},
        {"song", "Song", 1},
        {"abc", "abc", 0},
        {"abc", "abcd", -1},
        {"1", "a", -1},
        {"99999999999999999999", "100000000000000000000", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " ? " + row.b);
        const int got = natural_compare(QString::fromUtf8(row.a), QString::fromUtf8(row.b));
        EXPECT_EQ((got > 0) - (got < 0), row.sign);
        const int back = natural_compare(QString::fromUtf8(row.b), QString::fromUtf8(row.a));
        EXPECT_EQ((back > 0) - (back < 0), -row.sign);
    }
}

TEST(NaturalOrderTest, SortingGivesOneOrderWhateverTheStart) {
    QStringList names{"b", "a10", "a2", "A2", "a02", "Song 3", "song 10", "Ábc", "Abc"};
    QStringList first = names;
    std::sort(first.begin(), first.end(), natural_less);
    std::reverse(names.begin(), names.end());
    std::sort(names.begin(), names.end(), natural_less);
    EXPECT_EQ(first, names);
    // Names equal but for case or leading zeros are kept apart by their bytes.
    EXPECT_EQ(first, (QStringList{"A2", "a02", "a2", "a10", "Abc", "b", "Song 3", "song 10", "Ábc"}));
}

}  // namespace
