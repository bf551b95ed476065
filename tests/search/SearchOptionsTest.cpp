// The derived values of search options that decide whether an empty query still searches and
// which sizes it asks for.

#include "search/SearchOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wf;

TEST(SearchOptions, SizeBoundsCriteriaAndFilterCount)
{
    using Size = SearchOptions::SizeFilter;
    using Date = SearchOptions::DateFilter;
    constexpr qint64 kMiB = 1'048'576;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        const char *name;
        std::function<void(SearchOptions &)> set;
        SearchOptions::SizeBounds bounds;
        bool hasCriteria;
        int activeFilterCount;
    };
    const Case cases[] = {
        {"the defaults", [](SearchOptions &) {}, {}, false, 0},
        {"small", [](SearchOptions &o) { o.size = Size::small; }, {std::nullopt, kMiB}, true, 1},
        {"medium", [](SearchOptions &o) { o.size = Size::medium; }, {kMiB, 100 * kMiB}, true, 1},
        {"large", [](SearchOptions &o) { o.size = Size::large; }, {104'857'600, std::nullopt}, true, 1},
        {"custom without values", [](SearchOptions &o) { o.size = Size::custom; }, {}, false, 0},
        {"custom values truncate", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 0.5; o.sizeMaxMB = 1.0000001; },
         {524'288, kMiB}, true, 1},
        {"custom values kept while another band is chosen", [](SearchOptions &o) { o.size = Size::any; o.sizeMinMB = 3; }, {}, false, 0},
        {"a value that is no number", [](SearchOptions &o) { o.size = Size::custom; o.sizeMaxMB = std::nan(""); }, {}, false, 0},
        {"a value beyond the range", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 1e300; }, {kMax, std::nullopt}, true, 1},
        {"a custom period without dates", [](SearchOptions &o) { o.date = Date::custom; }, {}, true, 1},
        {"a kind", [](SearchOptions &o) { o.kinds = {SearchOptions::Kind::code}; }, {}, true, 1},
        {"an extension", [](SearchOptions &o) { o.extensions = {QStringLiteral("pdf")}; }, {}, true, 1},
        {"a tag", [](SearchOptions &o) { o.tags = {QStringLiteral("Red")}; }, {}, true, 1},
        {"contents, hidden items and scope alone", [](SearchOptions &o) {
             o.matchContents = o.includeHidden = o.currentFolderOnly = o.searchesWholeMac = true;
         }, {}, false, 2},
        {"all seven groups", [](SearchOptions &o) {
             o.kinds = {SearchOptions::Kind::images};
             o.extensions = {QStringLiteral("png")};
             o.tags = {QStringLiteral("Blue")};
             o.date = Date::week;
             o.size = Size::large;
             o.matchContents = o.includeHidden = true;
         }, {104'857'600, std::nullopt}, true, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        c.set(options);
        EXPECT_EQ(options.sizeBounds(), c.bounds);
        EXPECT_EQ(options.hasCriteria(), c.hasCriteria);
        EXPECT_EQ(options.activeFilterCount(), c.activeFilterCount);
    }
}
