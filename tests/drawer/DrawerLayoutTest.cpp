// Where the Drawer's column sits in its panel, and the second lines under its rows' names.

#include "drawer/DrawerLayout.h"

#include "model/FileItem.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// The column is 300 high in bounds 600 high, so its top can lie from 0 to 300 below the bounds'
// top.
TEST(DrawerLayout, PlacementPinnedCentredAndBesideTheButton)
{
    struct Case {
        const char *name;
        // Pinned tops share the bounds' coordinates: 30 less the bounds' top of 20 gives 10, while
        // 12 would give -8 and is held at 0.
        std::optional<double> pinnedTop;
        // The anchor counts from the bounds' top instead, and marks the column's middle: 400 - 150
        // = 250. For 550 the result of 400 is held at 300.
        std::optional<double> anchor;
        double expectedTop;
    };
    const QRectF bounds(20, 20, 360, 600);
    const Case cases[] = {
        {"pinned 30 sits 10 below the top", 30.0, std::nullopt, 10},
        {"pinned 12 never pads upward", 12.0, std::nullopt, 0},
        {"pinned wins over the anchor", 30.0, 100.0, 10},
        {"pinned far down stays inside", 5000.0, std::nullopt, 300},
        {"neither: centred", std::nullopt, std::nullopt, 150},
        {"anchor 400: middle at 400", std::nullopt, 400.0, 250},
        {"anchor 550: kept inside", std::nullopt, 550.0, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF frame = DrawerLayout::placement(bounds, 300, c.pinnedTop, c.anchor);
        EXPECT_DOUBLE_EQ(frame.top() - bounds.top(), c.expectedTop);
        EXPECT_DOUBLE_EQ(frame.height(), 300);
        EXPECT_DOUBLE_EQ(frame.left(), bounds.left());
        EXPECT_DOUBLE_EQ(frame.width(), bounds.width());
    }
    // A column taller than its bounds loses height rather than spilling over: 900 becomes 600.
    EXPECT_DOUBLE_EQ(DrawerLayout::placement(bounds, 900, std::nullopt, std::nullopt).height(), 600) << "cut to the bounds";
}

TEST(DrawerLayout, BesideTheButtonKeepsTheColumnInside)
{
    struct Case {
        double middle;
        double boundsHeight;
        double expected;
    };
    // Half the column is 150, so a middle of 150 gives exactly 0 and 151 is the first to move it.
    // In a height of 200 the lowest top would be -100, and the result must still be 0.
    const Case cases[] = {{400, 600, 250}, {100, 600, 0}, {550, 600, 300}, {400, 200, 0}, {150, 600, 0}, {151, 600, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "middle " << c.middle << " in " << c.boundsHeight);
        EXPECT_DOUBLE_EQ(DrawerLayout::besideButtonTop(c.middle, c.boundsHeight, 300), c.expected);
    }
}

// The dates stay unset, so each test adds just those it needs. A path ending in a slash would give
// an empty name.
FileItem fileAt(const QString &path)
{
    FileItem item;
    item.url = platform::fileUrl(path);
    item.name = path.mid(path.lastIndexOf(u'/') + 1);
    return item;
}

TEST(DrawerLayout, FileDetailTakesTheFirstDateThereIs)
{
    // One clock reading serves both the call and the expected text; a second reading could tip a
    // relative date into other words.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime opened = now.addSecs(-2 * 3600);
    const QDateTime added = now.addDays(-3);
    const QDateTime modified = now.addDays(-40);
    const auto rel = [&](const QDateTime &date) { return platform::relativeDateText(date, now); };

    FileItem bare = fileAt(QStringLiteral("/home/a/Downloads/report.pdf"));
    EXPECT_EQ(drawerFileDetail(bare, true, now), QStringLiteral("Downloads")) << "no date: the folder alone";
    EXPECT_EQ(drawerFileDetail(bare, false, now), QString()) << "no date, no folder: nothing";

    // With all three set, the opened date must win; the cases below drop one at a time to show
    // added, then modified, taking over.
    FileItem all = bare;
    all.lastOpenedDate = opened;
    all.dateAdded = added;
    all.modifiedDate = modified;
    EXPECT_EQ(drawerFileDetail(all, true, now), QStringLiteral("Downloads \u00B7 ") + rel(opened));
    EXPECT_EQ(drawerFileDetail(all, false, now), rel(opened));

    FileItem addedOnly = bare;
    addedOnly.dateAdded = added;
    addedOnly.modifiedDate = modified;
    EXPECT_EQ(drawerFileDetail(addedOnly, false, now), rel(added));

    FileItem modifiedOnly = bare;
    modifiedOnly.modifiedDate = modified;
    EXPECT_EQ(drawerFileDetail(modifiedOnly, false, now), rel(modified));

    // A date ahead of the clock reads as a second ago, never as a time to come.
    FileItem future = bare;
    future.modifiedDate = now.addDays(2);
    EXPECT_EQ(drawerFileDetail(future, false, now), rel(now.addSecs(-1)));
}

TEST(DrawerLayout, FolderDetailNamesTheTwoFoldersAbove)
{
    struct Case {
        const char *path;
        const char *expected;
    };
    // The nearest two parents are named, outer one first, so "home" drops out of the first path.
    // With a single parent there is no separator, and a trailing slash doesn't count as a level.
    const Case cases[] = {
        {"/home/a/Documents/Projects", "a \u203A Documents"},
        {"/home/Projects", "home"},
        {"/srv/Projects/", "srv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drawerFolderDetail(platform::fileUrl(QString::fromUtf8(c.path))), QString::fromUtf8(c.expected));
    }
    // A name that is not UTF-8 shows, rather than vanishing.
    static constexpr char kOdd[] = "/data/caf\xe9/x/Projects";
    // The size less one leaves out the literal's closing NUL.
    const QString odd = platform::pathFromNative(kOdd, qsizetype(sizeof kOdd - 1));
    EXPECT_EQ(drawerFolderDetail(platform::fileUrl(odd)), QStringLiteral("caf\uFFFD \u203A x"));
}

} // namespace
} // namespace wf::test
