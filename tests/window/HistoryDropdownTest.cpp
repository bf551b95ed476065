// The address bar's dropdown of remembered paths: what it lists for a filter or a draft, when
// it shows, how the keyboard highlight moves and is kept, what choosing a row and clearing the
// history do on a real pane, and how its rows and the panel look.
#include "window/widgets/HistoryDropdown.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "window/BreadcrumbModel.h"
#include "window/TypedPathHistory.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/CrumbRow.h"
#include "window/widgets/HistoryRow.h"

#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

const QString kDocuments = QStringLiteral("/home/ann/Documents");
// The accented capital tells apart matching that ignores accents from matching that only ignores
// case.
const QString kEcole = QStringLiteral("/home/ann/École");

// Gives each test an empty path history, a folder of its own and a real pane standing in it. The
// tests record paths first and then open a bar or a bare model on that pane.
class HistoryDropdownTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        // The history is stored outside the fixture, so paths recorded by an earlier test would
        // otherwise turn up as rows.
        TypedPathHistory::clear();
    }
    void TearDown() override
    {
        // Background work is finished first, then objects waiting for deletion are deleted, and
        // only then does the base fixture put its state back. In another order, leftovers of this
        // test could run against the restored state.
        drainPools();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeServiceTest::TearDown();
    }

    // The canonical form resolves symbolic links, so a path recorded here can be compared as text
    // with the pane's URL and with the rows.
    QString folder(const QString &name) { return platform::canonicalPath(tree.dir(name)); }
    // Records in the order given, so the last path is the latest and comes first in Recents:
    // recording École, then Documents lists Documents above École.
    static void record(const QStringList &paths)
    {
        for (const QString &path : paths)
            TypedPathHistory::record(path);
    }
    static void settle()
    {
        // Handling one event can post others, such as a layout after a move, so one pass may not
        // be enough. Deferred deletions need the explicit call, since processEvents doesn't
        // deliver them outside a running event loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // These three members are initialised in this order and each needs the one before: `here` is a
    // folder in `tree`, and `pane` starts in `here`. Moving them would use an object not yet
    // built.
    TempTree tree;
    QString here = folder(QStringLiteral("here"));
    BrowserState pane{platform::fileUrl(here)};
};

/// A window holding a bar 36 px high, shown, with its dropdown.
struct BarWindow {
    explicit BarWindow(BrowserState &pane)
    {
        window.resize(640, 480);
        // The window is the bar's parent and deletes it, so `bar` is a plain pointer. A test may
        // also delete the bar early, because this struct doesn't touch it on destruction.
        bar = new Breadcrumb(&pane, nullptr, &window);
        bar->setGeometry(20, 10, 600, 36);
        window.show();
    }
    BreadcrumbModel &model() const { return *bar->model(); }
    /// The dropdown once it stopped moving, shown or not.
    HistoryDropdown *settledDropdown() const
    {
        // The dropdown may not exist yet and may still be moving, so both are waited for. On a
        // timeout the failure is recorded but the function still returns, possibly null; callers
        // assert the pointer before using it.
        EXPECT_TRUE(waitUntil([&] { return bar->dropdown() && bar->dropdown()->isSettled(); }));
        return bar->dropdown();
    }
    QWidget window;
    Breadcrumb *bar;
};

TEST_F(HistoryDropdownTest, ListsFollowTheFilterAndTheDraft)
{
    // Twelve folders, the first five visited twice: the latest five are Recents, and four of the
    // twice-visited ones, none of them recent, are Frequent.
    QStringList twelve;
    for (char c = 'a'; c <= 'l'; ++c)
        twelve << QStringLiteral("/srv/%1").arg(QLatin1Char(c));
    // Spells a list of paths by letter, in order: "lk" gives /srv/l, /srv/k.
    const auto srv = [](const char *names) {
        QStringList paths;
        for (const char *c = names; *c; ++c)
            paths << QStringLiteral("/srv/%1").arg(QLatin1Char(*c));
        return paths;
    };
    // That makes 17 visits: a to e, a to e again, then f to l. The latest five are l, k, j, i, h.
    // Of the five folders counted twice, e is the one not expected among the four Frequent rows.
    const QStringList visited = twelve.first(5) + twelve.first(5) + twelve.sliced(5);

    struct Case {
        const char *name;
        QStringList recorded;
        QString filter;
        // Without a value the case checks the panel only; with one it goes on to edit the address
        // with that draft.
        std::optional<QString> draft; // editing with this draft
        QStringList recents, frequent, suggestions;
        QString emptyText;
        bool footer = true;
    };
    // The panel's filter and the editor's draft match differently. Both ignore case and
    // surrounding blanks, but "ecole" finds École only as a filter. In the draft cases no filter
    // is set, so the panel first lists both paths and only the suggestions are narrowed.
    const Case cases[] = {
        {"twelve folders", visited, {}, {}, srv("lkjih"), srv("abcd"), {}, {}},
        {"a filter, case ignored", {kEcole, kDocuments, QStringLiteral("/home/ann/Music")}, QStringLiteral("DOC"), {},
         {kDocuments}, {}, {}, {}},
        {"a filter among spaces and tabs", {kEcole, kDocuments}, QStringLiteral(" doc\t"), {}, {kDocuments}, {}, {}, {}},
        // A filter is a run of the path's text, not an abbreviation of a name.
        {"docs is no part of Documents", {kEcole, kDocuments}, QStringLiteral("docs"), {}, {}, {}, {}, QStringLiteral("No matches")},
        {"nor among spaces and tabs", {kEcole, kDocuments}, QStringLiteral(" docs\t"), {}, {}, {}, {}, QStringLiteral("No matches")},
        {"accents ignored in the panel", {kEcole, kDocuments}, QStringLiteral("ecole"), {}, {kEcole}, {}, {}, {}},
        {"accents count in a draft", {kEcole, kDocuments}, {}, QStringLiteral("ecole"), {kDocuments, kEcole}, {}, {}, {}},
        {"case ignored in a draft", {kEcole, kDocuments}, {}, QStringLiteral(" DOC "), {kDocuments, kEcole}, {},
         {kDocuments}, {}},
        {"a filter matching nothing", {kEcole, kDocuments}, QStringLiteral("zzz"), {}, {}, {}, {}, QStringLiteral("No matches")},
        {"nothing remembered", {}, {}, {}, {}, {}, {}, QStringLiteral("Folders you go to will show up here"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded paths outlive the window, so each case clears them before recording its
        // own.
        TypedPathHistory::clear();
        record(c.recorded);
        BarWindow w(pane);
        BreadcrumbModel &bar = w.model();
        bar.historyClicked();
        // The filter is set after opening because a reopened panel starts without one.
        bar.setHistoryFilter(c.filter);
        EXPECT_EQ(bar.recentRows(), c.recents);
        EXPECT_EQ(bar.frequentRows(), c.frequent);
        EXPECT_EQ(bar.historyRows(), c.recents + c.frequent) << "Frequent follows Recents";
        // A Frequent row needs at least two uses and must not be among the latest five. Taking the
        // first five requires that many paths; the loop body runs only in the case that remembers
        // twelve.
        for (const QString &path : bar.frequentRows()) {
            EXPECT_GE(TypedPathHistory::useCounts().value(path), 2) << qPrintable(path);
            EXPECT_FALSE(bar.typedPaths().first(5).contains(path)) << qPrintable(path);
        }
        HistoryDropdown *panel = w.settledDropdown();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(panel->isEditMode());
        // The rows are read back from the widgets, so this compares what is on screen with what
        // the model says.
        QStringList shown;
        for (const HistoryRow *row : panel->rows())
            shown << row->path();
        EXPECT_EQ(shown, bar.historyRows());
        EXPECT_EQ(panel->emptyText(), c.emptyText);
        // With nothing to forget, the button doesn't exist at all, rather than being hidden or
        // disabled.
        EXPECT_EQ(panel->clearHistoryButton() != nullptr, c.footer);

        if (c.draft) {
            // The panel is closed before editing begins, so that the dropdown's paths come from
            // the draft and not from the history.
            bar.setShowingHistory(false);
            bar.beginEditing();
            bar.draftChanged(*c.draft);
            EXPECT_EQ(bar.suggestions(), c.suggestions);
            EXPECT_EQ(bar.dropdownPaths(), c.suggestions);
        }
    }
}

TEST_F(HistoryDropdownTest, WhenTheDropdownShows)
{
    struct Case {
        const char *name;
        std::function<void(BreadcrumbModel &)> prepare;
        bool visible;
    };
    const Case cases[] = {
        {"a chip with the panel toggled on",
         [](BreadcrumbModel &bar) {
             // Typing the command name turns it into a chip. The panel is then really toggled on,
             // yet the dropdown stays hidden: the chip takes precedence over showingHistory.
             bar.beginEditing();
             bar.draftChanged(QStringLiteral("git"));
             ASSERT_TRUE(bar.chippedCommand());
             bar.historyClicked();
             ASSERT_TRUE(bar.showingHistory());
         },
         false},
        {"the panel alone", [](BreadcrumbModel &bar) { bar.historyClicked(); }, true},
        {"editing with the initial draft", [](BreadcrumbModel &bar) { bar.beginEditing(); }, false},
        {"editing after typing DOC",
         [](BreadcrumbModel &bar) {
             // Beginning to edit isn't enough, as the case above shows. The draft has to change
             // and match something before the suggestions appear.
             bar.beginEditing();
             bar.draftChanged(QStringLiteral("DOC"));
             EXPECT_EQ(bar.dropdownPaths(), QStringList{kDocuments});
         },
         true},
        {"editing with a draft that matches nothing",
         [](BreadcrumbModel &bar) {
             // No remembered path contains this text, and an empty list of suggestions hides the
             // dropdown instead of showing an empty panel.
             bar.beginEditing();
             bar.draftChanged(QStringLiteral("/nowhere"));
         },
         false},
    };
    record({kEcole, kDocuments});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new model, so no chip, draft or open panel carries over. No bar widget
        // is involved: the model alone decides whether the dropdown shows.
        BreadcrumbModel bar(&pane, nullptr);
        c.prepare(bar);
        EXPECT_EQ(bar.dropdownVisible(), c.visible);
    }
}

TEST_F(HistoryDropdownTest, TheHighlightMovesAndIsKeptOnARow)
{
    // The rows are three, two, one, the latest first, so the valid indexes are 0 to 2.
    record({QStringLiteral("/srv/one"), QStringLiteral("/srv/two"), QStringLiteral("/srv/three")});
    BreadcrumbModel bar(&pane, nullptr);
    struct Step {
        const char *name;
        std::function<void()> act;
        std::optional<int> highlighted;
    };
    // The steps share one model, and each starts from the state the previous one left, so their
    // order matters. The highlight stops at both ends instead of wrapping round. From no
    // highlight, Down enters at the first row and Up at the last.
    const Step steps[] = {
        {"the panel opens", [&] { bar.historyClicked(); }, std::nullopt},
        {"Down from none", [&] { bar.moveHighlight(+1); }, 0},
        {"Up at the first row", [&] { bar.moveHighlight(-1); }, 0},
        {"Down twice",
         [&] {
             // Two moves from row 0 reach row 2, the last of the three.
             bar.moveHighlight(+1);
             bar.moveHighlight(+1);
         },
         2},
        {"Down at the last row", [&] { bar.moveHighlight(+1); }, 2},
        {"a filter change", [&] { bar.setHistoryFilter(QStringLiteral("t")); }, std::nullopt},
        {"Up from none", [&] { bar.moveHighlight(-1); }, 1},
        {"the panel closes", [&] { bar.historyClicked(); }, std::nullopt},
        {"the panel opens unfiltered",
         [&] {
             // The filter "t" kept only three and two, so Up from none gave 1 above. Closing and
             // reopening drops the filter, all three rows are back, and the same key gives 2.
             bar.historyClicked();
             EXPECT_EQ(bar.historyFilter(), QString());
             bar.moveHighlight(-1);
         },
         2},
        {"closing clears it", [&] { bar.setShowingHistory(false); }, std::nullopt},
        {"editing lists every path for an empty draft",
         [&] {
             // All three paths contain /srv/, so Up lands on 2. The next draft, /srv/t, leaves two
             // rows and pulls the highlight back to 1, the last that still exists; a draft without
             // matches clears it.
             bar.beginEditing();
             bar.draftChanged(QStringLiteral("/srv/"));
             bar.moveHighlight(-1);
         },
         2},
        {"fewer suggestions than the highlight", [&] { bar.draftChanged(QStringLiteral("/srv/t")); }, 1},
        {"no suggestion at all", [&] { bar.draftChanged(QStringLiteral("/none")); }, std::nullopt},
        {"no rows: nothing to move to", [&] { bar.moveHighlight(+1); }, std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(bar.highlightedIndex(), step.highlighted);
    }
}

TEST_F(HistoryDropdownTest, ChoosingARowMovesThePane)
{
    const QString one = folder(QStringLiteral("first-pick")), two = folder(QStringLiteral("second-pick"));
    // "second-pick" is recorded last and so begins as the latest path.
    record({one, two});
    BarWindow w(pane);
    BreadcrumbModel &bar = w.model();

    // A click on a row while editing.
    bar.beginEditing();
    // The draft matches one of the two folders, so the row clicked below can only be "first-pick".
    bar.draftChanged(QStringLiteral("first-pick"));
    HistoryDropdown *dropdown = w.settledDropdown();
    ASSERT_TRUE(dropdown && dropdown->isVisible());
    ASSERT_TRUE(dropdown->isEditMode());
    ASSERT_EQ(dropdown->rows().size(), 1);
    // Choosing a row moves the pane, ends the editing and counts as a new visit: "first-pick"
    // moves ahead of "second-pick", which the panel's order shows further down.
    QTest::mouseClick(dropdown->rows().first(), Qt::LeftButton);
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(one));
    EXPECT_FALSE(bar.editing());
    EXPECT_FALSE(bar.showingHistory());
    // The model closes at once, but the widget may take a moment to disappear, so its visibility
    // is waited for.
    ASSERT_TRUE(waitUntil([&] { return !dropdown->isVisible(); }));

    // A click in the history panel.
    w.bar->crumbRow()->historyButton()->click();
    // The same dropdown object is shown again, now as the history panel with both rows. It must
    // have stopped moving before its rows are clicked.
    ASSERT_TRUE(waitUntil([&] { return dropdown->isVisible() && dropdown->isSettled(); }));
    ASSERT_EQ(dropdown->rows().size(), 2);
    EXPECT_EQ(dropdown->rows()[0]->path(), one) << "the latest first";
    QTest::mouseClick(dropdown->rows()[1], Qt::LeftButton);
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(two));
    EXPECT_FALSE(bar.showingHistory());

    // Ctrl with a digit counts along the filtered Recents rows.
    bar.historyClicked();
    // The digits count from 1. With the filter leaving one row, 2 has no row: the call returns
    // false and keeps the pane and the panel as they are. 1 goes to "first-pick" and closes the
    // panel.
    bar.setHistoryFilter(QStringLiteral("first-pick"));
    ASSERT_EQ(bar.recentRows(), QStringList{one});
    EXPECT_FALSE(bar.activateRecent(2));
    EXPECT_TRUE(bar.showingHistory()) << "a missing row changes nothing";
    EXPECT_TRUE(bar.activateRecent(1));
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(one));
    EXPECT_FALSE(bar.showingHistory());

    bar.historyClicked();
    ASSERT_EQ(bar.recentRows().size(), 2);
    // Without a filter there are two rows, so 3 is the first digit that misses. It neither moves
    // the pane nor leaves a highlight behind.
    EXPECT_FALSE(bar.activateRecent(3));
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(one));
    EXPECT_TRUE(bar.showingHistory());
    EXPECT_EQ(bar.highlightedIndex(), std::nullopt);
}

TEST_F(HistoryDropdownTest, ClearHistoryForgetsEverythingAndCloses)
{
    record({folder(QStringLiteral("one")), folder(QStringLiteral("two"))});
    BarWindow w(pane);
    BreadcrumbModel &bar = w.model();
    bar.historyClicked();
    HistoryDropdown *dropdown = w.settledDropdown();
    ASSERT_TRUE(dropdown && dropdown->clearHistoryButton());
    QTest::mouseClick(dropdown->clearHistoryButton(), Qt::LeftButton);

    // Both stored values are gone, not merely empty: an empty list left in the store would still
    // be valid here.
    EXPECT_FALSE(defaults.value(QLatin1String(TypedPathHistory::kPathsKey)).isValid());
    EXPECT_FALSE(defaults.value(QLatin1String(TypedPathHistory::kCountsKey)).isValid());
    EXPECT_EQ(bar.typedPaths(), QStringList());
    EXPECT_FALSE(bar.showingHistory());
    ASSERT_TRUE(waitUntil([&] { return !dropdown->isVisible(); }));

    // Opening it again uses the same dropdown, which now has to swap its rows and its footer for
    // the empty text.
    bar.historyClicked();
    ASSERT_TRUE(waitUntil([&] { return dropdown->isVisible() && dropdown->isSettled(); }));
    EXPECT_EQ(dropdown->emptyText(), QStringLiteral("Folders you go to will show up here"));
    EXPECT_FALSE(dropdown->clearHistoryButton());
}

TEST_F(HistoryDropdownTest, TheFilterFieldTypesAndClears)
{
    record({kEcole, kDocuments});
    BarWindow w(pane);
    // A widget has the keyboard focus only in the active window, and nothing activates a window by
    // itself in a test. Without this the wait for the field's focus could time out.
    QApplication::setActiveWindow(&w.window);
    BreadcrumbModel &bar = w.model();
    bar.historyClicked();
    HistoryDropdown *dropdown = w.settledDropdown();
    ASSERT_TRUE(dropdown);
    ASSERT_TRUE(waitUntil([&] { return dropdown->filterField()->hasFocus(); })) << "typing filters at once";
    EXPECT_TRUE(bar.historyFilterFocused());
    // isVisibleTo asks whether the button would be seen if the dropdown is, so the answer doesn't
    // depend on the dropdown itself being on screen.
    EXPECT_FALSE(dropdown->clearFilterButton()->isVisibleTo(dropdown));

    // The keys go through the real field, so this also covers the path from its text to the
    // model's filter.
    QTest::keyClicks(dropdown->filterField(), QStringLiteral("École"));
    EXPECT_EQ(bar.historyFilter(), QStringLiteral("École"));
    ASSERT_EQ(dropdown->rows().size(), 1);
    // In Qt a child added to a parent that is already visible stays hidden until it is shown
    // explicitly.
    EXPECT_TRUE(dropdown->rows().first()->isVisible()) << "a row made while the panel shows";
    // The height with one row is kept to compare with the height once both rows are back.
    const int filtered = dropdown->height();
    EXPECT_TRUE(dropdown->clearFilterButton()->isVisibleTo(dropdown));
    dropdown->clearFilterButton()->click();
    // The model and the field each hold the text, and the button has to empty both. If only one
    // were cleared, the list and the field would disagree.
    EXPECT_EQ(bar.historyFilter(), QString());
    EXPECT_EQ(dropdown->filterField()->text(), QString());
    EXPECT_EQ(dropdown->rows().size(), 2);
    EXPECT_GT(dropdown->height(), filtered) << "the panel grows with its rows";
}

TEST_F(HistoryDropdownTest, RowsShowTitleAndDisplayPathAndLookTheSameHoveredOrHighlighted)
{
    const QString home = platform::canonicalPath(QDir::homePath());
    const QString docs = platform::canonicalPath(tree.dir(QStringLiteral("Docs")));
    // The tilde form below can be built only if the test's folder lies under the home folder. The
    // added slash keeps a sibling whose name merely begins the same from passing.
    ASSERT_TRUE(docs.startsWith(home + QLatin1Char('/')));
    // The slice keeps its leading slash: with the home /home/ann, /home/ann/x/Docs becomes
    // ~/x/Docs.
    const QString typedDocs = QStringLiteral("~") + docs.sliced(home.size());

    struct Case {
        const char *name;
        QString path;
        QString title;
        std::optional<QString> subtitle;
    };
    // The tilde and the full spelling of one folder must give the same title and subtitle, so a
    // row doesn't depend on how the path was typed. A virtual page has no folder to show, hence no
    // subtitle at all instead of an empty one.
    const Case cases[] = {
        {"the root", QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")},
        {"a folder typed with a tilde", typedDocs, locationTitle(platform::fileUrl(docs)),
         folderDisplayName(platform::fileUrl(docs))},
        {"a folder typed in full", docs, locationTitle(platform::fileUrl(docs)), folderDisplayName(platform::fileUrl(docs))},
        {"a virtual page", QStringLiteral("/__wrenfold__/Recents"), QStringLiteral("Recents"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryRow row(c.path, std::nullopt, false, {});
        EXPECT_EQ(row.title(), c.title);
        EXPECT_EQ(row.subtitle(), c.subtitle);
    }
    EXPECT_TRUE(HistoryRow(typedDocs, std::nullopt, false, {}).subtitle()->startsWith(QLatin1Char('~')));

    const QString folderPath = QStringLiteral(WF_BINARY_DIR "/review/address-bar");
    QDir().mkpath(folderPath);
    // Draws one row in the given state on a backdrop of its own. Size, path and shortcut are the
    // same each time, so the pictures can be compared pixel by pixel and any difference comes from
    // the state.
    const auto look = [&](bool hovered, bool highlighted, const char *name) {
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        backdrop.resize(360, 50);
        auto *row = new HistoryRow(docs, QStringLiteral("Ctrl+1"), highlighted, {}, &backdrop);
        row->setGeometry(0, 0, 360, row->sizeHint().height());
        backdrop.show();
        if (hovered) {
            QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), row->mapToGlobal(QPointF(20, 10)));
            // The enter event is sent directly, so the hover doesn't depend on where the real
            // pointer is.
            QCoreApplication::sendEvent(row, &enter);
        }
        EXPECT_EQ(row->isActive(), hovered || highlighted);
        const QImage image = backdrop.grab().toImage();
        image.save(folderPath + QStringLiteral("/history-row-%1.png").arg(QLatin1String(name)));
        return image;
    };
    const QImage plain = look(false, false, "plain");
    const QImage hovered = look(true, false, "hovered");
    const QImage highlighted = look(false, true, "highlighted");
    const QImage both = look(true, true, "both");
    // Without this check the equalities below would also pass if neither state changed the row.
    // The last one shows that hovering a highlighted row adds nothing on top.
    EXPECT_NE(plain, hovered);
    EXPECT_EQ(hovered, highlighted);
    EXPECT_EQ(highlighted, both);
}

TEST_F(HistoryDropdownTest, HowThePanelLooks)
{
    struct Look {
        const char *name;
        std::optional<const char *> theme;
        ColorScheme side;
    };
    const Look looks[] = {{"system-light", std::nullopt, ColorScheme::light}, {"nightshade", "nightshade", ColorScheme::dark}};
    const QString folderPath = QStringLiteral(WF_BINARY_DIR "/review/address-bar");
    QDir().mkpath(folderPath);
    // "one" is recorded twice, but five other folders follow its second visit. Recents are
    // therefore six, five, four, three, two, and "one" becomes the Frequent row at index 5.
    record({folder(QStringLiteral("one")), folder(QStringLiteral("Docs")), QStringLiteral("/"), folder(QStringLiteral("one")),
            folder(QStringLiteral("two")), folder(QStringLiteral("three")), folder(QStringLiteral("four")),
            folder(QStringLiteral("five")), folder(QStringLiteral("six"))});
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        // The theme is set before the window is built, so the bar and the dropdown are made under
        // it.
        use(look.theme, look.side);
        BarWindow w(pane);
        w.window.setAutoFillBackground(true);
        BreadcrumbModel &bar = w.model();
        bar.historyClicked();
        HistoryDropdown *dropdown = w.settledDropdown();
        ASSERT_TRUE(dropdown && dropdown->isVisible());
        // The bar and the dropdown have the same parent, so their geometries share one coordinate
        // system and can be compared directly.
        EXPECT_EQ(dropdown->geometry().top(), w.bar->geometry().top() + HistoryDropdown::kBelowBarTop);
        EXPECT_EQ(dropdown->width(), w.bar->width());
        ASSERT_GE(dropdown->rows().size(), 6);
        EXPECT_EQ(dropdown->rows()[0]->shortcut(), QStringLiteral("Ctrl+1"));
        EXPECT_EQ(dropdown->rows()[4]->shortcut(), QStringLiteral("Ctrl+5"));
        EXPECT_EQ(dropdown->rows()[5]->shortcut(), std::nullopt) << "Frequent rows have no shortcut";
        // Down from no highlight marks the first row. Pending events are then handled, so the
        // picture shows the row already highlighted.
        bar.moveHighlight(+1);
        settle();
        EXPECT_TRUE(dropdown->rows()[0]->isHighlighted());
        // The panel's fill shows where no row lies: the menu material or the theme's floating colour.
        const QImage panel = w.window.grab().toImage();
        panel.save(folderPath + QStringLiteral("/history-panel-%1.png").arg(QLatin1String(look.name)));

        bar.setShowingHistory(false);
        bar.beginEditing();
        bar.draftChanged(QStringLiteral("o"));
        // The existing dropdown turns from panel into suggestions. Waiting for both conditions
        // keeps the checks from reading the panel's old rows or a height still changing.
        ASSERT_TRUE(waitUntil([&] { return dropdown->isSettled() && dropdown->isEditMode(); }));
        EXPECT_TRUE(dropdown->isVisible());
        EXPECT_FALSE(dropdown->filterField()->isVisibleTo(dropdown)) << "no header while editing";
        ASSERT_FALSE(dropdown->rows().isEmpty());
        for (const HistoryRow *row : dropdown->rows()) {
            EXPECT_TRUE(row->isVisible()) << qPrintable(row->path());
            // A row's geometry is relative to the widget that holds the rows. Adding that widget's
            // position gives the dropdown's coordinates, where a row cut off at the bottom would
            // stick out.
            EXPECT_TRUE(dropdown->rect().contains(row->geometry().translated(row->parentWidget()->pos())))
                << "the panel is as tall as its rows";
        }
        const QImage suggestions = w.window.grab().toImage();
        suggestions.save(folderPath + QStringLiteral("/history-suggestions-%1.png").arg(QLatin1String(look.name)));
        // Editing ends and the theme is reset before the next look, which builds a new window on
        // the same pane.
        bar.setEditing(false);
        ThemeService::shared().apply(std::nullopt);
    }
}

TEST_F(HistoryDropdownTest, TheDropdownFollowsTheBarAndGoesWithIt)
{
    record({folder(QStringLiteral("one"))});
    BarWindow w(pane);
    w.model().historyClicked();
    // A QPointer becomes null when its object is destroyed, so the last check can ask whether the
    // dropdown is gone without touching freed memory.
    QPointer<HistoryDropdown> dropdown = w.settledDropdown();
    ASSERT_TRUE(dropdown);
    EXPECT_EQ(dropdown->parentWidget(), &w.window) << "an overlay in the window, not a popup";
    EXPECT_FALSE(dropdown->isWindow());

    // An ancestor of the bar moves: the dropdown stays under the bar.
    auto *holder = new QWidget(&w.window);
    // The bar is put into a holder so that only its ancestor moves. Its position within the holder
    // stays 30, 5, so the bar itself gets no move event, and the dropdown has to notice the
    // holder's.
    holder->setGeometry(0, 100, 640, 60);
    w.bar->setParent(holder);
    w.bar->setGeometry(30, 5, 500, 36);
    // Changing a widget's parent hides it, so the bar has to be shown again.
    w.bar->show();
    holder->show();
    holder->move(0, 200);
    settle();
    // In window coordinates the bar's left edge is 0 + 30 and its top 200 + 5; the dropdown adds
    // its fixed offset below that top and takes over the bar's new width of 500.
    EXPECT_EQ(dropdown->geometry().topLeft(), QPoint(30, 200 + 5 + HistoryDropdown::kBelowBarTop));
    EXPECT_EQ(dropdown->width(), 500);

    // The dropdown is a child of the window, so deleting the bar doesn't remove it through Qt's
    // parent chain. The bar has to do so itself, and at once: no events are handled before the
    // check, so a deferred deletion would fail it.
    delete w.bar;
    EXPECT_FALSE(dropdown) << "the dropdown goes with its bar";
}

} // namespace
} // namespace wf::test
