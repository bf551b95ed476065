// The sort chip and the sort items every sort menu shows: what each choice does to a real pane,
// the chip's title after it, and the menu's content.

#include "browser/SearchTestSupport.h"
#include "window/SortMenuTexts.h"
#include "window/widgets/SortMenu.h"

#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Returns the first item with exactly this text, or null when there is none. The tests use the
// null to show that an item is absent, and dereference the result only where the item must exist.
QAction *item(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

/// The chip's menu as it opens now; "Then By/…" reaches into the submenu as it opens.
QMenu *opened(SortMenu &chip, const QString &path)
{
    // The menu is filled anew at each call, so a test should fetch its items again after a choice
    // and not hold on to earlier ones.
    chip.fillMenu();
    QMenu *menu = chip.menu();
    if (path.startsWith(u"Then By/")) {
        QAction *thenBy = item(menu, QStringLiteral("Then By"));
        if (!thenBy || !thenBy->menu())
            return nullptr;
        menu = thenBy->menu();
        // The submenu is never popped up here, so the signal that would announce it is emitted by
        // hand; its items are read only after that.
        Q_EMIT menu->aboutToShow();
    }
    return menu;
}

/// Chooses `path` ("Size", "Then By/Kind") as the person would.
::testing::AssertionResult choose(SortMenu &chip, const QString &path)
{
    QMenu *menu = opened(chip, path);
    // The last part of the path is the item's text: "Then By/Kind" gives "Kind", and a path
    // without a slash is taken whole.
    QAction *action = menu ? item(menu, path.section(u'/', -1)) : nullptr;
    // A disabled item counts as missing, since a person could not choose it either. The failure
    // names the path, which tells the steps of a long run apart.
    if (!action || !action->isEnabled())
        return ::testing::AssertionFailure() << "no item " << qPrintable(path);
    action->trigger();
    return ::testing::AssertionSuccess();
}

/// Every item of a menu as "Text" or "Text:arrow.up", separators as "-".
QStringList texts(QMenu *menu)
{
    QStringList all;
    for (QAction *action : menu->actions()) {
        // Separators are tested first, because without text or data they would otherwise end up as
        // empty strings. An item's data holds the name of its arrow symbol, so only the key with
        // an arrow gets a suffix.
        if (action->isSeparator())
            all << QStringLiteral("-");
        else if (action->data().toString().isEmpty())
            all << action->text();
        else
            all << action->text() + u':' + action->data().toString();
    }
    return all;
}

// Gives each test a fresh pane and a count of its navigation callback, which is how the tests see
// that a choice was stored. A test compares the count before and after a choice, so what was
// counted earlier does not matter.
class SortMenuTest : public SearchTest
{
protected:
    /// A pane over a folder that counts each time the sort is stored.
    void SetUp() override
    {
        SearchTest::SetUp();
        pane = std::make_unique<SearchPane>(local(tree.dir(QStringLiteral("folder"))));
        pane->setOnNavigate([this] { ++remembered; });
    }
    void TearDown() override
    {
        // The pane goes before the base fixture is torn down. Its callback holds this fixture's
        // pointer and must not outlive it.
        pane.reset();
        SearchTest::TearDown();
    }
    // Feeds the pane two results by hand instead of searching the disk. A failed ASSERT in here
    // leaves only this helper, not the test that called it.
    void startRankedSearch()
    {
        pane->setSearchQuery(QStringLiteral("a"));
        pane->runSearch();
        deliver(searchUpdate({foundItem(tree(QStringLiteral("folder/a"))), foundItem(tree(QStringLiteral("folder/ab")))}, false));
        ASSERT_TRUE(pane->searchIsRanked());
    }

    std::unique_ptr<SearchPane> pane;
    int remembered = 0;
};

// One choice and the state expected after it. The fields from the tie-breaker on have defaults, so
// a row can stop early.
struct Step {
    const char *choice;
    SortKey key;
    bool ascending;
    std::optional<SortKey> then = std::nullopt;
    // Compared only when there is a tie-breaker; in rows without one the value is a placeholder.
    bool thenAscending = true;
    bool ranked = false;
    const char *title = "";
    int stored = 1; ///< times the sort is stored by the choice
};

// The steps build on each other: each row starts from the sort the previous one left, so moving or
// removing a row changes what the later ones must expect. The counter comes by reference, since a
// copy would not show the increments made while a choice runs.
void runSteps(SortMenu &chip, BrowserState &pane, const int &remembered, std::initializer_list<Step> steps)
{
    for (const Step &step : steps) {
        SCOPED_TRACE(step.choice);
        const int before = remembered;
        // A missing item ends the run, because every later row would start from the wrong state.
        ASSERT_TRUE(choose(chip, QString::fromUtf8(step.choice)));
        EXPECT_EQ(pane.sortKey(), step.key);
        EXPECT_EQ(pane.sortAscending(), step.ascending);
        EXPECT_EQ(pane.secondarySortKey(), step.then);
        if (step.then) {
            EXPECT_EQ(pane.secondarySortAscending(), step.thenAscending);
        }
        EXPECT_EQ(pane.searchIsRanked(), step.ranked);
        EXPECT_EQ(chip.title(), QString::fromUtf8(step.title));
        EXPECT_EQ(remembered - before, step.stored);
    }
}

// The pane starts at Name ascending, so choosing Name again turns it to descending, while a new
// key starts ascending. The tie-breaker follows the same rule by itself: Kind chosen twice becomes
// descending, and turning Size round afterwards leaves it so. Changing the main key to Kind keeps
// Date Added as the tie-breaker.
TEST_F(SortMenuTest, ChoicesInAFolder)
{
    SortMenu chip(pane.get(), false, true);
    EXPECT_EQ(chip.title(), QStringLiteral("Name"));
    runSteps(chip, *pane, remembered,
             {
                 {"Name", SortKey::name, false, {}, true, false, "Name"},
                 {"Size", SortKey::size, true, {}, true, false, "Size"},
                 {"Then By/Kind", SortKey::size, true, SortKey::kind, true, false, "Size, then Kind"},
                 {"Then By/Kind", SortKey::size, true, SortKey::kind, false, false, "Size, then Kind"},
                 {"Size", SortKey::size, false, SortKey::kind, false, false, "Size, then Kind"},
                 {"Then By/None", SortKey::size, false, {}, true, false, "Size"},
                 {"Then By/None", SortKey::size, false, {}, true, false, "Size"}, // none again: still stored
                 {"Then By/Date Added", SortKey::size, false, SortKey::dateAdded, true, false, "Size, then Date Added"},
                 {"Kind", SortKey::kind, true, SortKey::dateAdded, true, false, "Kind, then Date Added"},
             });
    // The tie-breaker list never holds the sort key, and follows it.
    EXPECT_EQ(texts(opened(chip, QStringLiteral("Then By/"))),
              (QStringList{QStringLiteral("None"), QStringLiteral("-"), QStringLiteral("Name"), QStringLiteral("Size"),
                           QStringLiteral("Modified"), QStringLiteral("Date Added:arrow.up"), QStringLiteral("Date Last Opened")}));
    // Date Added is still the tie-breaker here, so the mark must not be on None.
    EXPECT_FALSE(item(opened(chip, QStringLiteral("Then By/")), QStringLiteral("None"))->isChecked());

    EXPECT_FALSE(pane->keepFoldersOnTop());
    ASSERT_TRUE(choose(chip, QStringLiteral("Keep Folders on Top")));
    EXPECT_TRUE(pane->keepFoldersOnTop());
    EXPECT_TRUE(item(opened(chip, QString()), QStringLiteral("Keep Folders on Top"))->isChecked());
}

// Best match is an order laid over the pane's sort, which stays as it was underneath: returning to
// Best Match after Name descending still reports Name descending.
TEST_F(SortMenuTest, ChoicesInARankedSearch)
{
    SortMenu chip(pane.get(), false, true);
    startRankedSearch();
    EXPECT_EQ(chip.title(), QStringLiteral("Best Match"));
    QMenu *menu = opened(chip, QString());
    EXPECT_TRUE(item(menu, QStringLiteral("Best Match"))->isChecked());
    for (const QString &text : texts(menu))
        EXPECT_FALSE(text.contains(u':')) << "no arrow while ranked: " << qPrintable(text);

    // The first Name costs no store and does not turn the direction; the second one does both.
    // Over the five steps the sort is stored twice, by the second Name and by Size.
    runSteps(chip, *pane, remembered,
             {
                 // The key in force only leaves best-match order and is not stored again.
                 {"Name", SortKey::name, true, {}, true, false, "Name", 0},
                 {"Name", SortKey::name, false, {}, true, false, "Name"},
                 {"Best Match", SortKey::name, false, {}, true, true, "Best Match", 0},
                 // It cannot be turned off.
                 {"Best Match", SortKey::name, false, {}, true, true, "Best Match", 0},
                 {"Size", SortKey::size, true, {}, true, false, "Size"},
             });
    EXPECT_FALSE(item(opened(chip, QString()), QStringLiteral("Best Match"))->isChecked());
    EXPECT_TRUE(texts(opened(chip, QString())).contains(QStringLiteral("Size:arrow.up")));

    // Out of search, no "Best Match" at all.
    pane->endSearch(false);
    // Queued calls are run first, so that whatever ending the search put off is done before the
    // menu is read.
    runQueuedCalls();
    EXPECT_FALSE(item(opened(chip, QString()), QStringLiteral("Best Match")));
}

// Compares the full menu in order, so a new or moved item has to be added to this list too.
TEST_F(SortMenuTest, MenuContentAndTexts)
{
    SortMenu chip(pane.get(), true, true);
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Sort by"));
    QMenu *menu = opened(chip, QString());
    EXPECT_EQ(texts(menu),
              (QStringList{QStringLiteral("Group by Kind"), QStringLiteral("Show Counts"), QStringLiteral("-"),
                           QStringLiteral("Sort By"), QStringLiteral("Name:arrow.up"), QStringLiteral("Size"),
                           QStringLiteral("Modified"), QStringLiteral("Date Added"), QStringLiteral("Date Last Opened"),
                           QStringLiteral("Kind"), QStringLiteral("Then By"), QStringLiteral("Keep Folders on Top")}));
    // The heading is an ordinary item that is disabled and bold, not a separator, which is why it
    // appears among the texts.
    QAction *header = item(menu, QStringLiteral("Sort By"));
    EXPECT_FALSE(header->isEnabled());
    EXPECT_TRUE(header->font().bold());
    EXPECT_FALSE(item(menu, QStringLiteral("Show Counts"))->isEnabled()) << "while grouping is off";

    ASSERT_TRUE(choose(chip, QStringLiteral("Group by Kind")));
    EXPECT_TRUE(pane->groupByKind());
    menu = opened(chip, QString());
    EXPECT_TRUE(item(menu, QStringLiteral("Group by Kind"))->isChecked());
    QAction *counts = item(menu, QStringLiteral("Show Counts"));
    EXPECT_TRUE(counts->isEnabled());
    // Read before the click because the test does not rely on the starting value; it checks that
    // the choice reverses it.
    const bool shown = pane->showGroupCounts();
    EXPECT_EQ(counts->isChecked(), shown);
    counts->trigger();
    EXPECT_EQ(pane->showGroupCounts(), !shown);

    // A columns view's chip offers no grouping.
    SortMenu columns(pane.get(), false, false);
    menu = opened(columns, QString());
    EXPECT_FALSE(item(menu, QStringLiteral("Group by Kind")));
    EXPECT_FALSE(item(menu, QStringLiteral("Show Counts")));
    EXPECT_EQ(texts(menu).first(), QStringLiteral("Sort By"));
}

// The key that an ordinary folder calls Date Added is called Date on this page, in the chip's
// title as well as in the menu.
TEST_F(SortMenuTest, MailAttachmentsSaysDateAndOffersItsOwnKeys)
{
    SearchPane mail(local(QStringLiteral("/__wrenfold__/Mail Attachments")));
    mail.setSortKey(SortKey::dateAdded);
    SortMenu chip(&mail, false, true);
    EXPECT_EQ(chip.title(), QStringLiteral("Date"));
    // Skips the four entries before the keys (Group by Kind, Show Counts, the separator and Sort
    // By) and takes the seven keys.
    QStringList keys = texts(opened(chip, QString())).mid(4, 7);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Date:arrow.up"), QStringLiteral("Name"), QStringLiteral("From"),
                                 QStringLiteral("Subject"), QStringLiteral("Size"), QStringLiteral("Account"),
                                 QStringLiteral("Mailbox")}));
    ASSERT_TRUE(choose(chip, QStringLiteral("From")));
    ASSERT_TRUE(choose(chip, QStringLiteral("Then By/Date")));
    EXPECT_EQ(chip.title(), QStringLiteral("From, then Date"));
    // This asks about the fixture's folder pane, not the mail one: the page's own keys must not
    // leak into ordinary folders.
    EXPECT_EQ(SortMenuTexts::keys(pane->currentURL()), SortKeys::folderCases());
}

} // namespace
} // namespace wf::test
