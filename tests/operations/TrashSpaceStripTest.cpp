// The Trash's space strip, drawn offscreen from the disk-space service's values, and the
// service's own measuring of the Trash and the home volume against find, stat and df.

#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "operations/widgets/TrashSpaceStrip.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "window/widgets/EnvironmentValues.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace wf::test {
namespace {

using Capacity = DiskSpaceService::Capacity;

/// The runs of the bar's middle row: the used part (gray at 55 %), the Trash (orange, opaque),
/// the rest (8 %), by their opacity; gaps are clear.
struct Runs {
    int used = 0;
    int trash = 0;
    int free = 0;
};

Runs measure(QWidget *bar)
{
    QImage image(bar->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    bar->render(&image, {}, {}, QWidget::RenderFlags(QWidget::DrawChildren));
    Runs runs;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        const int alpha = pixel.alpha();
        if (alpha >= 250 && pixel.red() > 200 && pixel.blue() < 60)
            ++runs.trash;
        else if (alpha >= 100 && alpha <= 180)
            ++runs.used;
        else if (alpha >= 8 && alpha <= 40)
            ++runs.free;
    }
    return runs;
}

class TrashSpaceStripTest : public PaneTest
{
protected:
    DiskSpaceService &disk = DiskSpaceService::shared();
    TempTree tree;
    std::optional<MountTable> table;
    std::unique_ptr<BrowserState> pane;
    QWidget window;
    TrashSpaceStrip *strip = nullptr;

    void SetUp() override
    {
        PaneTest::SetUp();
        // One volume without a Trash of its own: only the sandbox's home Trash is measured.
        table.emplace(tree.file(QStringLiteral("mountinfo"),
                                "40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8() + " rw - ext4 /dev/sdz1 rw\n"));
        MountTable::setShared(&*table);
        pane = std::make_unique<BrowserState>(local(tree.dir(QStringLiteral("start"))));
        auto *column = new QVBoxLayout(&window);
        strip = new TrashSpaceStrip(pane.get(), &window);
        column->addWidget(strip);
        column->addStretch(1);
        window.resize(700, 60);
    }
    void TearDown() override
    {
        settle();
        disk.setTrashBytes(std::nullopt);
        disk.setBootCapacity(std::nullopt);
        PaneTest::TearDown();
        MountTable::setShared(nullptr);
    }

    /// Shows the window and lets the measuring that showing starts end, so that the values a
    /// test sets are the last word.
    void show()
    {
        window.show();
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return !disk.isRefreshing(); }));
        runQueuedCalls();
    }
    void set(std::optional<qint64> trash, std::optional<Capacity> capacity)
    {
        disk.setTrashBytes(trash);
        disk.setBootCapacity(capacity);
        strip->finishFade();
        QCoreApplication::processEvents();
    }
    QWidget *bar() const { return strip->findChild<QWidget *>(QStringLiteral("trashSpaceBar")); }
    QWidget *rowWidget() const { return strip->findChild<QWidget *>(QStringLiteral("trashSpaceRow")); }
    QString text() const { return strip->findChild<QLabel *>(QStringLiteral("trashSpaceText"))->text(); }
};

TEST_F(TrashSpaceStripTest, ShowsOnlyWhileTheTrashHoldsSomethingAndFadesInAndOut)
{
    show();
    struct Row {
        std::optional<qint64> bytes;
        bool shown;
        QString size;
    };
    const QList<Row> rows{{std::nullopt, false, {}},
                          {0, false, {}},
                          {-1, false, {}},
                          {1, true, QStringLiteral("1 byte")},
                          {2LL << 30, true, QStringLiteral("2.15 GB")},
                          {0, false, {}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bytes.value_or(-2));
        disk.setTrashBytes(row.bytes);
        EXPECT_EQ(strip->showsRow(), row.shown);
        if (row.shown) {
            EXPECT_TRUE(rowWidget()->isVisible()) << "fading in";
        }
        strip->finishFade();
        EXPECT_EQ(rowWidget()->isVisible(), row.shown) << "after the fade";
        const QImage grabbed = strip->grab().toImage();
        if (!row.shown) {
            EXPECT_EQ(strip->sizeHint().height(), 0);
            continue;
        }
        EXPECT_GT(grabbed.height(), 0);
        EXPECT_TRUE(text().contains(QStringLiteral(">") + row.size + QStringLiteral("</span>"))) << text().toStdString();
        EXPECT_TRUE(text().contains(QStringLiteral("font-weight:600"))) << "the size is semibold";
        EXPECT_TRUE(text().startsWith(QStringLiteral("Trash is using ")));
        EXPECT_TRUE(text().endsWith(QStringLiteral(". Empty it to get that space back.")));
    }
}

TEST_F(TrashSpaceStripTest, TheBarShowsUsedSpaceTheTrashAndTheRest)
{
    show();
    struct Row {
        const char *name;
        std::optional<Capacity> capacity;
        qint64 trash;
        bool narrow;
        std::optional<Runs> runs; // none: no bar
    };
    const QList<Row> rows{
        // 130 px: 400 used of 1000 is 52 px, 100 of Trash 13 px, 2 px of gaps, 63 px free.
        {"shares", Capacity{1000, 500}, 100, false, Runs{52, 13, 63}},
        {"a few bytes on a large volume", Capacity{1'000'000'000'000, 500'000'000'000}, 1, false, Runs{65, 2, 61}},
        // available + Trash above the total: nothing used, the Trash keeps its share.
        {"stale values", Capacity{1000, 900}, 200, false, Runs{0, 26, 102}},
        {"no capacity", std::nullopt, 100, false, std::nullopt},
        {"narrow", Capacity{1000, 500}, 100, true, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        strip->setNarrow(row.narrow);
        set(row.trash, row.capacity);
        ASSERT_TRUE(strip->showsRow());
        EXPECT_EQ(bar()->isVisible(), row.runs.has_value());
        if (!row.runs)
            continue;
        EXPECT_EQ(bar()->size(), QSize(130, 6));
        const Runs runs = measure(bar());
        EXPECT_NEAR(runs.used, row.runs->used, 1);
        EXPECT_NEAR(runs.trash, row.runs->trash, 1);
        EXPECT_NEAR(runs.free, row.runs->free, 1);
        set(std::nullopt, std::nullopt);
    }
}

TEST_F(TrashSpaceStripTest, NarrowLeavesTheBarOut)
{
    show();
    set(100, Capacity{1000, 500});
    EXPECT_TRUE(bar()->isVisible());
    for (const bool narrow : {true, false}) {
        strip->setNarrow(narrow);
        QCoreApplication::processEvents();
        EXPECT_EQ(strip->narrow(), narrow);
        EXPECT_EQ(bar()->isVisible(), !narrow);
    }
}

// The line is never cut: it says the whole of it where that fits beside the bar and the
// link, else its first sentence, else that without the link; the bar and the link keep
// their sizes and the link stays on the row.
TEST_F(TrashSpaceStripTest, TheLineSaysWhatFitsWholeAndIsNeverCut)
{
    show();
    set(2LL << 30, Capacity{1000, 500});
    auto *text = strip->findChild<QLabel *>(QStringLiteral("trashSpaceText"));
    QWidget *link = strip->findChild<QWidget *>(QStringLiteral("trashSpaceLink"));
    const QString size = platform::formattedByteCount(2LL << 30);
    const QString whole = QStringLiteral("Trash is using %1. Empty it to get that space back.").arg(size);
    const QString brief = QStringLiteral("Trash is using %1.").arg(size);
    const auto plain = [&] { return QTextDocumentFragment::fromHtml(text->text()).toPlainText(); };
    QStringList said;
    // Down to the row that holds the bar and the first sentence; narrower rows are narrow
    // ones, whose bar the host leaves out.
    for (int width = 900; width >= 350; width -= 10) {
        SCOPED_TRACE(width);
        window.resize(width, 60);
        window.layout()->activate();
        rowWidget()->layout()->activate();
        EXPECT_EQ(bar()->size(), QSize(130, 6));
        EXPECT_TRUE(plain() == whole || plain() == brief) << plain().toStdString();
        EXPECT_GE(text->width(), text->sizeHint().width()) << "the text is cut";
        EXPECT_LE(text->geometry().right(), rowWidget()->width());
        if (link->isVisibleTo(strip)) {
            EXPECT_EQ(link->width(), link->sizeHint().width());
            EXPECT_LE(link->geometry().right(), rowWidget()->width()) << "the link stays whole on the row";
            EXPECT_GT(link->geometry().left(), text->geometry().right()) << "the link lies over the text";
        }
        const QString now = plain() + (link->isVisibleTo(strip) ? QStringLiteral(" +link") : QString());
        if (said.isEmpty() || said.back() != now)
            said << now;
    }
    EXPECT_EQ(said, (QStringList{whole + QStringLiteral(" +link"), brief + QStringLiteral(" +link"), brief}))
        << "the line gives way in that order";
    strip->setNarrow(true);
    window.resize(300, 60);
    window.layout()->activate();
    rowWidget()->layout()->activate();
    EXPECT_EQ(plain(), brief);
    EXPECT_GE(text->width(), text->sizeHint().width()) << "narrow, without the bar";
}

TEST_F(TrashSpaceStripTest, TheLinkLeadsToTheFreeUpSpacePage)
{
    show();
    set(100, Capacity{1000, 500});
    const QUrl before = pane->currentURL();
    QWidget *link = strip->findChild<QWidget *>(QStringLiteral("trashSpaceLink"));
    ASSERT_TRUE(link && link->isVisible());
    EXPECT_TRUE(link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(pane->currentURL(), DiskSpaceService::pageURL());
    EXPECT_EQ(pane->backStack(), QList<QUrl>{before});
}

TEST_F(TrashSpaceStripTest, AMeasurementCountsTheTrashAndTheHomeVolumeButTheStripAsksForNone)
{
    const QString trash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
    ASSERT_TRUE(trash.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
    QDir(trash).removeRecursively();
    const QString files = trash + QStringLiteral("/files");
    QDir().mkpath(files + QStringLiteral("/folder/inner"));
    for (const auto &[name, size] : {std::pair{"report.txt", 3000}, std::pair{"folder/a", 5}, std::pair{"folder/inner/b", 7},
                                     std::pair{"folder/.c", 11}}) {
        QFile out(files + u'/' + QLatin1String(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("/nowhere/at/all"), files + QStringLiteral("/.link")));
    // The oracle: the space the items take on the disk, which emptying frees (find's %b, in
    // 512-byte blocks), not the lengths they show: 3,000 bytes sit in a block of their own.
    const auto numbers = [](const ProcessResult &result) {
        QList<qint64> values;
        for (const QString &word : QString::fromUtf8(result.out).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            values.append(word.toLongLong());
        return values;
    };
    const auto allocatedBelow = [&](const QString &path) {
        qint64 total = 0;
        for (qint64 blocks : numbers(run(QStringLiteral("find"), {path, QStringLiteral("-not"), QStringLiteral("-type"), QStringLiteral("d"),
                                                                  QStringLiteral("-printf"), QStringLiteral("%b\n")})))
            total += blocks * 512;
        return total;
    };
    const qint64 allocated = allocatedBelow(files);
    ASSERT_GE(allocated, 3000);

    // Its hosts decide when the Trash is measured: showing it or a new listing asks for nothing.
    QSignalSpy measuring(&disk, &DiskSpaceService::isRefreshingChanged);
    show();
    tree.file(QStringLiteral("start/listed.txt"), "l");
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 1; }));
    runQueuedCalls();
    EXPECT_EQ(measuring.size(), 0);

    disk.refreshTrashSize(allTrashFolderURLs());
    settle();
    ASSERT_TRUE(disk.trashBytes().has_value());
    EXPECT_EQ(*disk.trashBytes(), allocated);
    ASSERT_TRUE(disk.bootCapacity().has_value());
    const QStringList df = QString::fromUtf8(run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size,avail"),
                                                                        QDir::homePath()}).out)
                               .split(u'\n', Qt::SkipEmptyParts)
                               .value(1)
                               .split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(df.size(), 2);
    EXPECT_EQ(disk.bootCapacity()->total, df.at(0).toLongLong());
    // Others write to the same disk meanwhile: what is available moves a little.
    EXPECT_NEAR(double(disk.bootCapacity()->available), df.at(1).toDouble(), double(disk.bootCapacity()->total) / 100);
}

TEST_F(TrashSpaceStripTest, AMeasurementAskedForWhileOneRunsFollowsIt)
{
    QList<QUrl> folders;
    // Of different block counts, so that the space tells the two apart.
    for (int size : {10, 20000}) {
        const QString folder = tree.dir(QStringLiteral("trash-%1").arg(size));
        tree.file(QStringLiteral("trash-%1/folder/data").arg(size), QByteArray(size, 'd'));
        folders.append(local(folder));
    }
    // The first walk waits in the pool's queue until both later calls are in: a fast pool
    // could otherwise finish it before the service is first looked at.
    HeldPool held(platform::ThreadPools::utility());
    disk.refreshTrashSize({folders.at(0)});
    EXPECT_TRUE(disk.isRefreshing());
    disk.refreshTrashSize({folders.at(1)});
    disk.refreshTrashSize({folders.at(1)});
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !disk.isRefreshing(); }));
    struct stat last {};
    ASSERT_EQ(::lstat(QFile::encodeName(tree(QStringLiteral("trash-20000/folder/data"))).constData(), &last), 0);
    EXPECT_EQ(disk.trashBytes(), qint64(last.st_blocks) * 512) << "the last folders asked for";
}

} // namespace
} // namespace wf::test
