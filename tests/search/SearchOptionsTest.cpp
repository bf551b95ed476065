// The derived values of search options that decide whether an empty query still searches and
// which sizes it asks for.

#include "search/SearchOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wf;

TEST(SearchOptions, SizeBoundsAndCriteria)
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
    };
    const Case cases[] = {
        {"the defaults", [](SearchOptions &) {}, {}, false},
        {"small", [](SearchOptions &o) { o.size = Size::small; }, {std::nullopt, kMiB}, true},
        {"medium", [](SearchOptions &o) { o.size = Size::medium; }, {kMiB, 100 * kMiB}, true},
        {"large", [](SearchOptions &o) { o.size = Size::large; }, {104'857'600, std::nullopt}, true},
        {"custom without values", [](SearchOptions &o) { o.size = Size::custom; }, {}, false},
        {"custom values truncate", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 0.5; o.sizeMaxMB = 1.0000001; },
         {524'288, kMiB}, true},
        {"custom values kept while another band is chosen", [](SearchOptions &o) { o.size = Size::any; o.sizeMinMB = 3; }, {}, false},
        {"a value that is no number", [](SearchOptions &o) { o.size = Size::custom; o.sizeMaxMB = std::nan(""); }, {}, false},
        {"a value beyond the range", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 1e300; }, {kMax, std::nullopt}, true},
        {"a custom period without dates", [](SearchOptions &o) { o.date = Date::custom; }, {}, true},
        {"a kind", [](SearchOptions &o) { o.kinds = {SearchOptions::Kind::code}; }, {}, true},
        {"an extension", [](SearchOptions &o) { o.extensions = {QStringLiteral("pdf")}; }, {}, true},
        {"a tag", [](SearchOptions &o) { o.tags = {QStringLiteral("Red")}; }, {}, true},
        {"contents, hidden items and scope alone", [](SearchOptions &o) {
             o.matchContents = o.includeHidden = o.currentFolderOnly = o.searchesWholeMac = true;
         }, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        c.set(options);
        EXPECT_EQ(options.sizeBounds(), c.bounds);
        EXPECT_EQ(options.hasCriteria(), c.hasCriteria);
    }
}
