// The Shelf's model over real files in temporary folders: adding, the items it builds, the
// selection, the stored position, the watch after a drag, and files that leave underneath it.

#include "drawer/ShelfService.h"

#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include "support/CountingDefaultsStore.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class ShelfServiceTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    ShelfService shelf{defaults, time};
    TempTree tree;

    void TearDown() override { ShelfService::setBeforeBuildForTesting({}); }

    static QUrl url(const QString &path) { return platform::fileUrl(path); }
    /// Adds and waits until the Shelf holds `count` items.
    bool addAndWait(const QList<QUrl> &urls, qsizetype count)
    {
        shelf.add(urls);
        return waitUntil([&] { return shelf.items().size() == count; }, 20000);
    }
    /// Lets every build that was started finish and come back.
    void settle()
    {
        // The builds end on the pool; their results come back as posted events.
        platform::ThreadPools::userInitiated()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(ShelfServiceTest, AddingKeepsOneItemPerFileAndOnlyFiles)
{
    const QString a = tree.file(QStringLiteral("in/a.txt"), "a");
    const QString b = tree.file(QStringLiteral("in/b.txt"), "bb");
    const QString c = tree.file(QStringLiteral("in/c.txt"), "ccc");

    // A second spelling of a file on the Shelf adds nothing.
    ASSERT_TRUE(addAndWait({url(a)}, 1));
    shelf.add({QUrl(QStringLiteral("file://") + tree.path() + QStringLiteral("/in/./sub/../a.txt"))});
    // A web address is no file; one call naming a file twice gives one item.
    shelf.add({QUrl(QStringLiteral("https://example.org/a.txt")), url(b), url(b)});
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() >= 2; }, 20000));
    settle();
    EXPECT_EQ(shelf.urls(), (QList<QUrl>{url(a), url(b)}));

    // The same files twice before the first build ends: one item each, one change.
    shelf.clear();
    QSemaphore held;
    QSemaphore entered;
    ShelfService::setBeforeBuildForTesting([&] {
        entered.release();
        held.acquire();
    });
    QSignalSpy changes(&shelf, &ShelfService::itemsChanged);
    shelf.add({url(a), url(b), url(c)});
    shelf.add({url(a), url(b), url(c)});
    ASSERT_TRUE(entered.tryAcquire(2, 20000)) << "both builds are under way";
    held.release(2);
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 3; }, 20000));
    settle();
    EXPECT_EQ(shelf.urls(), (QList<QUrl>{url(a), url(b), url(c)}));
    EXPECT_EQ(changes.size(), 1) << "the second build found its files there already";
    EXPECT_FALSE(shelf.isExpanded()) << "adding opens nothing";
    EXPECT_TRUE(shelf.selection().isEmpty());
}

TEST_F(ShelfServiceTest, ANameThatIsNotUtf8KeepsItsBytes)
{
    const QString folder = tree.dir(QStringLiteral("raw"));
    const QByteArray bytes = QFile::encodeName(folder) + "/caf\xe9.txt";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "latin-1", 7), 7);
    ::close(fd);
    const QUrl raw = platform::fileUrl(platform::pathFromNative(bytes));
    ASSERT_TRUE(raw.toString(QUrl::FullyEncoded).endsWith(QLatin1String("caf%E9.txt")));
    ASSERT_TRUE(addAndWait({raw}, 1));
    const ShelfService::Item &item = shelf.items().first();
    EXPECT_EQ(item.url, raw);
    EXPECT_EQ(item.name, QStringLiteral("caf\uFFFD.txt"));
    EXPECT_FALSE(item.isMissing);
    // The item's path opens the very file, byte for byte.
    const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(item.url));
    ASSERT_TRUE(native);
    EXPECT_EQ(*native, bytes);
    const int opened = ::open(native->constData(), O_RDONLY);
    ASSERT_GE(opened, 0);
    char read[16] = {};
    EXPECT_EQ(::read(opened, read, sizeof read), 7);
    ::close(opened);
    EXPECT_EQ(QByteArray(read), QByteArray("latin-1"));
}

TEST_F(ShelfServiceTest, ItemsSayWhatTheyAre)
{
    const QString empty = tree.dir(QStringLiteral("empty"));
    tree.file(QStringLiteral("two/seen.txt"), "x");
    tree.file(QStringLiteral("two/.hidden"), "y");
    const QString two = tree(QStringLiteral("two"));
    const QString sized = tree.file(QStringLiteral("sized.bin"), QByteArray(1500, 'z'));

    struct Case {
        const char *name;
        QString path;
        bool isDirectory;
        QString subtitle;
        qint64 bytes;
    };
    const Case cases[] = {
        {"an empty folder", empty, true, QStringLiteral("0 items"), 0},
        {"a folder with a hidden file", two, true, QStringLiteral("2 items"), 0},
        {"a 1,500-byte file", sized, false, platform::formattedByteCount(1500), 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ShelfService::Item item = ShelfService::Item::make(url(c.path));
        EXPECT_EQ(item.isDirectory, c.isDirectory);
        EXPECT_EQ(item.subtitle, c.subtitle);
        EXPECT_EQ(item.bytes, c.bytes);
        EXPECT_TRUE(item.file.has_value());
        EXPECT_EQ(item.name, platform::lastPathComponent(c.path));
    }
    // `find` counts the folder's entries as the Shelf does.
    const ProcessResult found = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" -mindepth 1 -maxdepth 1 | wc -l"),
                                                               QStringLiteral("sh"), two});
    EXPECT_EQ(found.out.trimmed(), QByteArray("2"));

    // A file gone between the add and the build: no size, no record, and missing.
    const QString leaving = tree.file(QStringLiteral("leaving.txt"), "bye");
    ShelfService::setBeforeBuildForTesting([leaving] { QFile::remove(leaving); });
    ASSERT_TRUE(addAndWait({url(leaving)}, 1));
    const ShelfService::Item &gone = shelf.items().first();
    EXPECT_EQ(gone.subtitle, QString());
    EXPECT_EQ(gone.bytes, 0);
    EXPECT_FALSE(gone.file.has_value());
    EXPECT_TRUE(gone.isMissing);
}

TEST_F(ShelfServiceTest, AFolderThatCannotBeReadCountsNothing)
{
    const QByteArray child = qgetenv("WF_SHELF_UNREADABLE");
    if (!child.isEmpty()) {
        // As another user: the folder is there, but not ours to list.
        const ShelfService::Item item = ShelfService::Item::make(url(QString::fromUtf8(child)));
        EXPECT_TRUE(item.isDirectory);
        EXPECT_EQ(item.subtitle, QStringLiteral("0 items"));
        return;
    }
    NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << nobody.skipReason().toStdString();
    const QString closed = nobody.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    QFile(closed + QStringLiteral("/inside.txt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    const ProcessResult result = nobody.runSelf({QStringLiteral("--gtest_filter=ShelfServiceTest.AFolderThatCannotBeReadCountsNothing")},
                                                {{QStringLiteral("WF_SHELF_UNREADABLE"), closed}});
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    EXPECT_TRUE(result.out.contains("[  PASSED  ] 1 test")) << result.out.constData();
}

TEST_F(ShelfServiceTest, TheSummaryCountsAndAddsUpBytes)
{
    EXPECT_EQ(shelf.summary(), QStringLiteral("0 items"));
    const QString a = tree.file(QStringLiteral("a.bin"), QByteArray(1000, 'a'));
    const QString b = tree.file(QStringLiteral("b.bin"), QByteArray(500, 'b'));
    const QString zero = tree.file(QStringLiteral("zero.bin"));
    ASSERT_TRUE(addAndWait({url(zero)}, 1));
    EXPECT_EQ(shelf.summary(), QStringLiteral("1 item")) << "no \" · \" for a total of nothing";
    ASSERT_TRUE(addAndWait({url(a), url(b)}, 3));
    EXPECT_EQ(shelf.summary(), QStringLiteral("3 items \u00B7 ") + platform::formattedByteCount(1500));
}

TEST_F(ShelfServiceTest, ClicksSelect)
{
    QList<QUrl> urls;
    for (const char *name : {"a", "b", "c"})
        urls << url(tree.file(QLatin1String(name)));
    ASSERT_TRUE(addAndWait(urls, 3));
    const QUrl a = urls.at(0), b = urls.at(1), c = urls.at(2);
    struct Case {
        const char *name;
        QSet<QUrl> before;
        QUrl clicked;
        bool extending;
        QSet<QUrl> after;
    };
    const Case cases[] = {
        {"extending adds", {a}, b, true, {a, b}},
        {"extending takes away", {a, b}, b, true, {a}},
        {"a plain click on the only selected item clears", {a}, a, false, {}},
        {"a plain click on one of several selects it alone", {a, b}, a, false, {a}},
        {"a plain click elsewhere selects that alone", {a}, c, false, {c}},
    };
    for (const Case &cse : cases) {
        SCOPED_TRACE(cse.name);
        shelf.setItemsForTesting(shelf.items()); // keeps the items
        // Reach the starting selection through the operations themselves.
        shelf.selectAll();
        for (const QUrl &u : urls) {
            if (!cse.before.contains(u))
                shelf.select(u, true);
        }
        ASSERT_EQ(shelf.selection(), cse.before);
        shelf.select(cse.clicked, cse.extending);
        EXPECT_EQ(shelf.selection(), cse.after);
    }
    shelf.select(c, false);
    shelf.select(c, true);
    shelf.select(a, true);
    EXPECT_EQ(shelf.targetURLs(), (QList<QUrl>{a, c})) << "in Shelf order";
    shelf.selectAll();
    EXPECT_EQ(shelf.selection(), (QSet<QUrl>{a, b, c}));
    shelf.remove(b);
    EXPECT_EQ(shelf.selection(), (QSet<QUrl>{a, c})) << "taken off, also out of the selection";
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(b))) << "the file stays";
    shelf.select(a, false);
    shelf.select(a, false);
    EXPECT_EQ(shelf.targetURLs(), (QList<QUrl>{a, c})) << "nothing selected: all";
    shelf.setExpanded(true);
    shelf.clear();
    EXPECT_TRUE(shelf.items().isEmpty());
    EXPECT_TRUE(shelf.selection().isEmpty());
    EXPECT_FALSE(shelf.isExpanded());
}

TEST(ShelfPosition, ReadsStoredTextsAndWritesEveryAssignment)
{
    const QString key = ShelfService::kPositionKey;
    struct Case {
        const char *name;
        std::optional<QVariant> stored;
        ShelfService::Position read;
    };
    const Case cases[] = {
        {"the right edge", QVariant(QStringLiteral("rightEdge")), ShelfService::Position::rightEdge},
        {"the old left edge", QVariant(QStringLiteral("leftEdge")), ShelfService::Position::rightEdge},
        {"floating", QVariant(QStringLiteral("floating")), ShelfService::Position::floating},
        {"an unknown text", QVariant(QStringLiteral("bogus")), ShelfService::Position::floating},
        {"a Bool", QVariant(true), ShelfService::Position::floating},
        {"nothing", std::nullopt, ShelfService::Position::floating},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingDefaultsStore store;
        if (c.stored)
            store.set(key, *c.stored);
        store.written.clear();
        ShelfService shelf(store, platform::TimeSource::system());
        EXPECT_EQ(shelf.position(), c.read);
        EXPECT_EQ(store.writesOf(key), 0) << "reading writes nothing";
        QSignalSpy changes(&shelf, &ShelfService::positionChanged);
        shelf.setPosition(c.read);
        EXPECT_EQ(store.writesOf(key), 1) << "an equal value is written too";
        EXPECT_EQ(store.stringValue(key), ShelfService::rawValue(c.read)) << "the raw value";
        EXPECT_EQ(changes.size(), 0);
    }
    EXPECT_EQ(ShelfService::title(ShelfService::Position::rightEdge), QStringLiteral("Right Edge"));
    EXPECT_EQ(ShelfService::title(ShelfService::Position::floating), QStringLiteral("Floating"));
}

TEST(ShelfPosition, SurvivesARestartInTheSettingsFile)
{
    TempTree tree;
    const QString file = tree(QStringLiteral("settings.json"));
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    {
        platform::FileDefaultsStore store(file);
        ShelfService shelf(store, platform::TimeSource::system());
        EXPECT_EQ(shelf.position(), ShelfService::Position::floating);
        shelf.add({platform::fileUrl(a)});
        ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 1; }, 20000));
        shelf.setPosition(ShelfService::Position::rightEdge);
        ASSERT_TRUE(store.flush());
    }
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("\"Wrenfold.settings.shelf.position\"")) << text.constData();
    EXPECT_FALSE(text.contains("a.txt")) << "the items are never stored";
    platform::FileDefaultsStore again(file);
    ShelfService restarted(again, platform::TimeSource::system());
    EXPECT_EQ(restarted.position(), ShelfService::Position::rightEdge);
    EXPECT_TRUE(restarted.items().isEmpty()) << "a restart starts empty";
    EXPECT_TRUE(QFile::exists(a)) << "and touches no file";
}

TEST_F(ShelfServiceTest, TheWatchAfterADragTakesOffOnlyFilesThatLeft)
{
    const QString leaving = tree.file(QStringLiteral("leaving.txt"), "x");
    const QString staying = tree.file(QStringLiteral("staying.txt"), "y");
    const QString dangling = tree.symlink(QStringLiteral("dangling"), QStringLiteral("nowhere"));
    ASSERT_TRUE(addAndWait({url(leaving), url(staying), url(dangling)}, 3));
    Qt::MouseButtons buttons = Qt::LeftButton;
    shelf.setMouseButtonsForTesting([&buttons] { return buttons; });

    shelf.removeWhenGone(url(leaving));
    // While the button is held, it waits in 50 ms steps and looks at nothing.
    time->advanceBy(10s);
    ASSERT_TRUE(QFile::rename(leaving, tree(QStringLiteral("moved.txt"))));
    EXPECT_TRUE(shelf.item(url(leaving)));
    buttons = Qt::NoButton;
    time->advanceBy(ShelfService::kMouseInterval);
    ASSERT_TRUE(QFile::rename(tree(QStringLiteral("moved.txt")), leaving));
    for (int poll = 1; poll <= 3; ++poll) {
        time->advanceBy(ShelfService::kPollInterval);
        ASSERT_TRUE(shelf.item(url(leaving))) << "poll " << poll;
    }
    ASSERT_TRUE(QFile::rename(leaving, tree(QStringLiteral("moved.txt"))));
    time->advanceBy(ShelfService::kPollInterval);
    EXPECT_FALSE(shelf.item(url(leaving))) << "gone at the fourth poll";
    EXPECT_EQ(time->activeTimerCount(), 0) << "and the watch has ended";

    // A file that stays, and a dangling link (a file the person put there), keep their items.
    shelf.removeWhenGone(url(staying));
    shelf.removeWhenGone(url(dangling));
    for (int poll = 0; poll < ShelfService::kPollRounds; ++poll)
        time->advanceBy(ShelfService::kPollInterval);
    EXPECT_TRUE(shelf.item(url(staying)));
    EXPECT_TRUE(shelf.item(url(dangling)));
    EXPECT_EQ(time->activeTimerCount(), 0) << "both watches end after 50 polls";

    // A URL that was never on the Shelf ends at its first poll.
    shelf.removeWhenGone(url(tree(QStringLiteral("never.txt"))));
    EXPECT_EQ(time->activeTimerCount(), 1);
    time->advanceBy(ShelfService::kPollInterval);
    EXPECT_EQ(time->activeTimerCount(), 0);
}

TEST_F(ShelfServiceTest, AFileThatLeavesTurnsMissingAndComesBack)
{
    const QString file = tree.file(QStringLiteral("watched/report.txt"), "r");
    const QString other = tree.file(QStringLiteral("elsewhere/other.txt"), "o");
    ASSERT_TRUE(addAndWait({url(file), url(other)}, 2));
    const QList<QUrl> watched = shelf.watchedFoldersForTesting();
    EXPECT_EQ(QSet<QUrl>(watched.begin(), watched.end()),
              (QSet<QUrl>{url(tree(QStringLiteral("watched"))), url(tree(QStringLiteral("elsewhere")))}));
    const auto missing = [&](const QString &path) {
        const ShelfService::Item *item = shelf.item(url(path));
        return item && item->isMissing;
    };

    ASSERT_TRUE(waitUntil([&] { return shelf.watchIsLiveForTesting(); }, 20000));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(waitUntil([&] { return missing(file); }, 20000)) << "the folder watch noticed";
    EXPECT_EQ(shelf.items().size(), 2) << "a missing item stays";
    EXPECT_FALSE(missing(other));

    tree.file(QStringLiteral("watched/report.txt"), "back");
    ASSERT_TRUE(waitUntil([&] { return !missing(file); }, 20000)) << "ordinary again";

    // Renamed: not followed, it stays missing until the person takes it off.
    ASSERT_TRUE(QFile::rename(other, tree(QStringLiteral("elsewhere/renamed.txt"))));
    ASSERT_TRUE(waitUntil([&] { return missing(other); }, 20000));
    EXPECT_FALSE(shelf.item(url(tree(QStringLiteral("elsewhere/renamed.txt")))));
    shelf.remove(url(other));
    EXPECT_EQ(shelf.urls(), QList<QUrl>{url(file)});
    const QList<QUrl> now = shelf.watchedFoldersForTesting();
    EXPECT_EQ(now, QList<QUrl>{url(tree(QStringLiteral("watched")))}) << "the watch follows the items";
}

TEST(ShelfItem, JsonRoundTrip)
{
    TempTree tree;
    const ShelfService::Item item = ShelfService::Item::make(platform::fileUrl(tree.file(QStringLiteral("a.txt"), "abc")));
    const std::optional<ShelfService::Item> back = ShelfService::Item::fromJson(item.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, item.url);
    EXPECT_EQ(back->name, item.name);
    EXPECT_EQ(back->subtitle, item.subtitle);
    EXPECT_EQ(back->bytes, 3);
    EXPECT_TRUE(back->file.has_value());
    EXPECT_FALSE(ShelfService::Item::fromJson(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://x/y")}}));
}

} // namespace
} // namespace wf::test
