// The keys a pane compares to keep its caches, the outline row, and the server tree's
// preferences per side.

#include "PaneTestSupport.h"

using namespace wf;
using namespace wf::test;

TEST(PaneRecords, ListingKeysDifferByEveryFieldAndEmptyListingsMatch)
{
    // Every case below starts from a copy of this key and alters one field, so an unequal result
    // can only come from that field. The count and both end URLs stay at 3, /d/a and /d/c in the
    // first case while the revision goes from 7 to 8, as when a middle item changes.
    BrowserState::FilterCacheKey base;
    base.itemsCount = 3;
    base.firstURL = local(QStringLiteral("/d/a"));
    base.lastURL = local(QStringLiteral("/d/c"));
    base.revision = 7;

    struct Case {
        const char *name;
        std::function<void(BrowserState::FilterCacheKey &)> change;
    };
    const Case cases[] = {
        {"items revision (same count, first and last)", [](auto &k) { k.revision += 1; }},
        {"query as typed, not trimmed", [](auto &k) { k.query = QStringLiteral(" "); }},
        {"kind filter", [](auto &k) { k.filter = KindFilter::images; }},
        {"mail sender", [](auto &k) { k.mailFilter.senderAddress = QStringLiteral("a@b.c"); }},
        {"sort key", [](auto &k) { k.sortKey = SortKey::size; }},
        {"sort order", [](auto &k) { k.sortAsc = false; }},
        {"then-sort key against none", [](auto &k) { k.secondarySortKey = SortKey::name; }},
        {"then-sort order", [](auto &k) { k.secondarySortAsc = false; }},
        {"folders on top", [](auto &k) { k.keepFoldersOnTop = true; }},
        {"folder sizes revision", [](auto &k) { k.folderSizes = 1; }},
        {"ranked", [](auto &k) { k.ranked = true; }},
        {"first URL missing", [](auto &k) { k.firstURL.reset(); }},
    };
    // The copy is made anew per case; reusing one object would pile up the changes, and a field
    // left out of the comparison would go unnoticed behind an earlier one.
    for (const Case &c : cases) {
        BrowserState::FilterCacheKey other = base;
        c.change(other);
        EXPECT_FALSE(other == base) << c.name;
    }
    BrowserState::FilterCacheKey emptyA, emptyB;
    EXPECT_EQ(emptyA, emptyB) << "no items: both URLs none, equal";
    EXPECT_FALSE(emptyA.firstURL.has_value());
}

TEST(PaneRecords, OutlineKeysAndRows)
{
    // The first member is optional: a key holding an empty filter key and a key holding none are
    // two different states and must compare unequal.
    const BrowserState::OutlineRowsKey folded{BrowserState::FilterCacheKey{}, 2, false};
    BrowserState::OutlineRowsKey unfolding = folded;
    unfolding.unfolds = true;
    EXPECT_FALSE(folded == unfolding) << "switching unfolding on rebuilds the rows";
    EXPECT_FALSE(folded == (BrowserState::OutlineRowsKey{std::nullopt, 2, false}));

    const FileItem file = FileItem::placeholderFor(local(QStringLiteral("/d/a.txt")));
    const FileItem folder = FileItem::placeholderFor(local(QStringLiteral("/d/sub")));
    const OutlineRow fileRow{file, 0, std::nullopt};
    // The last member has three states: none for a row that cannot unfold, false for folded, true
    // for unfolded. Testing it as a plain yes or no would merge the first two.
    const OutlineRow foldedRow{folder, 1, false};
    EXPECT_FALSE(fileRow.isExpanded.has_value());
    EXPECT_FALSE(foldedRow == (OutlineRow{folder, 1, true}));
    EXPECT_FALSE(foldedRow == (OutlineRow{folder, 1, std::nullopt})) << "folded is not 'cannot unfold'";

    // The id takes part in equality, so renaming /a to /b a second time counts as a new event even
    // though both URLs are the same.
    const QUuid id = QUuid::createUuid();
    const BrowserState::FolderRename rename{local(QStringLiteral("/a")), local(QStringLiteral("/b")), id};
    EXPECT_EQ(rename, (BrowserState::FolderRename{local(QStringLiteral("/a")), local(QStringLiteral("/b")), id}));
    EXPECT_FALSE(rename == (BrowserState::FolderRename{local(QStringLiteral("/a")), local(QStringLiteral("/b")), QUuid::createUuid()}));
}

class ServerTreePreferences : public PaneTest
{
};

TEST_F(ServerTreePreferences, EachSideKeepsItsOwnTreeAndWidth)
{
    // Nothing has been stored yet, so these are the fallbacks: hidden, and 230 wide. The argument
    // picks the side: true is the local one, false the server one.
    EXPECT_FALSE(BrowserState::serverTreeShown(true));
    EXPECT_FALSE(BrowserState::serverTreeShown(false));
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 230);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 230);

    BrowserState::saveServerTreeWidth(312.5, true);
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 312.5);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 230) << "the server side is untouched";
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("Wrenfold.settings.serverTree.local.width")), 312.5);

    BrowserState::saveServerTreeWidth(180, false);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 180);
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 312.5);

    // Stored values of the wrong type fall back to 230 instead of being converted: the text "300"
    // does not become 300 and true does not become 1, while the integer 260 is accepted as 260.0.
    struct Case {
        const char *name;
        QVariant stored;
        double width;
    };
    const Case cases[] = {
        {"a string", QStringLiteral("300"), 230},
        {"a whole number", qlonglong(260), 260},
        {"a bool", true, 230},
    };
    // The key written here already holds the 180 saved above, so a result of 230 shows the
    // fallback and not a width left from before.
    for (const Case &c : cases) {
        defaults.set(QStringLiteral("Wrenfold.settings.serverTree.server.width"), c.stored);
        EXPECT_EQ(BrowserState::serverTreeWidth(false), c.width) << c.name;
    }

    // The shown flag sits under the width's key without its last part, so both can be stored for
    // one side at once.
    defaults.setBool(QStringLiteral("Wrenfold.settings.serverTree.server"), true);
    defaults.setString(QStringLiteral("Wrenfold.settings.serverTree.local"), QStringLiteral("true"));
    EXPECT_TRUE(BrowserState::serverTreeShown(false));
    EXPECT_FALSE(BrowserState::serverTreeShown(true)) << "a string is not a bool";
}
