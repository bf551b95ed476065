// Dropped items that hand over a URL or only their contents: which come back as they are, which
// land in a staging folder and under which names, four at a time against a time limit on a
// manual clock. Over real temp folders; the items are fakes that answer when the test says so.

#include "operations/DropStaging.h"
#include "operations/FileTransferService.h"
#include "operations/ItemProviderDrop.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "FileTreeOracles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <thread>

using namespace wf;
using namespace std::chrono_literals;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

// A file that cannot be opened gives "<missing>", so it is told apart from one that is there but
// empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// An item that answers its load calls when the test releases it, or at once.
class FakeItem final : public ItemProvider
{
public:
    std::optional<QUrl> url; ///< what loadURL() answers; offered when offersURL
    bool offersURL = false;
    std::optional<QString> file; ///< the file loadFile() hands over
    bool answersAtOnce = true;
    // Counts loadURL() and loadFile() together: 1 after a URL was accepted means that the file was
    // never asked for, while falling back from URL to file makes it 2.
    int asked = 0;

    static std::shared_ptr<FakeItem> withURL(QUrl url, bool atOnce = true)
    {
        auto item = std::make_shared<FakeItem>();
        item->url = std::move(url);
        item->offersURL = true;
        item->answersAtOnce = atOnce;
        return item;
    }
    static std::shared_ptr<FakeItem> withFile(QString file, bool atOnce = true)
    {
        auto item = std::make_shared<FakeItem>();
        item->file = std::move(file);
        item->answersAtOnce = atOnce;
        return item;
    }

    bool canLoadURL() const override { return offersURL; }
    void loadURL(Handler done) override
    {
        ++asked;
        // The members are read when the answer is given, not when it is asked for. The closure
        // holds a bare this, so the item has to stay alive until then.
        m_pending = [this, done] { done(url); };
        // The handler then runs inside loadURL(), before it returns, so the caller has to cope
        // with an answer that arrives during its own call.
        if (answersAtOnce)
            release();
    }
    void loadFile(Handler take) override
    {
        ++asked;
        m_pending = [this, take] { take(file ? std::optional<QUrl>(local(*file)) : std::nullopt); };
        if (answersAtOnce)
            release();
    }
    void release()
    {
        // Emptied before the call, not after: a handler that goes on to ask for the file stores a
        // new pending answer, which clearing afterwards would wipe out. It also makes a second
        // release() do nothing.
        if (std::function<void()> pending = std::exchange(m_pending, {}))
            pending();
    }

private:
    std::function<void()> m_pending;
};

QSet<QString> stagingFolders()
{
    // QDir leaves out names that start with a dot unless Hidden is given. The root is shared with
    // whatever else stages there, so tests compare this set with an earlier snapshot instead of
    // expecting it to be empty.
    const QStringList names = QDir(DropStaging::stagingRoot())
                                  .entryList({QLatin1String(DropStaging::kDropStagingPrefix) + u'*'}, QDir::Dirs | QDir::Hidden);
    return QSet<QString>(names.cbegin(), names.cend());
}

// Runs one resolution at a time. start() sets it going, drive() stores its answer in result, and
// settle() lets pool and event loop catch up; the clock moves only when a test advances it. While
// result is empty, the resolution has not ended.
class ItemProviderDrop : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The shared pointer refers to a member of this fixture, so TearDown() has to take it back
        // before the fixture is destroyed.
        FileTransferService::setShared(&service);
        // Counts rises only: 0 to 1 and back to 0 adds one to preparingBegun, so a row that came
        // and went is still noticed.
        QObject::connect(&service, &FileTransferService::preparingCountChanged, &service, [this] {
            if (service.preparingCount() > lastPreparing)
                ++preparingBegun;
            lastPreparing = service.preparingCount();
        });
        before = stagingFolders();
    }
    void TearDown() override
    {
        // Pool work is finished first, while the shared service it may reach for is still set.
        test::drainPools();
        FileTransferService::setShared(nullptr);
    }

    void start(QList<std::shared_ptr<ItemProvider>> providers, std::chrono::nanoseconds timeout = kItemProviderTimeout)
    {
        // A QCoro task runs as soon as it is called, up to its first suspension, so items may
        // already have been asked before drive() awaits the answer.
        QCoro::Task<QList<QUrl>> resolving = resolveItemProviders(std::move(providers), timeout, time);
        driving.emplace(drive(this, std::move(resolving)));
        settle();
    }

    /// Outlives start(): its arguments live in its own frame, unlike a lambda's captures.
    static QCoro::Task<> drive(ItemProviderDrop *self, QCoro::Task<QList<QUrl>> task)
    {
        self->result = co_await std::move(task);
    }

    /// Lets work on the pool and the calls it posts back come to rest, without moving the clock.
    void settle()
    {
        // One step leads to the next: a pool job posts a call back, and that call may start
        // another pool job. A single pass would stop halfway. The number of rounds is fixed and
        // there is no test for idleness, so a longer chain of steps needs more rounds.
        for (int round = 0; round < 6; ++round) {
            test::drainPools();
            QCoreApplication::processEvents();
            platform::ManualTimeSource::deliverQueuedCalls();
        }
    }

    /// Answers everything at once and runs to the end.
    QList<QUrl> resolve(QList<std::shared_ptr<ItemProvider>> providers)
    {
        // A test that resolves more than once resets result first, or the old answer would pass
        // for the new one.
        start(std::move(providers));
        EXPECT_TRUE(result.has_value()) << "items that answer at once need no clock";
        return result.value_or(QList<QUrl>());
    }

    /// The staging folder this test's resolution made.
    QString staging() const
    {
        // Only folders newer than the snapshot count. A test with several cases therefore renews
        // before for each of them; otherwise the folder of an earlier case would be counted too
        // and the size would be 2.
        const QSet<QString> made = stagingFolders() - before;
        EXPECT_EQ(made.size(), 1);
        return made.isEmpty() ? QString() : QDir(DropStaging::stagingRoot()).filePath(*made.cbegin());
    }

    // Has to stay above service, which is built from it: members are initialised in the order they
    // are declared.
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
    QSet<QString> before;
    std::optional<QList<QUrl>> result;
    // Declared after result and so destroyed before it: the coroutine writes to result through a
    // bare pointer.
    std::optional<QCoro::Task<>> driving;
    int preparingBegun = 0;
    int lastPreparing = 0;
};

} // namespace

TEST_F(ItemProviderDrop, FourAtATimeAnsweredInFinishingOrder)
{
    // The same five items in two lists: this one keeps the fake's type so that the test can
    // release them, the other has the type that start() takes.
    QList<std::shared_ptr<FakeItem>> items;
    QList<std::shared_ptr<ItemProvider>> providers;
    for (int i = 0; i < 5; ++i) {
        items << FakeItem::withURL(local(tree.file(QStringLiteral("item %1.txt").arg(i), "x")), false);
        providers << items.last();
    }
    start(providers);
    auto askedNow = [&] {
        QList<int> asked;
        for (const auto &item : items)
            asked << item->asked;
        return asked;
    };
    EXPECT_EQ(askedNow(), (QList<int>{1, 1, 1, 1, 0})) << "four start at once";

    items[2]->release();
    settle();
    EXPECT_EQ(askedNow(), (QList<int>{1, 1, 1, 1, 1})) << "the fifth starts when one of the four ends";
    EXPECT_FALSE(result);

    for (int i : {0, 4, 3, 1}) {
        items[i]->release();
        // Settling after each release keeps the finishing order fixed. Released together, the
        // items could finish their work on the pool in another order.
        settle();
    }
    ASSERT_TRUE(result);
    // The order of release, 2 and then 0, 4, 3, 1, and not the order in which the items were
    // passed in.
    EXPECT_EQ(*result, (QList<QUrl>{*items[2]->url, *items[0]->url, *items[4]->url, *items[3]->url, *items[1]->url}));
    EXPECT_EQ(stagingFolders(), before) << "readable files are used where they are: no staging folder is left";
}

TEST_F(ItemProviderDrop, WhatEachKindOfItemGivesBack)
{
    const QString readable = tree.file(QStringLiteral("here/report.pdf"), "pdf");
    const QUrl phone(QStringLiteral("wrenfold-device://phone-1/DCIM/IMG_0001.jpg"));
    const QUrl server(QStringLiteral("sftp://files.example.com/srv/notes.txt"));
    const QUrl web(QStringLiteral("https://example.com/page"));
    struct Case {
        const char *name;
        std::shared_ptr<FakeItem> item;
        std::optional<QUrl> sameURL;        ///< answered as it came
        std::optional<QString> landsAs;     ///< or fetched into the staging folder under this name
        QByteArray landed;
    };
    // An item that offers a URL and also has a file, to show when the file is asked for: only if
    // the URL cannot be used as it is.
    auto withBoth = [&](QUrl url, QString file) {
        std::shared_ptr<FakeItem> item = FakeItem::withURL(std::move(url));
        item->file = std::move(file);
        return item;
    };
    const Case cases[] = {
        {"a readable file", FakeItem::withURL(local(readable)), local(readable), {}, {}},
        {"an item on a phone", FakeItem::withURL(phone), phone, {}, {}},
        {"an item on a server", FakeItem::withURL(server), server, {}, {}},
        {"a web link and no file", FakeItem::withURL(web), {}, {}, {}},
        {"a web link with its contents", withBoth(web, tree.file(QStringLiteral("w/page.html"), "<html>")), {},
         QStringLiteral("page.html"), "<html>"},
        {"a missing file, with its contents", withBoth(local(tree("gone.txt")), tree.file(QStringLiteral("g/gone.txt"), "g")),
         {}, QStringLiteral("gone.txt"), "g"},
        {"contents only", FakeItem::withFile(tree.file(QStringLiteral("c/clip.png"), "png")), {}, QStringLiteral("clip.png"),
         "png"},
        {"neither", std::make_shared<FakeItem>(), {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        result.reset();
        // Taken again for each case, because the folders of earlier cases are still there.
        before = stagingFolders();
        const QList<QUrl> urls = resolve({c.item});
        const QString folder = c.landsAs ? staging() : QString();
        // Covers the cases that give nothing as well: a web link without a file must leave the
        // number of folders as it was.
        EXPECT_EQ(stagingFolders().size(), before.size() + (c.landsAs ? 1 : 0)) << "an empty staging folder goes";
        if (c.sameURL) {
            EXPECT_EQ(urls, QList<QUrl>{*c.sameURL});
            EXPECT_EQ(c.item->asked, 1) << "no file asked for";
        } else if (c.landsAs) {
            const QString landed = QDir(folder).filePath(*c.landsAs);
            EXPECT_EQ(urls, QList<QUrl>{local(landed)});
            EXPECT_EQ(contents(landed), c.landed);
            EXPECT_FALSE(QFile::exists(*c.item->file)) << "moved, not copied";
            // Exactly one entry, so no partial or temporary file stays behind beside the one that
            // landed.
            EXPECT_EQ(test::found(folder).size(), 1);
        } else {
            EXPECT_TRUE(urls.isEmpty());
        }
    }
}

// Items are fetched side by side into one folder: a second file of a name must never replace
// the first.
TEST_F(ItemProviderDrop, FilesOfOneNameAllLand)
{
    const QString first = tree.file(QStringLiteral("a/photo.jpg"), "first");
    const QString second = tree.file(QStringLiteral("b/photo.jpg"), "second");
    const QList<QUrl> urls = resolve({FakeItem::withFile(first), FakeItem::withFile(second)});
    const QString folder = staging();
    // The list is sorted, and a space comes before a full stop, so "photo 2.jpg" stands ahead of
    // "photo.jpg" although it landed second.
    EXPECT_EQ(test::found(folder), (QStringList{QStringLiteral("./photo 2.jpg"), QStringLiteral("./photo.jpg")}));
    EXPECT_EQ(urls, (QList<QUrl>{local(folder + QStringLiteral("/photo.jpg")), local(folder + QStringLiteral("/photo 2.jpg"))}));
    EXPECT_EQ(contents(folder + QStringLiteral("/photo.jpg")), "first");
    EXPECT_EQ(contents(folder + QStringLiteral("/photo 2.jpg")), "second");
}

TEST_F(ItemProviderDrop, MovesIntoStagingNeverReplace)
{
    // Eight moves of one name at once, from eight folders: eight files, each intact.
    const QString folder = tree.dir(QStringLiteral("staging"));
    std::vector<std::thread> movers;
    // Sized before the threads start, so each one writes to its own slot without a lock and
    // nothing is reallocated under them.
    std::vector<std::optional<QUrl>> landed(8);
    for (int i = 0; i < 8; ++i) {
        // Each file holds its own index, which later shows whose contents ended up under which
        // name.
        const QString source = tree.file(QStringLiteral("from %1/report.txt").arg(i), QByteArray::number(i));
        // i and source are copied because they are gone or changed by the time the thread reads
        // them; landed and folder outlive the join and can be taken by reference.
        movers.emplace_back([&, i, source] { landed[size_t(i)] = moveIntoStaging(local(source), local(folder)); });
    }
    for (std::thread &mover : movers)
        mover.join();
    QStringList expected{QStringLiteral("./report.txt")};
    // Numbering starts at 2: the first file keeps the plain name, and eight files reach "report
    // 8.txt".
    for (int n = 2; n <= 8; ++n)
        expected << QStringLiteral("./report %1.txt").arg(n);
    expected.sort();
    EXPECT_EQ(test::found(folder), expected);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(landed[size_t(i)]) << i;
        // Which thread gets which name differs from run to run, so the contents are checked
        // through the URL each move returned and not by number.
        EXPECT_EQ(contents(landed[size_t(i)]->toLocalFile()), QByteArray::number(i)) << i;
    }

    // A name taken after the look and before the move: the newcomer keeps it.
    struct Case {
        const char *name;
        const char *landsAs;
    };
    // The number goes before the last suffix only, hence "archive.tar 2.gz". The leading dot of
    // ".bashrc" does not start a suffix, so there the number goes at the end.
    const Case cases[] = {{"photo.jpg", "photo 2.jpg"},
                          {"notes", "notes 2"},
                          {".bashrc", ".bashrc 2"},
                          {"archive.tar.gz", "archive.tar 2.gz"}};
    const QString target = tree.dir(QStringLiteral("racing"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString source = tree.file(QStringLiteral("src/") + name, "mine");
        bool raced = false;
        // The third argument is called with the chosen target just before the move, which lets the
        // test put a rival file in exactly that place.
        const std::optional<QUrl> moved = moveIntoStaging(local(source), local(target), [&](const QString &, const QString &to) {
            // exchange() returns the old value, so the rival is made on the first try only. Taking
            // every name offered would leave the move without a free one. The exclusive create
            // also proves that nothing was at the chosen name until then.
            if (!std::exchange(raced, true)) {
                EXPECT_TRUE(platform::createFileExclusively(to, "theirs"));
            }
        });
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->toLocalFile(), target + u'/' + QString::fromUtf8(c.landsAs));
        // Both files have to survive: the rival under the wanted name, the moved one under the
        // next.
        EXPECT_EQ(contents(target + u'/' + name), "theirs");
        EXPECT_EQ(contents(moved->toLocalFile()), "mine");
    }
}

// Across file systems the file is copied, and the copy too lands only where nothing is.
TEST_F(ItemProviderDrop, ACopyAcrossFileSystemsTakesAFreeName)
{
    const QString folder = tree.dir(QStringLiteral("staging"));
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/wf-items-XXXXXX"));
    // Skips where /dev/shm is absent or not writable, or lies on the same device as the staging
    // folder: a plain move would do there, and the copy would not be tested.
    if (!elsewhere.isValid() || test::deviceOf(elsewhere.path()) == test::deviceOf(folder))
        GTEST_SKIP() << "no second file system to copy from";
    // Takes the wanted name beforehand, so the copy has to land as "scan 2.pdf".
    const QString held = tree.file(QStringLiteral("staging/scan.pdf"), "held");
    const QString source = elsewhere.filePath(QStringLiteral("scan.pdf"));
    // 3 << 20 is 3,145,728 bytes, all the same letter.
    ASSERT_TRUE(platform::createFileExclusively(source, QByteArray(3 << 20, 's')));
    const std::optional<QUrl> landed = moveIntoStaging(local(source), local(folder));
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->toLocalFile(), folder + QStringLiteral("/scan 2.pdf"));
    // The source is read again here, so unlike a move within one file system the copy leaves it in
    // place.
    EXPECT_TRUE(test::sameBytes(source, landed->toLocalFile()));
    EXPECT_EQ(contents(held), "held") << "the file already there is untouched";
}

TEST_F(ItemProviderDrop, AnItemPastItsLimitIsLeftOut)
{
    const std::shared_ptr<FakeItem> quick = FakeItem::withFile(tree.file(QStringLiteral("q/quick.txt"), "q"));
    const std::shared_ptr<FakeItem> slow = FakeItem::withFile(tree.file(QStringLiteral("s/slow.txt"), "s"), false);
    start({quick, slow});
    // The folder is already there while the slow item is pending, because the quick one has
    // landed. Its path is kept for the checks after the end.
    const QString folder = staging();
    EXPECT_FALSE(result);
    // The clock has not moved since the items were asked, so the limit can be given as an absolute
    // time: one millisecond short of it nothing may end, and at it the resolution must.
    time->advanceTo(kItemProviderTimeout - 1ms);
    settle();
    EXPECT_FALSE(result) << "the slow item still has time";
    EXPECT_EQ(preparingBegun, 1) << "the preparing row shows once the work lasts";
    time->advanceTo(kItemProviderTimeout);
    settle();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QList<QUrl>{local(folder + QStringLiteral("/quick.txt"))});
    EXPECT_EQ(service.preparingCount(), 0) << "and it ends with the resolution";

    // Its answer after all: the file lands and is left in the staging folder, nothing else.
    slow->release();
    settle();
    EXPECT_EQ(test::found(folder), (QStringList{QStringLiteral("./quick.txt"), QStringLiteral("./slow.txt")}));
    // The list handed out earlier must not grow when the late file lands.
    EXPECT_EQ(*result, QList<QUrl>{local(folder + QStringLiteral("/quick.txt"))});
    EXPECT_EQ(preparingBegun, 1);
}

TEST_F(ItemProviderDrop, NoItemsNoStagingFolderNoPreparingRow)
{
    start({});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(stagingFolders(), before);
    // Brings out a row whose delay was still running when the resolution ended; without moving the
    // clock the check below could not fail for that reason.
    time->advanceBy(1s);
    settle();
    EXPECT_EQ(preparingBegun, 0);

    // Items that all answer at once end before the row would show.
    const QString file = tree.file(QStringLiteral("now.txt"), "n");
    result.reset();
    EXPECT_EQ(resolve({FakeItem::withURL(local(file))}), QList<QUrl>{local(file)});
    time->advanceBy(1s);
    settle();
    EXPECT_EQ(preparingBegun, 0);
}

TEST_F(ItemProviderDrop, ItemsOfADrag)
{
    const QString file = tree.file(QStringLiteral("dragged.txt"), "d");
    const QUrl server(QStringLiteral("sftp://files.example.com/srv/notes.txt"));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One pixel of another colour in a corner, so a picture that came back blank or mirrored would
    // not compare equal.
    image.setPixel(0, 0, qRgb(255, 0, 0));

    struct Case {
        const char *name;
        std::function<void(QMimeData &)> fill;
        int providers;
        QList<QUrl> urls;           ///< answered as they came
        std::optional<QString> landsAs;
    };
    const Case cases[] = {
        {"URLs, one item each",
         [&](QMimeData &data) {
             // The text beside the URLs must not become an item of its own: two providers are
             // expected, not three.
             data.setUrls({local(file), server});
             data.setText(QStringLiteral("also text"));
         },
         2, {local(file), server}, {}},
        {"a picture alone", [&](QMimeData &data) { data.setImageData(image); }, 1, {}, QStringLiteral("Pasted Image.png")},
        {"text alone", [&](QMimeData &data) { data.setText(QStringLiteral("a line of text")); }, 1, {},
         QStringLiteral("Pasted Text.txt")},
        {"nothing usable", [&](QMimeData &data) { data.setData(QStringLiteral("application/x-other"), "x"); }, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        const QList<std::shared_ptr<ItemProvider>> providers = ItemProvider::fromMimeData(data);
        ASSERT_EQ(providers.size(), c.providers);
        // Without providers there is nothing to resolve; the count checked above is the whole test
        // for that case.
        if (providers.isEmpty())
            continue;
        result.reset();
        before = stagingFolders();
        const QList<QUrl> urls = resolve(providers);
        const QString folder = c.landsAs ? staging() : QString();
        if (!c.landsAs) {
            // In the order they were ready: a server URL needs no look at the disk.
            EXPECT_EQ(QSet<QUrl>(urls.cbegin(), urls.cend()), QSet<QUrl>(c.urls.cbegin(), c.urls.cend()));
            // The sets above would hide a URL that was given twice; the size does not.
            EXPECT_EQ(urls.size(), c.urls.size());
            EXPECT_EQ(stagingFolders(), before);
            continue;
        }
        const QString landed = folder + u'/' + *c.landsAs;
        EXPECT_EQ(urls, QList<QUrl>{local(landed)});
        EXPECT_EQ(test::found(folder), QStringList{QStringLiteral("./") + *c.landsAs});
        if (c.landsAs->endsWith(QLatin1String(".png"))) {
            // QImage compares formats as well as pixels, and a loaded PNG may have another format
            // than the original, so it is converted first. PNG loses nothing, so the pixels can be
            // compared exactly.
            EXPECT_EQ(QImage(landed).convertToFormat(QImage::Format_RGB32), image);
        } else {
            EXPECT_EQ(contents(landed), "a line of text");
        }
    }
}
