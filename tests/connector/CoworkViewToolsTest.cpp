// The assistant's tools that look at and steer the front window, run through the dispatcher
// against real windows on real folder trees: what the pane shows and selects afterwards, and
// what each answer carries.

#include "support/BrowserWindows.h"
#include "support/CoworkResults.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "support/ThreadHold.h"

#include "app/AppState.h"
#include "app/CoworkViewTools.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkPaths.h"
#include "connector/CoworkTools.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

// Real windows are opened on temporary trees, a tool is called, and both its answer and the pane's
// state are checked. A pane lists its folder on a pool thread, so tests wait for the listing
// before they rely on its rows; tests about that wait hold the listing back and use a clock moved
// by hand. Expected values come from find, stat or the app's own file reader. Hooks, clock and
// opener are process-wide, so the fixture or the test that sets one also has to take it back.
CoworkResult call(const QString &tool, CoworkArguments arguments = {}) { return callTool(tool, std::move(arguments)); }

// The record is built from the disk at the moment of the call, by the app's own reader and
// formatter, so it has to be taken while the file is in the state the answer should show. An
// unreadable path gives a null value.
CoworkValue recordOf(const QString &path)
{
    const std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
    return item ? CoworkPaths::itemRecord(*item) : CoworkValue();
}

/// The names `find` gives for the folder's direct children, in its order; dot-files only
/// when asked for.
QStringList findNames(const QString &folder, bool hidden)
{
    // The minimum depth leaves out the folder itself and the maximum keeps find from going into
    // subfolders.
    QStringList arguments{folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"), QStringLiteral("1")};
    if (!hidden)
        arguments << QStringLiteral("-not") << QStringLiteral("-name") << QStringLiteral(".*");
    // The doubled backslash hands find a backslash and an n, which find itself turns into the line
    // break between names.
    arguments << QStringLiteral("-printf") << QStringLiteral("%f\\n");
    const ProcessResult found = run(QStringLiteral("find"), arguments);
    EXPECT_EQ(found.exitCode, 0) << found.err.constData();
    // The output ends in a line break, and skipping empty parts drops the empty piece after it.
    // Splitting this way holds for names without line breaks, as the trees here have.
    return QString::fromUtf8(found.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// Holds the listing of one folder on its pool thread until released, whoever lists it.
class HeldListing
{
public:
    // The folder is matched by its exact text, so it has to be given in the form the pane lists,
    // which is why tests pass canonical paths. Other folders go straight through, and returning
    // nothing lets the held listing continue normally once released.
    explicit HeldListing(const QString &folder)
    {
        FileItemReader::setListingFaultForTesting([this, folder](const QString &path) -> std::optional<platform::PosixError> {
            if (path == folder)
                m_hold.arrive();
            return std::nullopt;
        });
    }
    // Releasing here too means a test that leaves early through a failed ASSERT does not leave a
    // pool thread blocked, or a hook behind that points to a dead object.
    ~HeldListing() { release(); }
    bool arrived() { return m_hold.arrived(); }
    void release()
    {
        // The thread is let go before the wait below; the other way round the pool could never
        // become idle.
        m_hold.release();
        // Tests release by hand and the destructor releases again, so the waiting and the removal
        // of the hook are done once.
        if (!m_released) {
            m_released = true;
            // Put back once nothing waits in it any more.
            EXPECT_TRUE(waitUntil([] { return platform::ThreadPools::userInitiated()->activeThreadCount() == 0; }, 20000));
            FileItemReader::setListingFaultForTesting({});
        }
    }

private:
    Hold m_hold;
    bool m_released = false;
};

class CoworkViewToolsTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        CoworkTools::uninstallAllForTesting();
        CoworkViewTools::install();
    }
    void TearDown() override
    {
        // The windows the tools opened go too.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Windows from openWindow are in the list already; those a tool opened are added, so
            // that the base class's TearDown gets both kinds.
            if (qobject_cast<WrenfoldWindow *>(widget) && !windows.contains(widget))
                windows << widget;
        }
        CoworkTools::uninstallAllForTesting();
        // The clock and the hook are static, and a manual clock left in place would reach the next
        // test, where nobody moves it.
        CoworkViewTools::setTimeSourceForTesting(nullptr);
        CoworkViewTools::setBeforeReadingForTesting({});
        BrowserWindowsTest::TearDown();
    }

    /// A new browser window on `folder`, its pane done listing it.
    WrenfoldWindow *openWindow(const QString &folder)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(folder));
        // Noted before the wait, so that the window is cleaned up even when its listing never
        // arrives.
        windows << window;
        BrowserState *pane = window->appState()->activeBrowser();
        // An EXPECT, because ASSERT cannot be used in a function that returns a value; the caller
        // gets the window either way.
        EXPECT_TRUE(waitForListing(pane, folder));
        return window;
    }
    static bool waitForListing(BrowserState *pane, const QString &folder)
    {
        const QUrl url = platform::fileUrl(folder);
        // All three conditions are needed. The current URL changes at once, and a pane may not be
        // loading simply because its listing has not begun; the listed URL tells which folder the
        // rows belong to.
        return waitUntil([&] { return pane->currentURL() == url && !pane->isLoading() && pane->listedURL() == url; }, 20000);
    }
    /// Opens new browser windows through the real opener, as the app does once its first
    /// window was shown (each window shown hands it over again).
    static void captureOpener()
    {
        // The bridge wants a window handle, so the browser window is turned into one, or null when
        // none was made. These windows are not noted here; TearDown finds them among the top-level
        // widgets.
        WindowOpenerBridge::shared().setOpenWindow([](std::optional<QUrl> folder) -> QWindow * {
            WrenfoldWindow *window = WindowOpener::openBrowser(folder);
            return window ? window->windowHandle() : nullptr;
        });
    }
    /// The panes of the open windows, in registration order.
    static QList<BrowserState *> frontPanes()
    {
        // One pane for each window, the one of its active tab. A registry entry whose state is not
        // an AppState is passed over, so the list may be shorter than the registry.
        QList<BrowserState *> panes;
        for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
            if (const auto *state = qobject_cast<const AppState *>(entry->appState()))
                panes.append(state->activeBrowser());
        }
        return panes;
    }
};

TEST_F(CoworkViewToolsTest, TheCurrentViewTellsWhatTheFrontPaneShows)
{
    TempTree tree;
    const QString first = platform::canonicalPath(tree.dir(QStringLiteral("first")));
    const QString second = platform::canonicalPath(tree.dir(QStringLiteral("second")));
    for (const char *name : {"a.txt", "b.txt", "c.png", "e.jpg"})
        tree.file(QStringLiteral("first/") + QLatin1StringView(name), "x");
    tree.dir(QStringLiteral("first/folder"));
    const QString file = tree.file(QStringLiteral("second/lone.txt"));

    EXPECT_EQ(text(call(QStringLiteral("get_current_view"))), text(CoworkValue(CoworkValue::Object{{QStringLiteral("window"), false}})))
        << "no window: that alone";
    // Without a window, asking for the view is a valid question with an answer, while changing the
    // view or selecting is an error.
    EXPECT_EQ(errorOf(call(QStringLiteral("set_view"), {{QStringLiteral("mode"), "list"}})), QStringLiteral("Wrenfold has no window open."));
    EXPECT_EQ(errorOf(call(QStringLiteral("select"), {{QStringLiteral("paths"), file}})), QStringLiteral("Wrenfold has no window open."));

    WrenfoldWindow *window = openWindow(first);
    AppState *state = window->appState();
    BrowserState *pane = state->activeBrowser();
    pane->setViewMode(ViewMode::columns);
    pane->setSortKey(SortKey::name);
    pane->setSortAscending(false);
    // Of the five entries in the folder the filter leaves c.png and e.jpg, which is the item count
    // of 2 expected below.
    pane->setKindFilter(KindFilter::images);
    const QString c = first + QStringLiteral("/c.png");
    const QString e = first + QStringLiteral("/e.jpg");
    // The selection also names a.txt, which the filter hides, so that the answer shows whether
    // hidden items are left out of it.
    pane->setSelection({platform::fileUrl(c), platform::fileUrl(e), platform::fileUrl(first + QStringLiteral("/a.txt"))});

    const CoworkResult view = call(QStringLiteral("get_current_view"));
    ASSERT_TRUE(view) << text(view);
    const CoworkValue expected(CoworkValue::Object{
        {QStringLiteral("window"), true},
        {QStringLiteral("folder"), first},
        // In display order (names descending); the text file the filter hides is not shown.
        {QStringLiteral("selection"), list({recordOf(e), recordOf(c)})},
        {QStringLiteral("item_count"), 2},
        {QStringLiteral("view_mode"), "columns"},
        {QStringLiteral("sort_by"), "name"},
        {QStringLiteral("ascending"), false},
        {QStringLiteral("tabs"), list({first})},
    });
    EXPECT_EQ(text(view), text(expected));

    // A new tab becomes the active one, so from here on the answer describes the second folder,
    // while tabs still lists both in tab order.
    state->addTab(platform::fileUrl(second));
    ASSERT_TRUE(waitForListing(state->activeBrowser(), second));
    const CoworkResult tabs = call(QStringLiteral("get_current_view"));
    EXPECT_EQ(member(tabs, "tabs"), list({first, second})) << text(tabs);
    EXPECT_EQ(member(tabs, "folder"), CoworkValue(second)) << "the active tab's";
    // The text file counts here, so the images filter set on the first tab does not apply to this
    // one.
    EXPECT_EQ(member(tabs, "item_count"), CoworkValue(1));

    // A pane on a server gives the path there, without scheme and host.
    state->activeBrowser()->setCurrentURL(QUrl(QStringLiteral("sftp://127.0.0.1:2222/srv/data")));
    EXPECT_EQ(member(call(QStringLiteral("get_current_view")), "folder"), CoworkValue("/srv/data"));
}

// One pane goes through the whole table, and each row starts from the mode, key and order the row
// before left, so rows cannot be moved or removed alone.
TEST_F(CoworkViewToolsTest, SetViewAppliesModeThenSortThenOrderEachAtOnce)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("f")));
    tree.file(QStringLiteral("f/a.txt"));
    BrowserState *pane = openWindow(folder)->appState()->activeBrowser();

    // The last three fields are the pane's state after the call, and they are checked for failed
    // calls too.
    struct Case {
        const char *name;
        CoworkArguments arguments;
        QString failure; ///< empty: the call succeeds
        ViewMode mode;
        SortKey sort;
        bool ascending;
    };
    // The second row shows the order of steps: list is applied, then the unknown key fails, and
    // the mode stays changed. In the third row the mode fails first, so the valid key name is
    // never reached and size remains. Words are matched with their exact case, while a value of
    // the wrong type, such as the text yes for ascending, is ignored and the call succeeds.
    const Case cases[] = {
        {"all three", {{QStringLiteral("mode"), "gallery"}, {QStringLiteral("sort_by"), "size"}, {QStringLiteral("ascending"), false}},
         {}, ViewMode::gallery, SortKey::size, false},
        {"the list, then a key it does not know", {{QStringLiteral("mode"), "list"}, {QStringLiteral("sort_by"), "colour"}},
         QStringLiteral("Wrenfold cannot sort by colour."), ViewMode::list, SortKey::size, false},
        {"a capital letter", {{QStringLiteral("mode"), "List"}, {QStringLiteral("sort_by"), "name"}},
         QStringLiteral("List is not a view mode."), ViewMode::list, SortKey::size, false},
        {"a mail key", {{QStringLiteral("sort_by"), "mailbox"}}, {}, ViewMode::list, SortKey::mailbox, false},
        {"not a bool", {{QStringLiteral("ascending"), "yes"}, {QStringLiteral("mode"), 3}}, {}, ViewMode::list, SortKey::mailbox, false},
        {"order only", {{QStringLiteral("ascending"), true}}, {}, ViewMode::list, SortKey::mailbox, true},
        {"nothing", {}, {}, ViewMode::list, SortKey::mailbox, true},
        {"a key with another case", {{QStringLiteral("sort_by"), "DateAdded"}},
         QStringLiteral("Wrenfold cannot sort by DateAdded."), ViewMode::list, SortKey::mailbox, true},
        {"columns by date added", {{QStringLiteral("mode"), "columns"}, {QStringLiteral("sort_by"), "dateAdded"}},
         {}, ViewMode::columns, SortKey::dateAdded, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CoworkResult result = call(QStringLiteral("set_view"), c.arguments);
        if (c.failure.isEmpty()) {
            // The answer carries all three settings whatever was asked for, so a call without
            // arguments simply reports the current ones.
            const CoworkValue expected(CoworkValue::Object{
                {QStringLiteral("view_mode"), rawValue(c.mode)},
                {QStringLiteral("sort_by"), rawValue(c.sort)},
                {QStringLiteral("ascending"), c.ascending},
            });
            EXPECT_EQ(text(result), text(expected));
        } else {
            EXPECT_EQ(errorOf(result), c.failure);
        }
        EXPECT_EQ(pane->viewMode(), c.mode);
        EXPECT_EQ(pane->sortKey(), c.sort);
        EXPECT_EQ(pane->sortAscending(), c.ascending);
    }
    // The tool changes this pane and must not write the remembered view mode, which would
    // otherwise decide how later windows open.
    EXPECT_FALSE(defaults.contains(QStringLiteral("Wrenfold.settings.lastViewMode"))) << "the person's choice is theirs";
}

TEST_F(CoworkViewToolsTest, ListFolderCountsWhatFindCountsAndClampsTheLimit)
{
    TempTree tree;
    const QString big = platform::canonicalPath(tree.dir(QStringLiteral("big")));
    // With 2300 visible files the folder exceeds the cap of 2000, so a list cut by the cap can be
    // told from a complete one. The ten dot-files raise the total to 2310 when hidden ones are
    // asked for.
    for (int i = 0; i < 2300; ++i)
        tree.file(QStringLiteral("big/file %1.txt").arg(i));
    for (int i = 0; i < 10; ++i)
        tree.file(QStringLiteral("big/.dot%1").arg(i));
    const QString small = platform::canonicalPath(tree.dir(QStringLiteral("small")));
    for (int i = 0; i < 5; ++i)
        tree.file(QStringLiteral("small/%1").arg(i));

    // An empty optional means the argument is not sent at all, which is a different case from
    // sending a value of the wrong type.
    struct Case {
        const char *name;
        QString folder;
        std::optional<CoworkValue> limit;
        std::optional<CoworkValue> hidden;
        qsizetype items;
    };
    // A number is brought into the range 1 to 2000: 0 and -3 become 1, 5000 becomes 2000, and 7.9
    // is cut to 7. Text is not read as a number, so "50" gives the default of 500.
    const Case cases[] = {
        {"no limit", big, {}, {}, 500},
        {"zero", big, CoworkValue(0), {}, 1},
        {"below zero", big, CoworkValue(-3), {}, 1},
        {"too many", big, CoworkValue(5000), {}, 2000},
        {"as many as there are, past the cap", big, CoworkValue(2300), {}, 2000},
        {"a limit written as text", big, CoworkValue("50"), {}, 500},
        {"a fraction", big, CoworkValue(7.9), {}, 7},
        {"hidden ones too", big, CoworkValue(5000), CoworkValue(true), 2000},
        {"hidden as text", big, CoworkValue(10), CoworkValue("true"), 10},
        {"exactly as many", small, CoworkValue(5), {}, 5},
        {"one fewer", small, CoworkValue(4), {}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoworkArguments arguments{{QStringLiteral("path"), c.folder}};
        if (c.limit)
            arguments.insert(QStringLiteral("limit"), *c.limit);
        if (c.hidden)
            arguments.insert(QStringLiteral("include_hidden"), *c.hidden);
        // The expectation follows the rule for the argument: a real boolean counts, and the text
        // true leaves the dot-files out.
        const bool hidden = c.hidden && c.hidden->isBool() && c.hidden->boolean();
        const QStringList names = findNames(c.folder, hidden);

        const CoworkResult result = call(QStringLiteral("list_folder"), arguments);
        ASSERT_TRUE(result) << text(result);
        EXPECT_EQ(member(result, "folder"), CoworkValue(c.folder));
        // The total is what the folder holds, not what was returned: a limit of 10 on the big
        // folder still reports 2300.
        EXPECT_EQ(member(result, "total"), CoworkValue(qint64(names.size())));
        // With five files, a limit of 5 is not truncated and a limit of 4 is.
        EXPECT_EQ(member(result, "truncated"), CoworkValue(c.items < names.size()));
        const CoworkValue::Array items = member(result, "items").array();
        // The loop below takes its length from this list, so a wrong size has to stop the test
        // before the names are compared.
        ASSERT_EQ(items.size(), c.items);
        // In the order the folder gives them, as find reads it too: nothing is sorted.
        for (qsizetype i = 0; i < items.size(); ++i) {
            const CoworkValue &item = items.at(i);
            // The comparison relies on both sides reading the same unchanged directory. ASSERT
            // ends the test at the first difference instead of reporting up to 2000 of them.
            ASSERT_EQ(item.member(QStringLiteral("name"))->string(), names.at(i)) << i;
            EXPECT_EQ(item.member(QStringLiteral("path"))->string(), c.folder + QLatin1Char('/') + names.at(i));
        }
    }
}

TEST_F(CoworkViewToolsTest, ListFolderWithoutAPathListsTheFrontFolderOrSaysWhyNot)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("front")));
    tree.file(QStringLiteral("front/one"));
    tree.file(QStringLiteral("front/.two"));
    const QString file = tree.file(QStringLiteral("plain.txt"));

    EXPECT_EQ(errorOf(call(QStringLiteral("list_folder"))), QStringLiteral("No folder is open in Wrenfold; say which one with a path."));
    BrowserState *pane = openWindow(folder)->appState()->activeBrowser();

    const CoworkResult front = call(QStringLiteral("list_folder"));
    EXPECT_EQ(member(front, "folder"), CoworkValue(folder)) << text(front);
    // The folder holds one and .two, and the dot-file is not counted unless hidden files are asked
    // for.
    EXPECT_EQ(member(front, "total"), CoworkValue(1));

    struct Case {
        const char *name;
        CoworkValue path;
        QString failure;
    };
    // A window is open by now, so a missing path would list the front folder. A path that is
    // present but null or a number does not fall back to it and is refused.
    const Case cases[] = {
        {"null is no path", CoworkValue(), QStringLiteral("Say which folder, in path.")},
        {"a number", CoworkValue(4), QStringLiteral("Say which folder, in path.")},
        {"a file", CoworkValue(file), QStringLiteral("plain.txt is not a folder.")},
        {"gone", CoworkValue(tree(QStringLiteral("gone"))), QStringLiteral("Not on disk: gone")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(call(QStringLiteral("list_folder"), {{QStringLiteral("path"), c.path}})), c.failure);
    }
    // An array is taken for its first path.
    const CoworkResult first = call(QStringLiteral("list_folder"), {{QStringLiteral("path"), list({folder, file})}});
    // The second path is a plain file, which would be refused on its own; nothing is said about it
    // here.
    EXPECT_EQ(member(first, "folder"), CoworkValue(folder)) << text(first);

    pane->setCurrentURL(QUrl(QStringLiteral("sftp://127.0.0.1:2222/srv")));
    EXPECT_EQ(errorOf(call(QStringLiteral("list_folder"))), QStringLiteral("No folder is open in Wrenfold; say which one with a path."))
        << "a pane on a server has no folder here";
}

// Run as another user by the test below: lists the folder it is given and prints the answer.
TEST(CoworkViewToolsHelper, DISABLED_ListAndPrint)
{
    // This test has no fixture and runs in a process of its own, so it installs and removes the
    // tools itself.
    CoworkTools::uninstallAllForTesting();
    CoworkViewTools::install();
    const CoworkResult result = call(QStringLiteral("list_folder"), {{QStringLiteral("path"), qEnvironmentVariable("WF_LIST_DIR")}});
    // The prefix lets the parent process find this line among the lines the test framework prints.
    std::printf("WFRESULT %s\n", text(result).c_str());
    std::fflush(stdout);
    CoworkTools::uninstallAllForTesting();
}

TEST(CoworkViewToolsAsAnotherUser, AFolderThatCannotBeReadGivesTheListingsOwnFailure)
{
    // Running as another user needs rights the current one may not have; the runner then gives a
    // reason and the test is skipped, not failed.
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString closed = nobody.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    QFile(closed + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    // Other users get the execute bit alone, so they can reach the folder but not read its
    // entries. The check that it exists and is a folder therefore passes, and the failure comes
    // from the listing.
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));

    const ProcessResult helper = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                 QStringLiteral("--gtest_filter=CoworkViewToolsHelper.DISABLED_ListAndPrint")},
                                                {{QStringLiteral("WF_LIST_DIR"), closed}});
    QByteArray answer;
    for (const QByteArray &line : helper.out.split('\n')) {
        // The prefix with its space is 9 characters long, which is where the answer begins. When
        // no such line was printed the answer stays empty and the comparison fails, with the
        // helper's output shown.
        if (line.startsWith("WFRESULT "))
            answer = line.mid(9);
    }
    EXPECT_EQ(answer, QByteArray("failure: Permission denied")) << helper.out.constData() << helper.err.constData();
}

TEST_F(CoworkViewToolsTest, GetInfoGivesWhatStatSaysAndLeavesOutWhatWentAway)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("a.txt"), "twelve bytes");
    const QString folder = tree.dir(QStringLiteral("folder"));
    const QString goner = tree.file(QStringLiteral("goner.txt"), "x");

    const CoworkResult info = call(QStringLiteral("get_info"), {{QStringLiteral("paths"), list({file, folder})}});
    ASSERT_TRUE(info) << text(info);
    const CoworkValue::Array records = info->array();
    ASSERT_EQ(records.size(), 2);
    const QString paths[] = {file, folder};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        // The fields are size, modification time and birth time, both in seconds, and the kind of
        // file. The kind comes last because it may contain a space: regular file makes five parts,
        // directory makes four, and just the first three are used.
        const ProcessResult stat = run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s %Y %W %F"), paths[i]});
        const QStringList fields = QString::fromUtf8(stat.out).trimmed().split(QLatin1Char(' '));
        ASSERT_GE(fields.size(), 4);
        const CoworkValue &record = records.at(i);
        // The record gives the canonical path, even when the argument was spelled in another way.
        EXPECT_EQ(record.member(QStringLiteral("path"))->string(), platform::canonicalPath(paths[i]));
        EXPECT_EQ(record.member(QStringLiteral("is_directory"))->boolean(), i == 1);
        if (i == 0)
            EXPECT_EQ(record.member(QStringLiteral("size"))->number(), fields.at(0).toDouble());
        else
            EXPECT_EQ(record.member(QStringLiteral("size")), nullptr) << "a folder's size is not its entry's";
        EXPECT_EQ(record.member(QStringLiteral("modified"))->string(),
                  CoworkPaths::dateText(QDateTime::fromSecsSinceEpoch(fields.at(1).toLongLong())));
        // Without a known birth time stat gives no positive number, and the record then has no
        // created member at all, not an empty one.
        const qint64 born = fields.at(2).toLongLong();
        if (born > 0)
            EXPECT_EQ(record.member(QStringLiteral("created"))->string(), CoworkPaths::dateText(QDateTime::fromSecsSinceEpoch(born)));
        else
            EXPECT_EQ(record.member(QStringLiteral("created")), nullptr) << "the file system keeps no birth time";
    }

    // Gone between the check of the arguments and the reading of the records.
    CoworkViewTools::setBeforeReadingForTesting([&] { ASSERT_TRUE(QFile::remove(goner)); });
    const CoworkResult partial = call(QStringLiteral("get_info"), {{QStringLiteral("paths"), list({goner, file})}});
    ASSERT_TRUE(partial) << text(partial);
    // A file that vanished this late is left out and the call still succeeds, whereas one missing
    // from the start makes the whole call fail, as the next check shows.
    EXPECT_EQ(text(partial), text(list({recordOf(file)})));
    // Removed at once, because the hook deletes a file that can be deleted one time and refers to
    // variables of this test.
    CoworkViewTools::setBeforeReadingForTesting({});

    // The missing names are joined in the order given, and the file that exists is not mentioned.
    EXPECT_EQ(errorOf(call(QStringLiteral("get_info"), {{QStringLiteral("paths"), list({goner, file, tree(QStringLiteral("nor"))})}})),
              QStringLiteral("Not on disk: goner.txt, nor"));
    EXPECT_EQ(errorOf(call(QStringLiteral("get_info"))), QStringLiteral("Say which files, in paths."));
}

TEST_F(CoworkViewToolsTest, OpenFolderGoesWhereItIsToldAndOpensAWindowWhenThereIsNone)
{
    TempTree tree;
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("home")));
    const QString target = platform::canonicalPath(tree.dir(QStringLiteral("target")));
    const QString file = tree.file(QStringLiteral("file.txt"));
    // With no window open the tool can get one just through the opener, so it has to be in place
    // before the first call.
    captureOpener();

    // With no window, every `where` asks for one.
    for (const char *where : {"current", "new_tab", "new_window"}) {
        SCOPED_TRACE(where);
        const CoworkResult opened = call(QStringLiteral("open_folder"), {{QStringLiteral("path"), target}, {QStringLiteral("where"), where}});
        EXPECT_EQ(text(opened), text(CoworkValue(CoworkValue::Object{{QStringLiteral("folder"), target}})));
        const QList<BrowserState *> panes = frontPanes();
        ASSERT_EQ(panes.size(), 1);
        EXPECT_TRUE(waitForListing(panes.first(), target));
        // The test did not open this window itself, so it finds the widget through the handle the
        // registry keeps.
        const QWindow *made = WindowRegistry::shared().windows().first()->window();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == made)
                widget->close();
        }
        // Each round has to begin without any window, or the next word would act on the one left
        // over; the registry may drop it a little after the close.
        ASSERT_TRUE(waitUntil([] { return WindowRegistry::shared().windows().isEmpty(); }, 20000));
    }

    WrenfoldWindow *window = openWindow(home);
    AppState *state = window->appState();

    const CoworkResult tab = call(QStringLiteral("open_folder"), {{QStringLiteral("path"), target}, {QStringLiteral("where"), "new_tab"}});
    ASSERT_TRUE(tab) << text(tab);
    ASSERT_EQ(state->tabs().size(), 2);
    EXPECT_EQ(state->activeBrowser(), state->tabs().at(1)) << "the new tab is the active one";
    EXPECT_TRUE(waitForListing(state->tabs().at(1), target));
    // The first tab keeps its folder: a new tab adds a place and does not move the pane that was
    // active.
    EXPECT_EQ(state->tabs().at(0)->currentURL(), platform::fileUrl(home));

    BrowserState *pane = state->activeBrowser();
    pane->navigate(platform::fileUrl(home));
    ASSERT_TRUE(waitForListing(pane, home));
    // Any other word is the current pane, which keeps where it came from.
    for (const CoworkValue &where : {CoworkValue("current"), CoworkValue("New_Tab"), CoworkValue(true)}) {
        SCOPED_TRACE(text(where));
        // Each round starts from home again, since the round before ended on the target and going
        // there twice would change nothing.
        pane->navigate(platform::fileUrl(home));
        ASSERT_TRUE(waitForListing(pane, home));
        // Measured after the return to home, because that navigation may lengthen the stack as
        // well; the tool's own step then adds exactly one.
        const qsizetype back = pane->backStack().size();
        const CoworkResult moved = call(QStringLiteral("open_folder"), {{QStringLiteral("path"), target}, {QStringLiteral("where"), where}});
        ASSERT_TRUE(moved) << text(moved);
        EXPECT_TRUE(waitForListing(pane, target));
        EXPECT_EQ(pane->backStack().size(), back + 1);
        EXPECT_EQ(pane->backStack().constLast(), platform::fileUrl(home));
        EXPECT_EQ(state->tabs().size(), 2);
    }
    // Already there: nothing changes.
    const qsizetype back = pane->backStack().size();
    // Leaving out where means the current pane, and going to the folder it already shows adds no
    // step to its history.
    ASSERT_TRUE(call(QStringLiteral("open_folder"), {{QStringLiteral("path"), target}}));
    EXPECT_EQ(pane->backStack().size(), back);
    EXPECT_EQ(WindowRegistry::shared().windows().size(), 1) << "no window was asked for";

    const CoworkResult another = call(QStringLiteral("open_folder"), {{QStringLiteral("path"), home}, {QStringLiteral("where"), "new_window"}});
    ASSERT_TRUE(another) << text(another);
    const QList<BrowserState *> panes = frontPanes();
    // Both ends of the list are used below, so the size is settled first.
    ASSERT_EQ(panes.size(), 2);
    EXPECT_EQ(panes.first(), pane) << "the window that was there stays the front one";
    EXPECT_TRUE(waitForListing(panes.last(), home));

    EXPECT_EQ(errorOf(call(QStringLiteral("open_folder"), {{QStringLiteral("path"), file}})), QStringLiteral("file.txt is not a folder."));
    EXPECT_EQ(errorOf(call(QStringLiteral("open_folder"))), QStringLiteral("Say which folder, in path."));
    EXPECT_EQ(errorOf(call(QStringLiteral("open_folder"), {{QStringLiteral("path"), tree(QStringLiteral("gone"))}})),
              QStringLiteral("Not on disk: gone"));
}

// The front window for these tools is the first in registration order. The focus is given to the
// other one to show that it does not decide.
TEST_F(CoworkViewToolsTest, ANewTabGoesToTheWindowOpenedFirstWhileTheSecondHasTheFocus)
{
    TempTree tree;
    const QString one = platform::canonicalPath(tree.dir(QStringLiteral("one")));
    const QString two = platform::canonicalPath(tree.dir(QStringLiteral("two")));
    const QString target = platform::canonicalPath(tree.dir(QStringLiteral("target")));
    WrenfoldWindow *first = openWindow(one);
    WrenfoldWindow *second = openWindow(two);
    second->activateWindow();
    second->windowHandle()->requestActivate();
    // Focus arrives through the window system some time after it was asked for; without this wait
    // the call might run while the second window does not have it yet.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == second->windowHandle(); }, 20000));

    ASSERT_TRUE(call(QStringLiteral("open_folder"), {{QStringLiteral("path"), target}, {QStringLiteral("where"), "new_tab"}}));
    EXPECT_EQ(first->appState()->tabs().size(), 2);
    EXPECT_EQ(second->appState()->tabs().size(), 1);
    EXPECT_TRUE(waitForListing(first->appState()->activeBrowser(), target));
}

TEST_F(CoworkViewToolsTest, RevealLeavesTheItemToSelectAndAsksForAWindowOnItsFolder)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("inside")));
    const QString file = tree.file(QStringLiteral("inside/found.txt"));
    captureOpener();

    // The path comes as a list with one entry, which is accepted like a plain path, and the answer
    // gives it back as plain text.
    const CoworkResult revealed = call(QStringLiteral("reveal"), {{QStringLiteral("path"), list({file})}});
    EXPECT_EQ(text(revealed), text(CoworkValue(CoworkValue::Object{{QStringLiteral("path"), file}})));
    ASSERT_EQ(frontPanes().size(), 1);
    BrowserState *pane = frontPanes().first();
    EXPECT_TRUE(waitForListing(pane, folder)) << "a window on the item's folder";
    // A wait of its own, because the item can be selected only after the folder's rows are there.
    EXPECT_TRUE(waitUntil([&] { return pane->selection() == QSet<QUrl>{platform::fileUrl(file)}; }, 20000))
        << "the new window selects it";

    // Without an opener only the reveal is left for the next window.
    WindowOpenerBridge::shared().resetForTesting();
    ASSERT_TRUE(call(QStringLiteral("reveal"), {{QStringLiteral("path"), folder}}));
    // The call succeeds all the same and stores the item in the bridge. The window count stays at
    // 1, so the window already open was not used instead.
    EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), platform::fileUrl(folder));
    EXPECT_EQ(WindowRegistry::shared().windows().size(), 1);

    EXPECT_EQ(errorOf(call(QStringLiteral("reveal"), {{QStringLiteral("path"), tree(QStringLiteral("nothing"))}})),
              QStringLiteral("Not on disk: nothing"));
    EXPECT_EQ(errorOf(call(QStringLiteral("reveal"))), QStringLiteral("Say which files, in path."));
}

TEST_F(CoworkViewToolsTest, SelectRefusesTwoFoldersBeforeLookingAtAnyWindow)
{
    TempTree tree;
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("home")));
    const QString a = tree.file(QStringLiteral("one/a.txt"));
    const QString b = tree.file(QStringLiteral("two/b.txt"));
    const CoworkArguments twoFolders{{QStringLiteral("paths"), list({a, b})}};
    const QString refused = QStringLiteral("Those files are in different folders; select works on one folder at a time.");
    // The same words are expected with and without a window, which shows that the paths are
    // compared first; otherwise the answer here would be that no window is open.
    EXPECT_EQ(errorOf(call(QStringLiteral("select"), twoFolders)), refused) << "even without a window";

    BrowserState *pane = openWindow(home)->appState()->activeBrowser();
    EXPECT_EQ(errorOf(call(QStringLiteral("select"), twoFolders)), refused);
    // A refusal must come before the pane is moved: both the folder and the history are as they
    // were.
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(home)) << "no navigation";
    EXPECT_TRUE(pane->backStack().isEmpty());
    EXPECT_EQ(errorOf(call(QStringLiteral("select"), {{QStringLiteral("paths"), list({a, tree(QStringLiteral("one/no"))})}})),
              QStringLiteral("Not on disk: no"));
}

TEST_F(CoworkViewToolsTest, SelectGoesToTheFolderAndWaitsForItsListing)
{
    TempTree tree;
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("home")));
    const QString there = platform::canonicalPath(tree.dir(QStringLiteral("there")));
    const QString a = tree.file(QStringLiteral("there/a.txt"));
    const QString b = tree.file(QStringLiteral("there/b.png"));
    tree.file(QStringLiteral("there/c.txt"));
    // This clock moves when a test advances it and not otherwise, so a wait that needed its time
    // limit to end would never finish here.
    auto time = std::make_shared<platform::ManualTimeSource>();
    CoworkViewTools::setTimeSourceForTesting(time);
    WrenfoldWindow *window = openWindow(home);
    BrowserState *pane = window->appState()->activeBrowser();

    // The clock never moves: the wait ends when the listing lands.
    const CoworkResult selected = call(QStringLiteral("select"), {{QStringLiteral("paths"), list({a, b, a})}});
    // Three paths are given and 3 is answered, while the pane's selection is a set and holds two
    // files.
    EXPECT_EQ(text(selected), text(CoworkValue(CoworkValue::Object{{QStringLiteral("folder"), there}, {QStringLiteral("selected"), 3}})))
        << "a path given twice counts twice";
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(there));
    EXPECT_EQ(pane->backStack(), QList<QUrl>{platform::fileUrl(home)});
    EXPECT_EQ(pane->selection(), (QSet<QUrl>{platform::fileUrl(a), platform::fileUrl(b)}));
    // Still zero, so the select ended because the rows arrived and not because time ran out.
    EXPECT_EQ(time->now(), 0ns);

    // Files the pane's filter hides are not selected, and the selection empties.
    pane->setKindFilter(KindFilter::images);
    // Before this call a.txt and b.png were selected. The filter hides a.txt, so nothing matches,
    // and the old selection is replaced by an empty one, b.png included.
    const CoworkResult hidden = call(QStringLiteral("select"), {{QStringLiteral("paths"), a}});
    EXPECT_EQ(member(hidden, "selected"), CoworkValue(0)) << text(hidden);
    EXPECT_TRUE(pane->selection().isEmpty());
    pane->setKindFilter(KindFilter::all);
}

TEST_F(CoworkViewToolsTest, SelectOnAPaneAlreadyThereNeitherNavigatesNorWaits)
{
    TempTree tree;
    const QString there = platform::canonicalPath(tree.dir(QStringLiteral("there")));
    const QString a = tree.file(QStringLiteral("there/a.txt"));
    auto time = std::make_shared<platform::ManualTimeSource>();
    CoworkViewTools::setTimeSourceForTesting(time);
    BrowserState *pane = openWindow(there)->appState()->activeBrowser();

    // The pane is loading again, and stays so: select does not wait for it.
    HeldListing held(there);
    pane->reload();
    // Once the thread has arrived in the hold, the reload cannot finish before it is released, so
    // the pane is surely loading when select is called.
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }, 20000));
    ASSERT_TRUE(pane->isLoading());
    const CoworkResult selected = call(QStringLiteral("select"), {{QStringLiteral("paths"), a}});
    // The rows of the first listing are still in the pane during the reload, which is why the file
    // can be selected without waiting.
    EXPECT_EQ(member(selected, "selected"), CoworkValue(1)) << text(selected);
    EXPECT_TRUE(pane->isLoading());
    // No timer means that no wait was begun, not merely that one ended quickly.
    EXPECT_EQ(time->activeTimerCount(), 0);
    EXPECT_TRUE(pane->backStack().isEmpty());
    EXPECT_EQ(pane->selection(), QSet<QUrl>{platform::fileUrl(a)});
    held.release();
    EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }, 20000));
}

TEST_F(CoworkViewToolsTest, SelectRightAfterANewTabWaitsForItsFirstListing)
{
    TempTree tree;
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("home")));
    const QString project = platform::canonicalPath(tree.dir(QStringLiteral("project")));
    const QString plan = tree.file(QStringLiteral("project/plan.md"));
    tree.file(QStringLiteral("project/notes.txt"));
    auto time = std::make_shared<platform::ManualTimeSource>();
    CoworkViewTools::setTimeSourceForTesting(time);
    AppState *state = openWindow(home)->appState();

    // The tab stands on the folder at once, but lists it a moment later: held here, so that
    // the select surely comes first.
    HeldListing held(project);
    ASSERT_TRUE(call(QStringLiteral("open_folder"), {{QStringLiteral("path"), project}, {QStringLiteral("where"), "new_tab"}}));
    BrowserState *tab = state->activeBrowser();
    ASSERT_EQ(tab->currentURL(), platform::fileUrl(project));
    std::optional<CoworkResult> result;
    // The call runs as a coroutine beside the test, because the test has to release the listing
    // while select is still pending. The lambda is kept in a named variable since its captures
    // live in that object, and the coroutine uses them after its first suspension.
    auto start = [&]() -> QCoro::Task<> {
        QCoro::Task<CoworkResult> running = CoworkTools::dispatch(QStringLiteral("select"), {{QStringLiteral("paths"), plan}}, CoworkCall{});
        result = co_await running;
    };
    QCoro::Task<> driving = start();
    // Two things have to be true: the listing is stuck in the hold, and select has set its one
    // timer. Releasing earlier could let the listing land before select looks, and the wait would
    // go untested.
    ASSERT_TRUE(waitUntil([&] { return held.arrived() && time->activeTimerCount() == 1; }, 20000)) << "it waits";
    held.release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(member(*result, "selected"), CoworkValue(1)) << text(*result);
    EXPECT_EQ(tab->selection(), QSet<QUrl>{platform::fileUrl(plan)});
    EXPECT_EQ(time->now(), 0ns) << "ended by the listing, not the cap";
}

TEST_F(CoworkViewToolsTest, SelectGivesUpWaitingAfterThreeSeconds)
{
    TempTree tree;
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("home")));
    const QString slow = platform::canonicalPath(tree.dir(QStringLiteral("slow")));
    const QString a = tree.file(QStringLiteral("slow/a.txt"));
    auto time = std::make_shared<platform::ManualTimeSource>();
    CoworkViewTools::setTimeSourceForTesting(time);
    BrowserState *pane = openWindow(home)->appState()->activeBrowser();

    HeldListing held(slow);
    std::optional<CoworkResult> result;
    auto start = [&]() -> QCoro::Task<> {
        QCoro::Task<CoworkResult> running = CoworkTools::dispatch(QStringLiteral("select"), {{QStringLiteral("paths"), a}}, CoworkCall{});
        result = co_await running;
    };
    QCoro::Task<> driving = start();
    // The clock may be moved only after the timer exists; time advanced before that would not
    // count towards the wait.
    ASSERT_TRUE(waitUntil([&] { return held.arrived() && time->activeTimerCount() == 1; }, 20000));
    // One millisecond before the limit the timer is still running and no result has come; at
    // exactly 3000 it ends. Together the two steps fix the limit to the millisecond.
    time->advanceTo(2999ms);
    EXPECT_EQ(time->activeTimerCount(), 1) << "still waiting";
    EXPECT_FALSE(result);
    time->advanceTo(3000ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    // The pane had nothing of the folder to show yet.
    EXPECT_EQ(text(*result), text(CoworkValue(CoworkValue::Object{{QStringLiteral("folder"), slow}, {QStringLiteral("selected"), 0}})));
    EXPECT_TRUE(pane->selection().isEmpty());
    // The navigation is not undone when the wait is given up, so the pane stays on the slow folder
    // and fills once the listing is released.
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(slow));
    // Released while the pane still exists, and the wait that follows lets the late listing land
    // before the windows are taken down.
    held.release();
    EXPECT_TRUE(waitForListing(pane, slow));
}

} // namespace
} // namespace wf::test
