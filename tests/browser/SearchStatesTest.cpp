// The states around a pane's search: the load-more bar under the results and the view shown
// when nothing matches, with its offer to search the whole computer and Clear Search, driven
// by scripted search runs.

#include "BrowserViewSupport.h"
#include "SearchTestSupport.h"

#include "browser/widgets/NoSearchResultsView.h"
#include "browser/widgets/SearchLoadMoreBar.h"
#include "window/SearchMenuModel.h"
#include "sidebar/StartPage.h"
#include "window/BrowserHeaderTexts.h"

#include <QtCore/QLocale>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace wf;
using namespace wf::test;

namespace {

class SearchStates : public SearchTest
{
protected:
    /// Searches `pane` for `text` and delivers `found` as the run's answer.
    void search(SearchPane &pane, const QString &text, const QList<FileItem> &found, bool hasMore = false)
    {
        const qsizetype before = runs.size();
        pane.setSearchQuery(text);
        ASSERT_TRUE(waitUntil([&] { return runs.size() == before + 1; }, 2000));
        deliver(searchUpdate(found, true, hasMore));
        ASSERT_TRUE(pane.isSearching());
    }
};

TEST_F(SearchStates, TheCountNeverReadsBelowWhatIsShown)
{
    struct Case {
        int shown;
        int total;
        const char *text;
    };
    // Both counts as the locale writes numbers, as the status bar beside it writes them.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case &c : {Case{200, 150, "200 of 200 results"}, Case{500, 1234, "500 of 1,234 results"},
                          Case{500, 10000, "500 of 10,000 results"}, Case{0, 0, "0 of 0 results"}, Case{3, -1, "3 of 3 results"}}) {
        EXPECT_EQ(SearchLoadMoreBar::countText(c.shown, c.total), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SearchLoadMoreBar::countText(1500, 10000), QStringLiteral("1.500 of 10.000 results"));
    QLocale::setDefault(before);
}

TEST_F(SearchStates, LoadMoreTurnsIntoADisabledSpinnerWhileAPageLoads)
{
    const QString folder = tree.dir(QStringLiteral("docs"));
    SearchPane pane(local(folder));
    QList<FileItem> found;
    for (int i = 0; i < 3; ++i)
        found.append(foundItem(folder + QStringLiteral("/report%1.txt").arg(i)));
    search(pane, QStringLiteral("report"), found, true);
    pane.setSearchTotal(40);
    const std::unique_ptr<BrowserView> view = std::make_unique<BrowserView>(&pane);
    view->resize(640, 420);
    view->refresh();
    ASSERT_EQ(view->content(), PaneContent::listing);
    auto *bar = view->contentWidget()->findChild<SearchLoadMoreBar *>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisibleTo(view.get()));
    EXPECT_EQ(labelText(bar, "countLabel"), QStringLiteral("3 of 40 results"));
    QPushButton *more = button(bar, "loadMoreButton");
    ASSERT_TRUE(more);
    EXPECT_EQ(labelText(bar, "loadMoreLabel"), QStringLiteral("Load more"));
    EXPECT_FALSE(bar->findChild<QWidget *>(QStringLiteral("loadMoreSpinner"))->isVisibleTo(bar));
    shoot(view.get(), QStringLiteral("search-load-more"));

    const qsizetype starts = this->starts.size();
    more->click();
    EXPECT_TRUE(pane.isLoadingMore());
    EXPECT_EQ(this->starts.size(), starts + 1) << "the run was asked for its next page";
    EXPECT_EQ(labelText(bar, "loadMoreLabel"), QStringLiteral("Loading…"));
    EXPECT_TRUE(bar->findChild<QWidget *>(QStringLiteral("loadMoreSpinner"))->isVisibleTo(bar));
    EXPECT_FALSE(more->isEnabled());
    shoot(view.get(), QStringLiteral("search-loading-more"));

    // The page arrives without more to come: the bar goes.
    found.append(foundItem(folder + QStringLiteral("/report9.txt")));
    deliver(searchUpdate(found, true, false));
    runQueuedCalls();
    EXPECT_FALSE(bar->isVisibleTo(view.get()));
    EXPECT_EQ(labelText(bar, "loadMoreLabel"), QStringLiteral("Load more"));
}

TEST_F(SearchStates, NothingFoundSaysWhereItLookedAndWhatToDoNext)
{
    const QString folder = tree.dir(QStringLiteral("docs"));
    struct Case {
        const char *name;
        QUrl url;
        QString query;
        bool filtersOnly; ///< a kind filter set, for a search without text
        QString title;
        QString detail;
        bool offersComputer;
    };
    const QString inFolder = QStringLiteral("Nothing in this folder matches your search.");
    const QString onComputer = QStringLiteral("Nothing on this computer matches your search.");
    const Case cases[] = {
        {"local folder", local(folder), "report", false, "No results for “report”", inFolder, true},
        {"query with blanks around it", local(folder), "  report ", false, "No results for “report”", inFolder, true},
        {"spaces with filters", local(folder), "   ", true, "No results", inFolder, true},
        {"Home searches the whole computer", StartPage::pageURL(), "report", false, "No results for “report”", onComputer,
         false},
        {"server", QUrl(QStringLiteral("sftp://ann@files.example/srv")), "report", false, "No results for “report”",
         inFolder, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchPane pane(c.url);
        if (c.filtersOnly) {
            SearchOptions options;
            options.kinds = {SearchOptions::Kind::images};
            pane.setSearchOptions(options);
        }
        search(pane, c.query, {});
        const std::unique_ptr<BrowserView> view = std::make_unique<BrowserView>(&pane);
        view->resize(640, 420);
        view->refresh();
        ASSERT_TRUE(qobject_cast<NoSearchResultsView *>(view->contentWidget()));
        EXPECT_EQ(labelText(view->contentWidget(), "title"), c.title);
        EXPECT_EQ(labelText(view->contentWidget(), "detail"), c.detail);
        EXPECT_EQ(button(view->contentWidget(), "searchThisComputerButton") != nullptr, c.offersComputer);
        ASSERT_TRUE(button(view->contentWidget(), "clearSearchButton"));
        EXPECT_TRUE(view->keyCatcher()->isVisibleTo(view.get()) || c.url == StartPage::pageURL());
        shoot(view.get(), QStringLiteral("no-results-") + QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
}

/// Counts the no-results views a content view shows: each is polished as it is shown.
class ShownContents : public QObject
{
public:
    explicit ShownContents(QWidget *view)
    {
        view->installEventFilter(this);
    }
    int noResultsShown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished && qobject_cast<NoSearchResultsView *>(static_cast<QChildEvent *>(event)->child()))
            ++noResultsShown;
        return false;
    }
};

TEST_F(SearchStates, NoResultsWaitsForTheFirstAnswerOfTheSearchTheTextStarts)
{
    const QString folder = tree.dir(QStringLiteral("docs"));
    SearchPane pane(local(folder));
    pane.setItems({foundItem(folder + QStringLiteral("/notes.txt")), foundItem(folder + QStringLiteral("/plan.txt"))});
    const std::unique_ptr<BrowserView> view = std::make_unique<BrowserView>(&pane);
    view->resize(640, 420);
    view->show();
    view->refresh();
    ASSERT_EQ(view->content(), PaneContent::listing);
    ShownContents shown(view.get());

    // The text filters the listing to nothing at once; the search it starts answers later.
    // The header never calls the folder empty meanwhile.
    const auto header = [&] { return BrowserHeaderTexts::summaryText(pane, std::nullopt, QDate::currentDate()); };
    const QString searching = QStringLiteral("Searching\u2026");
    pane.setSearchQuery(QStringLiteral("report"));
    EXPECT_TRUE(pane.awaitsSearchAnswer()) << "from the keystroke on";
    EXPECT_EQ(header(), searching);
    ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }, 2000));
    EXPECT_TRUE(pane.awaitsSearchAnswer()) << "while the run works";
    EXPECT_EQ(header(), searching);
    ASSERT_TRUE(waitUntil([&] { return view->content() == PaneContent::loading; }));
    EXPECT_EQ(shown.noResultsShown, 0);
    deliver(searchUpdate({}));
    EXPECT_FALSE(pane.awaitsSearchAnswer());
    ASSERT_TRUE(waitUntil([&] { return view->content() == PaneContent::noResultsForQuery; }));
    EXPECT_EQ(shown.noResultsShown, 1);

    // A changed text says nothing of the old answer until its own comes, found items or none.
    pane.setSearchQuery(QStringLiteral("reports"));
    ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }, 2000));
    ASSERT_TRUE(waitUntil([&] { return view->content() == PaneContent::loading; }));
    deliver(searchUpdate({foundItem(folder + QStringLiteral("/sub/reports.txt"))}));
    ASSERT_TRUE(waitUntil([&] { return view->content() == PaneContent::listing; }));
    EXPECT_EQ(shown.noResultsShown, 1);

    // The same text again with a blank after it searches nothing again and waits for nothing.
    pane.setSearchQuery(QStringLiteral("reports "));
    EXPECT_FALSE(pane.awaitsSearchAnswer());
    // Ending the search waits for nothing either.
    pane.setSearchQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(pane.awaitsSearchAnswer());
    pane.endSearch(false);
    EXPECT_FALSE(pane.awaitsSearchAnswer());
}

TEST_F(SearchStates, SearchThisComputerLiftsTheFolderLimitInOneRerun)
{
    SearchPane pane(local(tree.dir(QStringLiteral("docs"))));
    SearchOptions options;
    options.currentFolderOnly = true;
    options.includeHidden = true;
    pane.setSearchOptions(options);
    search(pane, QStringLiteral("report"), {});
    const std::unique_ptr<BrowserView> view = std::make_unique<BrowserView>(&pane);
    view->refresh();
    const qsizetype before = runs.size();
    button(view->contentWidget(), "searchThisComputerButton")->click();
    ASSERT_EQ(runs.size(), before + 1) << "one run for both flags";
    EXPECT_EQ(runs.last()->scope, std::nullopt) << "the whole computer";
    EXPECT_FALSE(pane.searchOptions().currentFolderOnly);
    EXPECT_TRUE(pane.searchOptions().searchesWholeMac);
    EXPECT_TRUE(pane.searchOptions().includeHidden) << "the other options stay";
    deliver(searchUpdate({}));
    runQueuedCalls();
    EXPECT_EQ(labelText(view->contentWidget(), "detail"), QStringLiteral("Nothing on this computer matches your search."));
    EXPECT_FALSE(button(view->contentWidget(), "searchThisComputerButton")) << "it covers the computer already";
}

TEST_F(SearchStates, ClearSearchRerunsNothingThroughOptionsAlreadyReset)
{
    // Options at their reset values: only the query is cleared.
    {
        SearchPane pane(local(tree.dir(QStringLiteral("a"))));
        search(pane, QStringLiteral("report"), {});
        QSignalSpy optionWrites(&pane, &BrowserState::searchOptionsChanged);
        const qsizetype before = runs.size();
        NoSearchResultsView::clearSearch(pane);
        settle(30);
        EXPECT_EQ(optionWrites.count(), 0);
        EXPECT_EQ(runs.size(), before);
        EXPECT_EQ(pane.searchQuery(), QString());
        EXPECT_FALSE(pane.isSearching());
    }
    // A search of filters alone, the query empty already: the options are reset and it ends.
    {
        SearchPane pane(local(tree.dir(QStringLiteral("b"))));
        SearchOptions options;
        options.kinds = {SearchOptions::Kind::images};
        options.matchContents = true;
        pane.setSearchOptions(options); // runs by itself: the options narrow the search
        ASSERT_TRUE(waitUntil([&] { return !runs.isEmpty() && runs.last()->text.isEmpty(); }, 2000));
        deliver(searchUpdate({}));
        ASSERT_TRUE(pane.isSearching());
        QSignalSpy optionWrites(&pane, &BrowserState::searchOptionsChanged);
        const qsizetype before = runs.size();
        NoSearchResultsView::clearSearch(pane);
        settle(30);
        EXPECT_EQ(optionWrites.count(), 1);
        EXPECT_EQ(pane.searchOptions(), SearchOptions{});
        EXPECT_EQ(runs.size(), before) << "nothing left to search for";
        EXPECT_FALSE(pane.isSearching());
    }
}

TEST_F(SearchStates, ScopesOfferedByLocation)
{
    using Scope = SearchOptions::Scope;
    EXPECT_EQ(SearchMenuModel::scopes(StartPage::pageURL()), QList<Scope>{});
    EXPECT_EQ(SearchMenuModel::scopes(platform::fileUrl(QStringLiteral("/__wrenfold__/Activity"))), QList<Scope>{Scope::mac});
    EXPECT_EQ(SearchMenuModel::scopes(QUrl(QStringLiteral("sftp://h/x"))), (QList<Scope>{Scope::subfolders, Scope::thisFolder}));
    EXPECT_EQ(SearchMenuModel::scopes(QUrl(QStringLiteral("wrenfold-device://p/x"))),
              (QList<Scope>{Scope::subfolders, Scope::thisFolder}));
    EXPECT_EQ(SearchMenuModel::scopes(local(tree.path())), (QList<Scope>{Scope::subfolders, Scope::thisFolder, Scope::mac}));
}

} // namespace
