// What a load tells the views about its listing: the removals and insertions, by URL, that
// turn the displayed listing before it into the one it adopts, worked out beside its ordering.

#include "PaneTestSupport.h"

#include "browser/ListChanges.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

using namespace wf;
using namespace wf::test;

namespace {

QList<QUrl> letters(const char *text)
{
    QList<QUrl> list;
    for (const char *at = text; *at; ++at)
        list.append(QUrl(QStringLiteral("file:///%1").arg(QChar::fromLatin1(*at))));
    return list;
}

/// The changes applied as listed.
QList<QUrl> applied(QList<QUrl> from, const QList<QUrl> &to, const ListChanges &changes)
{
    for (const int row : changes.removals)
        from.removeAt(row);
    for (const int row : changes.insertions)
        from.insert(row, to[row]);
    return from;
}

QList<QUrl> urlsOf(const DisplayedListing &listing)
{
    QList<QUrl> urls;
    for (const FileItem &item : listing)
        urls.append(item.url);
    return urls;
}

} // namespace

TEST(ListChangesByURL, TheFewestRemovalsAndInsertionsInApplyingOrder)
{
    struct Case {
        const char *name;
        const char *from;
        const char *to;
        int limit;
        std::optional<ListChanges> changes;
    };
    const Case cases[] = {
        {"the same", "abcdef", "abcdef", 50, ListChanges{}},
        {"three removed", "abcdefgh", "acdfh", 50, ListChanges{{6, 4, 1}, {}}},
        {"two inserted", "abc", "xabyc", 50, ListChanges{{}, {0, 3}}},
        {"one moved", "abcd", "bcda", 50, ListChanges{{0}, {3}}},
        {"one moved to the front", "abcd", "dabc", 50, ListChanges{{3}, {0}}},
        {"two swapped in the middle", "abcdef", "abdcef", 50, ListChanges{{3}, {2}}},
        {"a replacement", "abc", "axc", 50, ListChanges{{1}, {1}}},
        {"all removed", "abc", "", 50, ListChanges{{2, 1, 0}, {}}},
        {"all new", "", "ab", 50, ListChanges{{}, {0, 1}}},
        {"exactly the limit", "abcdef", "abc", 3, ListChanges{{5, 4, 3}, {}}},
        {"more changes than the limit", "abcdef", "uvwxyz", 5, std::nullopt},
        {"counts further apart than the limit", "abcdefgh", "a", 3, std::nullopt},
        {"a URL twice among the items that differ", "axyxb", "azb", 50, ListChanges{{3, 2, 1}, {1}}},
        {"a URL twice in a run both share", "abca", "abc", 50, ListChanges{{3}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QUrl> from = letters(c.from);
        const QList<QUrl> to = letters(c.to);
        const std::optional<ListChanges> changes = listChanges(from, to, c.limit);
        EXPECT_EQ(changes, c.changes);
        if (changes) {
            EXPECT_EQ(applied(from, to, *changes), to);
        }
    }
}

TEST(ListChangesByURL, RandomEditsOfALongListComeBackAsAtMostAsManyChanges)
{
    QRandomGenerator random(156);
    QList<QUrl> base;
    for (int at = 0; at < 3000; ++at)
        base.append(QUrl(QStringLiteral("file:///f/%1").arg(at)));
    int fresh = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        QList<QUrl> to = base;
        const int edits = int(random.bounded(1, 12));
        for (int edit = 0; edit < edits; ++edit) {
            const int at = int(random.bounded(int(to.size())));
            switch (random.bounded(3)) {
            case 0:
                to.removeAt(at);
                break;
            case 1:
                to.insert(at, QUrl(QStringLiteral("file:///g/%1").arg(fresh++)));
                break;
            default: { // a move counts as two edits
                const QUrl moved = to.takeAt(at);
                to.insert(int(random.bounded(int(to.size()) + 1)), moved);
                ++edit;
            }
            }
        }
        const std::optional<ListChanges> changes = listChanges(base, to, 50);
        ASSERT_TRUE(changes);
        EXPECT_LE(changes->size(), edits + 1);
        EXPECT_EQ(applied(base, to, *changes), to);
        for (qsizetype at = 1; at < changes->removals.size(); ++at)
            EXPECT_GT(changes->removals[at - 1], changes->removals[at]);
        for (qsizetype at = 1; at < changes->insertions.size(); ++at)
            EXPECT_LT(changes->insertions[at - 1], changes->insertions[at]);
    }
}

class PaneDisplayedChange : public PaneTest
{
protected:
    bool loaded(BrowserState &pane)
    {
        pane.load();
        return waitUntil([&] { return !pane.isLoading() && pane.listedURL() == pane.currentURL(); }, 30000);
    }
    bool reloaded(BrowserState &pane)
    {
        const int revision = pane.itemsRevision();
        pane.reload();
        return waitUntil([&] { return !pane.isLoading() && pane.itemsRevision() != revision; }, 30000);
    }

    TempTree tree;
};

TEST_F(PaneDisplayedChange, AReloadOfTheFolderShownHandsOverItsChanges)
{
    for (int at = 0; at < 120; ++at)
        tree.file(QStringLiteral("f/file-%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    tree.dir(QStringLiteral("other"));
    BrowserState pane(local(tree(QStringLiteral("f"))));
    ASSERT_TRUE(loaded(pane));

    struct Case {
        const char *name;
        std::function<void()> change;
        /// Whether the reload adopts a listing the change is worked out for; none: no change
        /// is handed over for the listing shown now.
        std::optional<int> changes;
    };
    const Case cases[] = {
        {"two removed, one added",
         [&] {
             QFile::remove(tree(QStringLiteral("f/file-010.txt")));
             QFile::remove(tree(QStringLiteral("f/file-090.txt")));
             tree.file(QStringLiteral("f/file-050a.txt"));
         },
         3},
        {"nothing changed", [] {}, 0},
        {"sixty removed: too many to hand over",
         [&] {
             for (int at = 20; at < 80; ++at)
                 QFile::remove(tree(QStringLiteral("f/file-%1.txt").arg(at, 3, 10, QLatin1Char('0'))));
         },
         -1},
        {"a text filter in force: the listing is filtered afresh, nothing handed over",
         [&] {
             pane.setSearchQuery(QStringLiteral("file-1"));
             (void)pane.filteredItems();
             QFile::remove(tree(QStringLiteral("f/file-100.txt")));
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const DisplayedListing shown = pane.filteredItems();
        const int shownRevision = pane.displayedRevision();
        ASSERT_TRUE(reloaded(pane));
        const DisplayedListing after = pane.filteredItems();
        const std::optional<BrowserState::DisplayedChange> &handed = pane.displayedChange();
        if (!c.changes) {
            EXPECT_TRUE(!handed || handed->toRevision != pane.displayedRevision());
            continue;
        }
        ASSERT_TRUE(handed);
        EXPECT_EQ(handed->fromRevision, shownRevision);
        EXPECT_EQ(handed->toRevision, pane.displayedRevision());
        if (*c.changes < 0) {
            EXPECT_FALSE(handed->changes);
            continue;
        }
        ASSERT_TRUE(handed->changes);
        EXPECT_EQ(handed->changes->size(), *c.changes);
        EXPECT_EQ(applied(urlsOf(shown), urlsOf(after), *handed->changes), urlsOf(after));
    }

    // Another folder's first listing has nothing to start from.
    pane.setSearchQuery(QString());
    pane.navigate(local(tree(QStringLiteral("other"))));
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.listedURL() == pane.currentURL(); }, 30000));
    (void)pane.filteredItems();
    EXPECT_TRUE(!pane.displayedChange() || pane.displayedChange()->toRevision != pane.displayedRevision());
}
