// Dragging entries out of real archives: what the drag carries, when its files are made (only
// for a receiver that asks, once), which drags offer files at all, and that the app's own drop
// targets read the entries instead and extract nothing before the drop.

#include "ListTableSupport.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveFixtures.h"
#include "archives/ArchiveService.h"
#include "operations/ArchiveJobQueueService.h"
#include "operations/FileTransferService.h"
#include "operations/ItemProviderDrop.h"
#include "operations/PendingDrop.h"
#include "platform/AlertService.h"
#include "platform/TimeSource.h"
#include "sidebar/SidebarRowDrop.h"
#include "sidebar/SidebarSectionDrop.h"
#include "sidebar/TreeRowDrop.h"
#include "support/TaskSupport.h"
#include "support/XvfbChild.h"
#include "views/widgets/EmptyStateView.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;
using namespace wf::test;

namespace {

QByteArray contentOf(const QUrl &url)
{
    QFile file(platform::localPathOrEmpty(url));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ArchiveEntryDrag : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        ArchiveBrowser::shared().clearForTesting();
        ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
        FileTransferService::setShared(&service);
        ArchiveJobQueueService::install();
        platform::AlertService::shared().clearShown();
        ArchiveEntryPromise::setDragInProgress(false);
    }
    void TearDown() override
    {
        drainPools();
        ArchiveExtraction::setMaterializeForTesting({});
        setCopyArchiveEntriesForTesting({});
        ArchiveBrowser::setPasswordPromptForTesting({});
        ArchiveBrowser::shared().setNeedsPasswordForTesting({});
        ArchiveBrowser::shared().clearForTesting();
        FileTransferService::setShared(nullptr);
        platform::AlertService::shared().clearShown();
        ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
        ArchiveEntryPromise::setDragInProgress(false);
        ListTest::TearDown();
    }

    /// A zip made by Python holding `entries` (name → size of zero bytes, or the bytes given).
    QString zipOf(const QString &name, const QList<std::pair<QString, QByteArray>> &entries)
    {
        const QString archive = tree(name);
        QStringList arguments{archive};
        for (const auto &[inner, bytes] : entries)
            arguments << inner << QString::fromLatin1(bytes.toBase64());
        python(QStringLiteral("import base64, sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                              "    for n, b in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                              "        data = base64.b64decode(b)\n"
                              "        z.writestr(n, b'\\0' * int(data[1:]) if data.startswith(b'#') else data)\n"),
               arguments);
        return archive;
    }
    /// The rows a pane shows inside the archive's folder `inner`.
    static QList<FileItem> listing(const QString &archive, const QString &inner = {})
    {
        QFuture<ArchiveBrowser::Listing> listed = ArchiveBrowser::shared().items(ArchiveBrowser::entryURL(localUrl(archive), inner), false);
        EXPECT_TRUE(waitUntil([&] { return listed.isFinished(); }, 30000));
        if (!listed.isFinished() || listed.resultCount() == 0 || !listed.result()) {
            ADD_FAILURE() << "the archive was not listed";
            return {};
        }
        return *listed.result();
    }
    static const FileItem *named(const QList<FileItem> &items, const QString &name)
    {
        const auto found = std::ranges::find_if(items, [&](const FileItem &item) { return item.name == name; });
        return found == items.end() ? nullptr : &*found;
    }

    FileTransferService service{platform::TimeSource::system()};
    TempTree tree;
};

/// A size of zero bytes for zipOf().
QByteArray zeros(qint64 size)
{
    return '#' + QByteArray::number(size);
}

} // namespace

TEST_F(ArchiveEntryDrag, TheFilesAreMadeOnlyWhenAskedForAndOnceForTheWholeDrag)
{
    const QString zip = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("b.txt"), "beta"}});
    const QList<FileItem> rows = listing(zip);
    const FileItem *a = named(rows, QStringLiteral("a.txt"));
    const FileItem *b = named(rows, QStringLiteral("b.txt"));
    ASSERT_TRUE(a && b);
    const int before = ArchiveReader::extractCountForTesting();

    std::unique_ptr<QMimeData> data(ArchiveEntryPromise::make({a, b}));
    ASSERT_TRUE(data);
    EXPECT_TRUE(ArchiveEntryPromise::dragInProgress());
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(ArchiveEntryPromise::kMimeType)));
    EXPECT_TRUE(data->hasUrls()) << "small entries are offered to other applications";
    EXPECT_EQ(ArchiveEntryPromise::entryURLs(*data), (QList<QUrl>{a->url, b->url}));
    EXPECT_EQ(ArchiveReader::extractCountForTesting(), before) << "nothing is extracted for a drag that nobody asks";

    const QList<QUrl> files = data->urls();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(contentOf(files.at(0)), QByteArray("alpha"));
    EXPECT_EQ(contentOf(files.at(1)), QByteArray("beta"));
    EXPECT_EQ(ArchiveBrowser::archiveEntryURL(files.at(0)), a->url) << "a copy knows its entry";
    const int afterFirstAsk = ArchiveReader::extractCountForTesting();
    EXPECT_GT(afterFirstAsk, before);

    // Asked again, as a receiver does for each type it may take: the same files, no extraction.
    EXPECT_EQ(data->urls(), files);
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), files.at(0).toEncoded() + "\r\n" + files.at(1).toEncoded() + "\r\n");
    EXPECT_EQ(ArchiveReader::extractCountForTesting(), afterFirstAsk);

    // The drag's end clears the flag, whatever the drop did.
    handleDragEnded(Qt::IgnoreAction, true);
    EXPECT_FALSE(ArchiveEntryPromise::dragInProgress());
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

TEST_F(ArchiveEntryDrag, OnlySmallEntriesOfKnownSizeThatNeedNoPasswordAreOfferedAsFiles)
{
    const QString sizes = zipOf(QStringLiteral("sizes.zip"), {{QStringLiteral("small.txt"), "s"},
                                                              {QStringLiteral("limit.bin"), zeros(ArchiveEntryPromise::kMostOfferedAsFiles)},
                                                              {QStringLiteral("large.bin"), zeros(70LL * 1024 * 1024)},
                                                              {QStringLiteral("half1.bin"), zeros(40LL * 1024 * 1024)},
                                                              {QStringLiteral("half2.bin"), zeros(40LL * 1024 * 1024)},
                                                              {QStringLiteral("folder/inner.txt"), "i"}});
    tree.file(QStringLiteral("plain/docs/notes.txt"), "notes");
    const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && zip -q -r -P secret \"$1\" docs"),
                                                            tree(QStringLiteral("plain")), tree(QStringLiteral("locked.zip"))});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();
    const QList<FileItem> rows = listing(sizes);
    const QList<FileItem> lockedRows = listing(tree(QStringLiteral("locked.zip")), QStringLiteral("docs"));

    struct Case {
        const char *name;
        QList<const FileItem *> items;
        bool offered;
    };
    const auto row = [&](const char *name) { return named(rows, QString::fromUtf8(name)); };
    const Case cases[] = {
        {"a small entry", {row("small.txt")}, true},
        {"an entry of exactly 64 MiB", {row("limit.bin")}, true},
        {"a 70 MiB entry", {row("large.bin")}, false},
        {"two entries of 80 MiB together", {row("half1.bin"), row("half2.bin")}, false},
        {"a folder, whose size is not known", {row("folder")}, false},
        {"a small entry with a large one", {row("small.txt"), row("large.bin")}, false},
        {"an entry whose password was not typed", {named(lockedRows, QStringLiteral("notes.txt"))}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::ranges::none_of(c.items, [](const FileItem *item) { return item == nullptr; }));
        std::unique_ptr<QMimeData> data(ArchiveEntryPromise::make(c.items));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->formats().contains(QStringLiteral("text/uri-list")), c.offered);
        EXPECT_EQ(ArchiveEntryPromise::entryURLs(*data).size(), c.items.size()) << "the app's own targets always get the entries";
    }

    // Once its password is typed, the encrypted entry is offered too, and its file holds its bytes.
    ArchiveBrowser::setPasswordPromptForTesting([](const QUrl &, bool) -> std::optional<QString> { return QStringLiteral("secret"); });
    const FileItem *notes = named(lockedRows, QStringLiteral("notes.txt"));
    ASSERT_TRUE(finish(copiesOfArchiveEntries({notes->url})).size() == 1);
    std::unique_ptr<QMimeData> unlocked(ArchiveEntryPromise::make({notes}));
    ASSERT_TRUE(unlocked && unlocked->hasUrls());
    ArchiveBrowser::setPasswordPromptForTesting([](const QUrl &, bool) -> std::optional<QString> {
        ADD_FAILURE() << "a drag never asks for a password";
        return std::nullopt;
    });
    const QList<QUrl> files = unlocked->urls();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(contentOf(files.first()), QByteArray("notes"));
}

// Every reader of a drop the app has reads the entries and never the drag's files, whose
// making would extract them: the sidebar's rows, folder tree and sections, the pinned items,
// the views' drop, the empty-folder view and the zone that takes items.
TEST_F(ArchiveEntryDrag, TheAppsOwnDropTargetsReadTheEntriesAndNeverAskForTheFiles)
{
    int asked = 0;
    const QString made = tree.file(QStringLiteral("made/a.txt"), "a");
    ArchiveExtraction::setMaterializeForTesting([&](const QList<QUrl> &) {
        ++asked;
        return QtFuture::makeReadyFuture(ArchiveExtraction::Result(QList<QUrl>{localUrl(made)}));
    });
    ArchiveBrowser::shared().setNeedsPasswordForTesting([](const QUrl &) { return false; });
    FileItem entry;
    entry.url = ArchiveBrowser::entryURL(localUrl(tree(QStringLiteral("x.zip"))), QStringLiteral("a.txt"));
    entry.name = QStringLiteral("a.txt");
    entry.size = 1;
    std::unique_ptr<QMimeData> data(ArchiveEntryPromise::make({&entry}));
    ASSERT_TRUE(data && data->hasUrls());
    const QList<QUrl> entries{entry.url};
    const QString folder = tree.dir(QStringLiteral("into"));

    EXPECT_TRUE(PendingDrop::fileURLs(*data).isEmpty());
    EXPECT_EQ(ArchiveEntryPromise::droppedURLs(*data), entries);
    EXPECT_TRUE(ItemProvider::fromMimeData(*data).isEmpty());

    EXPECT_EQ(SidebarRowDrop::dragKind(*data), SidebarRowDrop::DragKind::files);
    EXPECT_EQ(SidebarRowDrop::urls(*data), entries);
    QList<QUrl> performed;
    SidebarRowDrop::Delegate row;
    SidebarRowDrop::Targets targets;
    row.targets = &targets;
    row.isFolder = true;
    row.rowHeight = 28;
    row.performFiles = [&](const QList<QUrl> &urls) { performed = urls; };
    EXPECT_TRUE(row.validate(*data));
    row.entered(*data, 14);
    EXPECT_EQ(row.updated(*data, 14), Qt::CopyAction);
    EXPECT_TRUE(row.perform(*data, 14));
    EXPECT_EQ(performed, entries);

    performed.clear();
    bool targeted = false;
    TreeRowDrop treeRow;
    treeRow.targeted = &targeted;
    treeRow.performFiles = [&](const QList<QUrl> &urls) { performed = urls; };
    EXPECT_FALSE(TreeRowDrop::isSectionDrag(*data));
    EXPECT_TRUE(treeRow.validate(*data));
    treeRow.entered(*data, 4);
    EXPECT_TRUE(targeted);
    EXPECT_TRUE(treeRow.performDrop(*data, 4));
    EXPECT_EQ(performed, entries);

    bool pinTargeted = false;
    SectionReorderDrop section;
    section.pinsFiles = true;
    section.pinTargeted = &pinTargeted;
    section.perform = [](const QString &, bool) { ADD_FAILURE() << "entries are no section"; };
    EXPECT_FALSE(SectionReorderDrop::carriesFiles(*data));
    EXPECT_FALSE(section.validate(*data)) << "entries are pinned nowhere";

    // The empty-folder view copies the entries when they are dropped.
    QList<std::pair<QList<QUrl>, QUrl>> copied;
    setCopyArchiveEntriesForTesting([&](const QList<QUrl> &urls, const QUrl &into, platform::UndoManager *) { copied.append({urls, into}); });
    EmptyStateView empty(localUrl(folder), {}, nullptr, nullptr, {});
    empty.resize(400, 300);
    const QPoint middle(200, 150);
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&empty, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(middle, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&empty, &move);
    QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&empty, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "Shift never moves entries";
    ASSERT_TRUE(waitUntil([&] { return !copied.isEmpty(); }));
    EXPECT_EQ(copied.first(), std::pair(entries, localUrl(folder)));

    EXPECT_EQ(asked, 0) << "no target of the app asked for the files";
    // What another application does, for contrast: it asks, and the files are made.
    EXPECT_EQ(data->urls(), QList<QUrl>{localUrl(made)});
    EXPECT_EQ(asked, 1);
}

TEST_F(ArchiveEntryDrag, HoveredThenDroppedOnAPaneTheEntriesAreExtractedOnceAtTheDrop)
{
    const QString zip = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "alpha"}});
    tree.dir(QStringLiteral("pane/sub"));
    const FileItem *a = nullptr;
    const QList<FileItem> rows = listing(zip);
    a = named(rows, QStringLiteral("a.txt"));
    ASSERT_TRUE(a);
    ListPane list(tree(QStringLiteral("pane")));
    auto *table = qobject_cast<ContextMenuTableView *>(list.coordinator()->tableView());
    ASSERT_TRUE(table);
    std::unique_ptr<QMimeData> data(ArchiveEntryPromise::make({a}));
    ASSERT_TRUE(data && data->hasUrls());
    const int before = ArchiveReader::extractCountForTesting();

    // Below the rows: the pane's own folder. Shift held: still a copy.
    const QPoint point(10, table->viewport()->height() - 4);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    for (int step = 0; step < 3; ++step) {
        QDragMoveEvent move(point, offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    }
    EXPECT_EQ(ArchiveReader::extractCountForTesting(), before) << "hovering extracts nothing";
    QDropEvent drop(QPointF(point), offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(table->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    const QString landed = tree(QStringLiteral("pane/a.txt"));
    ASSERT_TRUE(waitUntil([&] { return contentOf(localUrl(landed)) == QByteArray("alpha"); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return service.operations().size() == 1 && service.operations().first().finishedAt.has_value(); }, 60000));
    EXPECT_EQ(ArchiveReader::extractCountForTesting() - before, 1) << "one extraction, the drop's: the files were never asked for";
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

// Under a real X server with openbox: a row of an archive listing dragged with the mouse onto a
// GTK program. It is handed a file whose bytes are the entry's.
TEST_F(ArchiveEntryDrag, AnotherApplicationTakesTheDraggedEntryAsAFileWithItsBytes)
{
    static constexpr char kFlag[] = "WF_ARCHIVE_DRAG_X11_CHILD";
    if (!qEnvironmentVariableIsSet(kFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        for (const char *program : {"openbox", "xprop"}) {
            if (!hasProgram(QLatin1String(program)))
                GTEST_SKIP() << program << " is not installed";
        }
        if (run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '3.0')")}).exitCode != 0)
            GTEST_SKIP() << "python3-gi with GTK 3 is not installed";
        expectPassesUnderXvfb(kFlag, QStringLiteral("ArchiveEntryDrag.AnotherApplicationTakesTheDraggedEntryAsAFileWithItsBytes"),
                              QStringLiteral("1280x800x24"));
        return;
    }

    QProcess manager;
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(10000));
    const auto stopManager = qScopeGuard([&] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    ASSERT_TRUE(waitUntil([] {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).out.contains("window id");
    }, 20000)) << "openbox did not come up";

    const QString zip = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "alpha from the archive"}});
    BrowserState pane(ArchiveBrowser::entryURL(localUrl(zip), QString()));
    pane.setViewMode(ViewMode::list);
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && !pane.items().isEmpty(); }, 30000));
    QWidget host;
    host.setWindowTitle(QStringLiteral("archive"));
    host.resize(500, 300);
    host.move(40, 80);
    auto *view = new ListView(&pane, &host);
    view->resize(500, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto *table = qobject_cast<ContextMenuTableView *>(view->coordinator()->tableView());
    ASSERT_TRUE(table);
    int row = -1;
    ASSERT_TRUE(waitUntil([&] {
        for (int at = 0; at < view->coordinator()->rowCount(); ++at) {
            if (const FileItem *item = view->coordinator()->itemAt(at); item && item->name == QStringLiteral("a.txt"))
                row = at;
        }
        return row >= 0;
    }, 20000));

    QProcess receiver;
    receiver.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(WF_SOURCE_DIR "/tests/views/fixtures/archive_drop_receiver.py"),
                                                         QStringLiteral("700"), QStringLiteral("100")});
    ASSERT_TRUE(receiver.waitForStarted(10000));
    const auto stopReceiver = qScopeGuard([&] {
        receiver.terminate();
        receiver.waitForFinished(5000);
    });
    QByteArray said;
    const auto heard = [&](const QByteArray &what) {
        return waitUntil([&] {
            said += receiver.readAllStandardOutput();
            return said.contains(what);
        }, 30000);
    };
    ASSERT_TRUE(heard("ready\n")) << receiver.readAllStandardError().constData();

    // The pointer is driven from a child of its own: once the drag starts, this thread is inside
    // the drag's loop until it ends.
    const QPoint from = table->viewport()->mapToGlobal(table->visualRect(view->coordinator()->index(row, 0)).center());
    const QPoint to(850, 240);
    const QString script = QStringLiteral(
        "xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.2;"
        "for i in $(seq 1 30); do xdotool mousemove $((%1 + (%3 - %1) * i / 30)) $((%2 + (%4 - %2) * i / 30)); sleep 0.05; done;"
        "sleep 0.5; xdotool mouseup 1")
                               .arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
    QProcess pointer;
    pointer.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(pointer.waitForStarted(10000));
    ASSERT_TRUE(heard("uri ")) << said.constData() << receiver.readAllStandardError().constData();
    ASSERT_TRUE(waitUntil([&] { return pointer.state() == QProcess::NotRunning; }, 30000));

    const QByteArray line = said.mid(said.indexOf("uri ") + 4).split('\n').first();
    const QUrl got = QUrl::fromEncoded(line);
    ASSERT_TRUE(got.isLocalFile()) << line.constData();
    EXPECT_EQ(contentOf(got), QByteArray("alpha from the archive"));
    EXPECT_EQ(ArchiveBrowser::archiveEntryURL(got), ArchiveBrowser::entryURL(localUrl(zip), QStringLiteral("a.txt")));
    EXPECT_TRUE(waitUntil([] { return !ArchiveEntryPromise::dragInProgress(); }, 10000)) << "the drag's end clears the flag";
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}
