#include "window/widgets/ChevronDropdown.h"

#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "window/widgets/ContextMenuPanel.h"

#include "support/AccessibleTree.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QCursor>
#include <QtTest/QTest>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include <unistd.h>

namespace wf::test {
namespace {

QStringList namesOf(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls)
        names << platform::lastPathComponent(platform::localPathOrEmpty(url));
    return names;
}

TEST(SubfolderListing, ListsOneLevelOfVisibleFoldersInCollationOrder)
{
    struct Case {
        const char *name;
        std::function<void(const TempTree &)> make;
        QStringList expected;
    };
    const Case cases[] = {
        {"an empty folder", [](const TempTree &) {}, {}},
        {"only hidden subfolders", [](const TempTree &t) { t.dir(".hidden"); t.dir(".git/objects"); }, {}},
        {"only files", [](const TempTree &t) { t.file("a.txt"); t.file("b"); }, {}},
        {"a link to a folder is not followed",
         [](const TempTree &t) { t.dir("real/inner"); t.symlink("link", t("real")); t.symlink("dangling", t("gone")); },
         {"real"}},
        {"numbers by value, case not deciding",
         [](const TempTree &t) { t.dir("b10"); t.dir("B2"); t.dir("a"); t.file("B3"); },
         {"a", "B2", "b10"}},
        {"one level only", [](const TempTree &t) { t.dir("x/y/z"); t.dir("w"); }, {"w", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        c.make(tree);
        const QList<QUrl> listed = ChevronDropdownContent::loadSubfolders(platform::fileUrl(tree.path()));
        EXPECT_EQ(namesOf(listed), c.expected);
        for (const QUrl &url : listed)
            EXPECT_EQ(url, platform::fileUrl(tree.path() + u'/' + platform::lastPathComponent(platform::localPathOrEmpty(url))));
    }
}

TEST(SubfolderListing, AVanishedOrUnreadableFolderListsEmpty)
{
    TempTree tree;
    tree.dir("gone/child");
    const QUrl gone = platform::fileUrl(tree("gone"));
    ASSERT_TRUE(QDir(tree("gone")).removeRecursively());
    EXPECT_TRUE(ChevronDropdownContent::loadSubfolders(gone).isEmpty());
    tree.file("plain", "x");
    EXPECT_TRUE(ChevronDropdownContent::loadSubfolders(platform::fileUrl(tree("plain"))).isEmpty()) << "a file";
    EXPECT_TRUE(ChevronDropdownContent::loadSubfolders(QUrl(QStringLiteral("sftp://host/x"))).isEmpty());
}

TEST(SubfolderListing, AgreesWithFindOnAMixedFolder)
{
    if (!hasProgram(QStringLiteral("find")))
        GTEST_SKIP() << "no find";
    TempTree tree;
    for (int i = 0; i < 40; ++i) {
        tree.dir(QStringLiteral("folder %1").arg(i));
        tree.file(QStringLiteral("file %1").arg(i));
    }
    tree.dir(".cache");
    tree.symlink("to folder 3", tree("folder 3"));
    tree.dir("Ünïcode näme");
    const ProcessResult found = run(QStringLiteral("find"), {tree.path(), "-mindepth", "1", "-maxdepth", "1", "-type", "d",
                                                             "!", "-name", ".*", "-printf", "%f\\n"});
    ASSERT_EQ(found.exitCode, 0);
    QStringList expected = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    QStringList listed = namesOf(ChevronDropdownContent::loadSubfolders(platform::fileUrl(tree.path())));
    EXPECT_EQ(listed.size(), 41);
    expected.sort();
    listed.sort();
    EXPECT_EQ(listed, expected);
}

QList<QUrl> folders(int count)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls << platform::fileUrl(QStringLiteral("/menu/Folder %1").arg(i, 2, 10, QLatin1Char('0')));
    return urls;
}

/// Puts a listing of its own in place of the disk for the test's life.
struct FixedListing {
    explicit FixedListing(std::function<QList<QUrl>(const QUrl &)> listing)
    {
        ChevronDropdownContent::setListingForTesting(std::move(listing));
    }
    ~FixedListing()
    {
        drainPools();
        ChevronDropdownContent::setListingForTesting({});
    }
};

std::unique_ptr<ChevronDropdownContent> loadedContent(int rows, std::optional<QUrl> current)
{
    FixedListing listing([rows](const QUrl &) { return folders(rows); });
    auto content = std::make_unique<ChevronDropdownContent>(platform::fileUrl("/menu"), current, SubfolderAction());
    EXPECT_TRUE(waitUntil([&] { return !content->isLoading(); }));
    return content;
}

TEST(ChevronDropdownContent, ListHeightAndScrollBarFollowTheRowCount)
{
    struct Case {
        int rows;
        int height;
        bool scrollBar;
    };
    for (const Case c : {Case{1, 46, false}, Case{10, 316, false}, Case{11, 316, true}, Case{300, 316, true}}) {
        SCOPED_TRACE(c.rows);
        std::unique_ptr<ChevronDropdownContent> content = loadedContent(c.rows, std::nullopt);
        ASSERT_TRUE(content->listView());
        content->show();
        EXPECT_EQ(content->width(), 260);
        EXPECT_EQ(content->listView()->height(), c.height);
        EXPECT_TRUE(waitUntil([&] { return content->listView()->verticalScrollBar()->isVisible() == c.scrollBar; }));
        EXPECT_EQ(content->listView()->model()->rowCount(), c.rows);
    }
}

TEST(ChevronDropdownContent, ShowsLoadingThenNoSubfolders)
{
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    FixedListing listing([&](const QUrl &) {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return release; });
        return QList<QUrl>();
    });
    ChevronDropdownContent content(platform::fileUrl("/menu"), std::nullopt, SubfolderAction());
    EXPECT_TRUE(content.isLoading());
    EXPECT_TRUE(content.findChild<QWidget *>(QStringLiteral("chevronDropdownLoading")));
    {
        std::lock_guard guard(lock);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitUntil([&] { return !content.isLoading(); }));
    EXPECT_FALSE(content.listView());
    EXPECT_TRUE(content.findChild<QWidget *>(QStringLiteral("chevronDropdownEmpty")));
}

// The colour at a point of a grabbed row, away from its glyphs and text.
QColor pixelAt(const QImage &image, QPoint point)
{
    return image.pixelColor(point * image.devicePixelRatio());
}

// Whether the checkmark's frame of a row (12 px after the 8 px padding) holds anything but
// one colour.
bool hasGlyphInCheckFrame(const QImage &image, const QRect &row)
{
    const qreal ratio = image.devicePixelRatio();
    const QColor first = image.pixelColor(QPoint(row.left() + 8, row.top() + 4) * ratio);
    for (int y = row.top() + 4; y < row.top() + 24; ++y)
        for (int x = row.left() + 8; x < row.left() + 20; ++x)
            if (image.pixelColor(QPoint(x, y) * ratio) != first)
                return true;
    return false;
}

TEST(ChevronDropdownContent, OnlyTheCurrentRowIsCheckedAndFilled)
{
    const QList<QUrl> listed = folders(4);
    {
        std::unique_ptr<ChevronDropdownContent> content = loadedContent(4, std::nullopt);
        content->show();
        const QImage image = content->grab().toImage();
        QListView *list = content->listView();
        for (int row = 0; row < 4; ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0)).translated(list->viewport()->mapTo(content.get(), QPoint()));
            EXPECT_FALSE(hasGlyphInCheckFrame(image, rect)) << "row " << row;
            EXPECT_NE(pixelAt(image, QPoint(rect.right() - 10, rect.top() + 14)), ControlColors::accent()) << "row " << row;
        }
    }
    std::unique_ptr<ChevronDropdownContent> content = loadedContent(4, listed[2]);
    content->show();
    const QImage image = content->grab().toImage();
    if (const QByteArray shots = qgetenv("WRENFOLD_TEST_SHOTS"); !shots.isEmpty())
        image.save(QString::fromLocal8Bit(shots) + QStringLiteral("/chevron-menu.png"));
    QListView *list = content->listView();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const QRect rect = list->visualRect(list->model()->index(row, 0)).translated(list->viewport()->mapTo(content.get(), QPoint()));
        EXPECT_EQ(hasGlyphInCheckFrame(image, rect), row == 2);
        const QColor fill = pixelAt(image, QPoint(rect.right() - 10, rect.top() + 14));
        EXPECT_EQ(fill == ControlColors::accent(), row == 2) << qPrintable(fill.name());
    }
}

/// A listing that waits until the test lets it return.
struct Latch {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;

    QList<QUrl> wait(QList<QUrl> result)
    {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
        return result;
    }
    void release()
    {
        {
            std::lock_guard guard(lock);
            open = true;
        }
        changed.notify_all();
    }
    bool hasEntered()
    {
        std::lock_guard guard(lock);
        return entered;
    }
};

ChevronDropdownContent *shownContent()
{
    // The menu shown last: the panel's earlier content goes at the next turn of the loop.
    QWidget *panel = ContextMenuPanel::shared().panel();
    const QList<ChevronDropdownContent *> contents =
        panel ? panel->findChildren<ChevronDropdownContent *>() : QList<ChevronDropdownContent *>();
    return contents.isEmpty() ? nullptr : contents.last();
}

TEST(ChevronDropdown, AClickShowsAFreshMenuAtThePointer)
{
    FixedListing listing([](const QUrl &) { return folders(3); });
    ChevronDropdown chevron(platform::fileUrl("/menu"), folders(3)[1], SubfolderAction());
    EXPECT_EQ(chevron.size(), QSize(16, 22));
    chevron.show();
    ContextMenuPanel::shared().clearCallsForTesting();
    QTest::mouseClick(&chevron, Qt::LeftButton, {}, QPoint(2, 20));
    const QPoint pointer = QCursor::pos();
    EXPECT_TRUE(ContextMenuPanel::shared().calls().empty()) << "the menu comes on the next turn";
    ASSERT_TRUE(waitUntil([] { return ContextMenuPanel::shared().isShowing(); }));
    const ContextMenuPanel::Call call = ContextMenuPanel::shared().calls().back();
    EXPECT_EQ(call.kind, ContextMenuPanel::Call::Kind::content);
    EXPECT_EQ(call.at, pointer);
    EXPECT_FALSE(call.makeKey);
    QPointer<ChevronDropdownContent> first = shownContent();
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] { return !first->isLoading(); }));
    EXPECT_EQ(first->siblings(), folders(3));

    QTest::mouseClick(&chevron, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !first; })) << "a second click makes a new menu";
    ASSERT_TRUE(waitUntil([] { return shownContent() && !shownContent()->isLoading(); }));
    ContextMenuPanel::shared().dismiss();
}

TEST(ChevronDropdown, APickDismissesThePanelBeforeMovingThePane)
{
    FixedListing listing([](const QUrl &) { return folders(5); });
    struct Seen {
        QUrl url;
        bool panelShowing = true;
        ContextMenuPanel::Call::Kind lastCall = ContextMenuPanel::Call::Kind::content;
    };
    std::vector<Seen> seen;
    ChevronDropdown chevron(platform::fileUrl("/menu"), std::nullopt, [&](const QUrl &url) {
        seen.push_back({url, ContextMenuPanel::shared().isShowing(), ContextMenuPanel::shared().calls().back().kind});
    });
    chevron.present(QPoint(40, 40));
    ASSERT_TRUE(waitUntil([] { return shownContent() && !shownContent()->isLoading(); }));
    QListView *list = shownContent()->listView();
    ASSERT_TRUE(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].url, folders(5)[3]);
    EXPECT_FALSE(seen[0].panelShowing);
    EXPECT_EQ(seen[0].lastCall, ContextMenuPanel::Call::Kind::dismiss);
}

TEST(ChevronDropdown, AListingThatReturnsAfterThePanelClosedWritesNothing)
{
    Latch latch;
    FixedListing listing([&](const QUrl &) { return latch.wait(folders(4)); });
    ChevronDropdown chevron(platform::fileUrl("/menu"), std::nullopt, SubfolderAction());
    chevron.present(QPoint(40, 40));
    QPointer<ChevronDropdownContent> content = shownContent();
    ASSERT_TRUE(content);
    ASSERT_TRUE(waitUntil([&] { return latch.hasEntered(); }));
    ContextMenuPanel::shared().dismiss();
    latch.release();
    drainPools();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The content goes with the menu's window, on the next turn of the loop: the listing that
    // landed before that wrote nothing into it.
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->isLoading());
    EXPECT_TRUE(content->siblings().isEmpty());
    EXPECT_FALSE(content->listView());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(content.isNull());
}

TEST(ChevronDropdown, TheListTakesTheKeyboardAndEscapeGivesItBack)
{
    FixedListing listing([](const QUrl &) { return folders(6); });
    QWidget window;
    window.setGeometry(0, 0, 300, 100);
    QUrl picked;
    auto *chevron = new ChevronDropdown(platform::fileUrl("/menu"), folders(6)[2], [&](const QUrl &url) { picked = url; }, &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(chevron->focusPolicy(), Qt::TabFocus) << "Tab reaches it";
    EXPECT_EQ(chevron->accessibleName(), QStringLiteral("Subfolders of menu"));

    const struct {
        const char *name;
        QList<std::pair<Qt::Key, QString>> keys;
        int current;  ///< the highlighted row afterwards; -1 when the menu closed
        int picked;   ///< the folder picked; -1 for none
    } cases[] = {
        {"the menu opens on the folder of the path", {}, 2, -1},
        {"Down moves on from it", {{Qt::Key_Down, {}}}, 3, -1},
        {"End takes the last folder", {{Qt::Key_End, {}}}, 5, -1},
        {"Home the first", {{Qt::Key_Home, {}}}, 0, -1},
        {"the start of a name finds it", {{Qt::Key_unknown, QStringLiteral("Folder 04")}}, 4, -1},
        {"Return picks the highlighted folder", {{Qt::Key_Up, {}}, {Qt::Key_Return, {}}}, -1, 1},
        {"Space too", {{Qt::Key_Space, {}}}, -1, 2},
        {"Escape closes and picks nothing", {{Qt::Key_Escape, {}}}, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picked = QUrl();
        chevron->setFocus();
        chevron->present(chevron->mapToGlobal(QPoint(0, chevron->height())));
        ASSERT_TRUE(waitUntil([] { return shownContent() && shownContent()->listView(); }));
        QListView *list = shownContent()->listView();
        ASSERT_TRUE(waitUntil([list] { return list->hasFocus(); })) << "the list has the keyboard";
        for (const auto &[key, text] : c.keys) {
            if (key == Qt::Key_unknown)
                QTest::keyClicks(list, text);
            else
                QTest::keyClick(list, key);
        }
        EXPECT_EQ(picked, c.picked >= 0 ? folders(6)[c.picked] : QUrl());
        EXPECT_EQ(ContextMenuPanel::shared().isShowing(), c.current >= 0);
        if (c.current >= 0) {
            EXPECT_EQ(list->currentIndex().row(), c.current);
            // What a screen reader reads: the list of folders, the one of the path checked, the
            // highlighted one focused.
            QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
            ASSERT_TRUE(view);
            EXPECT_EQ(describeAccessible(view).section(u' ', 0, 3), QStringLiteral("List Subfolders of menu"));
            const QStringList rows = describeChildren(view);
            ASSERT_EQ(rows.size(), 6);
            for (int row = 0; row < 6; ++row) {
                QString wanted = QStringLiteral("ListItem Folder %1").arg(row, 2, 10, QLatin1Char('0'));
                if (row == 2)
                    wanted += QStringLiteral(" checked");
                if (row == c.current)
                    wanted += QStringLiteral(" focused");
                EXPECT_EQ(rows[row], wanted);
            }
            ContextMenuPanel::shared().dismiss();
        } else if (c.picked < 0) {
            EXPECT_TRUE(waitUntil([chevron] { return chevron->hasFocus(); })) << "Escape gives the chevron the focus back";
        }
    }
}

} // namespace
} // namespace wf::test
