/*
 * Checks what a tab pill does with files dragged over it or dropped on it, and the rules behind
 * that: which pages refuse drops, and when a drop moves or copies. Drag events are built by hand
 * and sent to the pill, whose drop handling leads to file operations. Those operations are
 * replaced by hooks that record the URLs and the target folder, so no file is moved or copied.
 * Hovering is tested in real time against the spring delay, so the waits are chosen around half a
 * second.
 */
#include "window/widgets/TabPill.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveService.h"
#include "operations/FileDropOperation.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "sidebar/SidebarRowDrop.h"
#include "window/TabContextMenuView.h"

#include "TabStripFixture.h"

#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QTest>

namespace wf::test {
namespace {

class TabPillDropTest : public TabStripFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the hooks live strictly inside
        // its lifetime.
        TabStripFixture::SetUp();
        // The hooks are set through static functions and capture this fixture, so they outlive the
        // test unless cleared. TearDown replaces each with an empty one; otherwise a later test
        // could call into a destroyed object.
        FileOperations::setTransferForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *,
                                                     FileTransferKind) { transferred << std::pair(urls, folder); });
        FileOperations::setCopyForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *) {
            copied << std::pair(urls, folder);
        });
        setCopyArchiveEntriesForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *) {
            entriesCopied << std::pair(urls, folder);
        });
    }
    void TearDown() override
    {
        FileOperations::setTransferForTesting({});
        FileOperations::setCopyForTesting({});
        setCopyArchiveEntriesForTesting({});
        // Also reset here, so that a drag started by one test does not count as still running in
        // the next.
        ArchiveEntryPromise::setDragInProgress(false);
        TabStripFixture::TearDown();
    }
    // The index must be valid; the reference is to the app's own tab, not a copy.
    BrowserState &tabAt(int index) { return *app->tabs().at(index); }

    static std::unique_ptr<QMimeData> files(const QList<QUrl> &urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    /// A drag entering the pill: whether it was accepted.
    static bool enter(TabPill &pill, const QMimeData &data)
    {
        // The event only points to the data, so the caller keeps it alive. sendEvent() delivers
        // before returning, which is why the accepted flag can be read straight away.
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&pill, &event);
        return event.isAccepted();
    }
    static void leave(TabPill &pill)
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&pill, &event);
    }
    // Offers both copy and move unless a test narrows it, which is how a source that forbids
    // moving is imitated.
    static void drop(TabPill &pill, const QMimeData &data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDropEvent event(QPointF(10, 10), actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&pill, &event);
    }

    // One list per route, each holding the URLs and target folder of every call, so a test can
    // also see that the other routes were not taken.
    QList<std::pair<QList<QUrl>, QUrl>> transferred, copied, entriesCopied;
};

TEST(TabPillDrop, VirtualPagesRefuseDropsAndFoldersTakeThem)
{
    const auto page = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    // Pages below a virtual one, such as a single tag, refuse as well. The mail attachments page
    // does not, nor do remote and ordinary local folders.
    const std::pair<QUrl, bool> cases[] = {
        {page("/__wrenfold__/Home"), true},          {page("/__wrenfold__/Recents"), true},
        {page("/__wrenfold__/Shared"), true},        {page("/__wrenfold__/Free Up Space"), true},
        {page("/__wrenfold__/Activity"), true},      {page("/__wrenfold__/Activity/work"), true},
        {page("/__wrenfold__/Pinned"), true},        {page("/__wrenfold__/Tags"), true},
        {page("/__wrenfold__/Tags/Red"), true},      {page("/__wrenfold__/Mail Attachments"), false},
        {QUrl(QStringLiteral("sftp://host/srv")), false}, {page("/home"), false},
    };
    for (const auto &[url, refuses] : cases)
        EXPECT_EQ(TabContextMenuView::isVirtualPage(url), refuses) << qPrintable(url.toString());
}

TEST_F(TabPillDropTest, ARefusingPillShowsNoOutlineAndTakesNothing)
{
    app->addTab(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Home")));
    // The hovered tab must not be the active one, or spring loading could not be noticed.
    app->selectTab(tabAt(0).id());
    TabPill home(*app, tabAt(1));
    EXPECT_TRUE(home.refusesDrops());
    const auto data = files({local(tree.file(QStringLiteral("a.txt")))});
    EXPECT_FALSE(enter(home, *data));
    EXPECT_FALSE(home.isDropTargeted());
    // Asks for the outline directly, past the drag events: the refusal has to hold in the setter
    // too.
    home.setDropTargeted(true);
    EXPECT_FALSE(home.isDropTargeted()) << "never targeted";
    // Longer than the 0.5 s delay, so a timer started by mistake would have fired by now.
    QTest::qWait(700);
    EXPECT_NE(app->activeTabID(), tabAt(1).id()) << "no spring loading";
}

TEST_F(TabPillDropTest, HoveringForTheSpringDelaySelectsTheTab)
{
    app->addTab(at(QStringLiteral("second")));
    app->selectTab(tabAt(0).id());
    TabPill pill(*app, tabAt(1));
    const auto data = files({local(tree.file(QStringLiteral("a.txt")))});

    // Leaving after half the delay: nothing.
    ASSERT_TRUE(enter(pill, *data));
    EXPECT_TRUE(pill.isDropTargeted());
    QTest::qWait(250);
    leave(pill);
    EXPECT_FALSE(pill.isDropTargeted());
    // 250 ms and 500 ms make 750 ms since the drag entered, past the delay. The tab stays
    // unselected only because leaving cancelled the timer.
    QTest::qWait(500);
    EXPECT_EQ(app->activeTabID(), tabAt(0).id());

    // Staying 0.5 s: the tab becomes active.
    ASSERT_TRUE(enter(pill, *data));
    // Keeps processing events and checks repeatedly, up to three times the delay, so a slow
    // machine does not fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(app->activeTabID(), tabAt(1).id(), 1500);

    // Spring loading switched off: no selection, but the outline still shows.
    app->selectTab(tabAt(0).id());
    // Ends the previous hover and puts the pill's own active state back, so the next entry starts
    // afresh.
    leave(pill);
    pill.setActive(false);
    defaults.setBool(QString::fromLatin1(FileDropOperation::kSpringingEnabledKey), false);
    ASSERT_TRUE(enter(pill, *data));
    EXPECT_TRUE(pill.isDropTargeted());
    QTest::qWait(700);
    EXPECT_EQ(app->activeTabID(), tabAt(0).id());
}

TEST_F(TabPillDropTest, DroppedFilesGoIntoTheTabsFolderByTheDropRule)
{
    app->addTab(at(QStringLiteral("second")));
    app->selectTab(tabAt(0).id());
    TabPill pill(*app, tabAt(1));
    const QUrl file = local(tree.file(QStringLiteral("a.txt")));
    const QUrl folder = tabAt(1).currentURL();
    auto data = files({file, QUrl(QStringLiteral("https://example.com/page"))});

    ASSERT_TRUE(enter(pill, *data));
    drop(pill, *data);
    // The operation may start after the drop event has returned, so the test waits for the record
    // instead of reading it at once.
    ASSERT_TRUE(waitUntil([&] { return !transferred.isEmpty(); }));
    EXPECT_EQ(transferred.first().first, QList{file}) << "non-file URLs are left out";
    EXPECT_EQ(transferred.first().second, folder);
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(app->activeTabID(), tabAt(0).id()) << "a drop does not switch tabs";
    EXPECT_FALSE(pill.isDropTargeted());

    // A source that allows no move gets a copy.
    ASSERT_TRUE(enter(pill, *data));
    // Same data and folder as before; only the allowed actions differ, so the change of route
    // comes from them alone.
    drop(pill, *data, Qt::CopyAction);
    ASSERT_TRUE(waitUntil([&] { return !copied.isEmpty(); }));
    EXPECT_EQ(copied.first(), std::pair(QList{file}, folder));

    // An archive entry travels as its entry URL, and the files its drag offers other
    // applications are never asked for.
    int asked = 0;
    // Would succeed if called, so an unwanted request shows up in the count and not as a failed
    // drop.
    ArchiveExtraction::setMaterializeForTesting([&](const QList<QUrl> &) {
        ++asked;
        return QtFuture::makeReadyFuture(ArchiveExtraction::Result(QList<QUrl>{file}));
    });
    // Answers that no password is needed, so the drop does not stop to ask for one.
    ArchiveBrowser::shared().setNeedsPasswordForTesting([](const QUrl &) { return false; });
    // Runs on an early return from a failed assertion too. It is declared after the counter, so it
    // is destroyed first and the hook never refers to a dead variable.
    const auto restore = qScopeGuard([] {
        ArchiveExtraction::setMaterializeForTesting({});
        ArchiveBrowser::shared().setNeedsPasswordForTesting({});
    });
    FileItem entry;
    entry.url = QUrl(QStringLiteral("wrenfold-archive:///d/a.zip/inner/b.txt"));
    entry.size = 3;
    std::unique_ptr<QMimeData> entries(ArchiveEntryPromise::make({&entry}));
    ASSERT_TRUE(entries && entries->hasUrls());
    ASSERT_TRUE(enter(pill, *entries));
    drop(pill, *entries);
    ASSERT_TRUE(waitUntil([&] { return !entriesCopied.isEmpty(); }));
    EXPECT_EQ(entriesCopied.first(), std::pair(QList{entry.url.toUrl()}, folder));
    EXPECT_EQ(asked, 0);
}

TEST(FileDropOperation, ResolvesMoveOrCopyFromTheKeysAndTheFileSystem)
{
    test::TempTree tree;
    // The file and the target folder are in one temporary tree, which gives the same file system
    // case.
    const QUrl here = platform::fileUrl(tree.file(QStringLiteral("a.txt")));
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("in")));
    const QUrl elsewhere = platform::fileUrl(QStringLiteral("/proc/self/status")); // procfs: another file system
    const QUrl mail = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/x/y.pdf"));
    using Op = FileDropOperation;
    struct Case {
        const char *name;
        QList<QUrl> urls;
        Qt::KeyboardModifiers keys;
        Op::Value result;
    };
    // Without keys, one file from another file system turns the whole drop into a copy, and an
    // empty list copies as well. Shift forces a move only when alone: adding Ctrl gives a copy.
    // The keypad flag is ignored, and files from the mail storage are copied even with Shift.
    const Case cases[] = {
        {"same file system, no key", {here}, {}, Op::move},
        {"another file system, no key", {here, elsewhere}, {}, Op::copy},
        {"nothing dropped", {}, {}, Op::copy},
        {"Shift alone", {elsewhere}, Qt::ShiftModifier, Op::move},
        {"Ctrl alone", {here}, Qt::ControlModifier, Op::copy},
        {"Alt", {here}, Qt::AltModifier, Op::copy},
        {"Shift and Ctrl", {here}, Qt::ShiftModifier | Qt::ControlModifier, Op::copy},
        {"Meta", {here}, Qt::MetaModifier, Op::copy},
        {"a keypad key counts as none", {here}, Qt::KeypadModifier, Op::move},
        {"from the mail storage, with Shift", {mail}, Qt::ShiftModifier, Op::copy},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Op::resolve(c.urls, folder, c.keys).value, c.result) << c.name;
}

TEST(SidebarRowDrop, LoadsTheUrlsInOrder)
{
    QMimeData data;
    // Out of alphabetical order and with a web address, to show that nothing is sorted or filtered
    // at this step, unlike in a drop on a pill.
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/b")), QUrl::fromLocalFile(QStringLiteral("/a")),
                           QUrl(QStringLiteral("https://example.com"))};
    data.setUrls(urls);
    EXPECT_EQ(SidebarRowDrop::urls(data), urls);
    EXPECT_TRUE(SidebarRowDrop::urls(QMimeData()).isEmpty());
}

} // namespace
} // namespace wf::test
