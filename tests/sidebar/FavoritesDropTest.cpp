// Files dropped into Favorites: which become pins, and where they end up.

#include "sidebar/FavoritesDrop.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "sidebar/PinnedItemsService.h"

#include "sidebar/LayoutNotices.h"
#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace wf::test {
namespace {

using Edge = SidebarRowDrop::Edge;

class FavoritesDropTest : public ::testing::Test
{
public:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        PinnedItemsService::shared().setItems({});
        platform::DefaultsStore::setShared(nullptr);
    }
    QUrl folder(const QString &name) { return platform::fileUrl(tree.dir(name)); }
    QStringList names() const
    {
        QStringList list;
        for (const QUrl &url : PinnedItemsService::shared().items())
            list << platform::lastPathComponent(url.path());
        return list;
    }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
};

TEST_F(FavoritesDropTest, NewPinsLandWhereTheyWereDropped)
{
    struct Case {
        const char *name;
        QStringList pinsBefore;
        std::function<QList<QUrl>(FavoritesDropTest &)> dropped;
        Edge edge;
        const char *target;
        std::optional<QString> next; ///< a name of the pins, or a page URL when it starts with "/"
        QStringList pinsAfter;
        bool written;
    };
    const auto urls = [](std::initializer_list<const char *> names) {
        return [names](FavoritesDropTest &t) {
            QList<QUrl> list;
            for (const char *name : names)
                list << t.folder(QLatin1String(name));
            return list;
        };
    };
    const QStringList eight{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
    const Case cases[] = {
        {"A and B on the bottom of the last pin", {"x", "y"}, urls({"A", "B"}), Edge::bottom, "y", std::nullopt,
         {"x", "y", "A", "B"}, true},
        {"on the top of the second pin", {"x", "y", "z"}, urls({"A", "B"}), Edge::top, "y", QStringLiteral("z"),
         {"x", "A", "B", "y", "z"}, true},
        {"the bottom of a middle pin", {"x", "y", "z"}, urls({"A"}), Edge::bottom, "x", QStringLiteral("y"),
         {"x", "A", "y", "z"}, true},
        {"an already pinned folder and a folder twice", {"x", "y"}, urls({"y", "A", "A"}), Edge::bottom, "y", std::nullopt,
         {"x", "y", "A"}, true},
        {"only pinned folders", {"x", "y"}, urls({"y", "x"}), Edge::top, "x", QStringLiteral("y"), {"x", "y"}, false},
        {"a link to a folder pins its target", {"x"},
         [](FavoritesDropTest &t) {
             const QString target = t.tree.dir(QStringLiteral("real"));
             return QList<QUrl>{platform::fileUrl(t.tree.symlink(QStringLiteral("alias"), target))};
         },
         Edge::bottom, "x", std::nullopt, {"x", "real"}, true},
        {"a web URL is ignored", {"x"}, [](FavoritesDropTest &) { return QList<QUrl>{QUrl(QStringLiteral("https://example.com/"))}; },
         Edge::bottom, "x", std::nullopt, {"x"}, false},
        // With eight pins the row after the seventh is "See All Favorites…", not a pin.
        {"eight pins, the bottom of the seventh: just after it", eight, urls({"A", "B"}), Edge::bottom, "p7",
         QStringLiteral("/__wrenfold__/Pinned"), {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "A", "B", "p8"}, true},
        {"a target that is no pin keeps the new pins on top", {"x"}, urls({"A"}), Edge::bottom, "/__wrenfold__/Recents",
         QStringLiteral("/__wrenfold__/Activity"), {"A", "x"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> before;
        for (const QString &name : c.pinsBefore)
            before << folder(name);
        PinnedItemsService::shared().setItems(before);
        const QList<QUrl> dropped = c.dropped(*this);
        const auto urlOf = [this](const QString &name) {
            return name.startsWith(u'/') ? QUrl::fromLocalFile(name) : folder(name);
        };
        LayoutNotices notices;
        QSignalSpy changed(&PinnedItemsService::shared(), &PinnedItemsService::itemsChanged);

        const QList<QUrl> candidates = newPinCandidates(dropped);
        if (!candidates.isEmpty()) {
            pinDroppedURLs(candidates);
            placeDroppedPins(candidates, c.edge, c.next ? std::optional<QUrl>(urlOf(*c.next)) : std::nullopt,
                             urlOf(QLatin1String(c.target)));
        }
        EXPECT_EQ(names(), c.pinsAfter);
        EXPECT_EQ(changed.count() > 0, c.written);
        EXPECT_EQ(notices.count > 0, c.written);
    }
}

TEST_F(FavoritesDropTest, CandidatesAreStandardizedFileURLsNotPinnedYet)
{
    const QUrl a = folder(QStringLiteral("a"));
    PinnedItemsService::shared().setItems({a});
    const QUrl b = folder(QStringLiteral("b"));
    const QUrl bDotted = QUrl::fromLocalFile(tree(QStringLiteral("x/../b")));
    EXPECT_EQ(newPinCandidates({QUrl(QStringLiteral("sftp://host/b")), a, bDotted, b}), QList<QUrl>{b});
}

} // namespace
} // namespace wf::test
