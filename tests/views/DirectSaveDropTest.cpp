// Drops from another program that writes its file only once told where (X11's direct-save
// protocol, as archive managers offer their entries): under a real X server with a window
// manager, a small program of the test's own drags such a file onto a pane's list with the
// mouse, and the file lands in the pane's folder; a source that reports a failure has it
// shown, and nothing of it is left.

#include "ListTableSupport.h"

#include "browser/IslandNotices.h"
#include "support/PointerDrags.h"
#include "support/RecordingIslandNotices.h"
#include "support/XDisplay.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSysInfo>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

class DirectSaveDrop : public ListTest
{
};

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST_F(DirectSaveDrop, TheFileLandsInTheFolderDroppedOnAndAFailureTheSourceReportsIsShown)
{
    QProcess manager;
    const auto stopManager = qScopeGuard([&] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    bool inChild = false;
    runUnderXvfbWithWindowManager("WF_DIRECT_SAVE_X11_CHILD", QStringLiteral("DirectSaveDrop.TheFileLandsInTheFolderDroppedOnAndAFailureTheSourceReportsIsShown"),
                                  manager, inChild);
    if (!inChild)
        return;

    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    const auto noNotices = qScopeGuard([] { IslandNotices::setShared(nullptr); });
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Inbox"));
    tree.file(QStringLiteral("Inbox/already.txt"), "here before");
    BrowserState pane(platform::fileUrl(folder));
    pane.setViewMode(ViewMode::list);
    ASSERT_TRUE(loadAndWait(pane));
    QWidget host;
    host.setWindowTitle(QStringLiteral("inbox"));
    host.resize(500, 300);
    host.move(40, 80);
    auto *view = new ListView(&pane, &host);
    view->resize(500, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Below the one row: the pane's own folder.
    const QPoint onTheList = host.mapToGlobal(QPoint(250, 220));

    LineChild peer;
    peer.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_directsave_peer"));
    ASSERT_TRUE(waitUntil([&] { return !peer.send(QStringLiteral("where")).startsWith(QLatin1String("at 0 0")); }, 20000));
    const QPoint source = centreOf(peer.send(QStringLiteral("where")));

    // Saved: the source writes where Wrenfold names, a staging folder of its own, and the file
    // goes on into the folder it was dropped on.
    ASSERT_EQ(peer.send(QStringLiteral("offer report.txt S the whole report")), QStringLiteral("armed"));
    dragWithTheMouse(source, onTheList);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/report.txt")); }, 30000))
        << peer.send(QStringLiteral("asked")).toStdString();
    QFile landed(folder + QStringLiteral("/report.txt"));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), "the whole report");
    const QString asked = peer.send(QStringLiteral("asked"));
    const QUrl address = QUrl::fromEncoded(asked.section(u' ', 1).toLatin1());
    EXPECT_EQ(address.scheme(), QStringLiteral("file")) << asked.toStdString();
    EXPECT_EQ(address.host(), QSysInfo::machineHostName().toLower()) << asked.toStdString();
    EXPECT_EQ(QFileInfo(address.path()).fileName(), QStringLiteral("report.txt"));
    EXPECT_NE(QFileInfo(address.path()).path(), folder) << "named the staging folder first";
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(address.path()); }, 30000)) << "moved on from the staging folder";
    EXPECT_TRUE(notices.shown.isEmpty());

    // Failed: the source half wrote it and answered "E". The person is told; nothing of it
    // stays, neither in the folder nor in the staging folder.
    ASSERT_EQ(peer.send(QStringLiteral("offer broken.txt E half of it")), QStringLiteral("armed"));
    dragWithTheMouse(source, onTheList);
    ASSERT_TRUE(waitUntil([&] { return !notices.shown.isEmpty(); }, 30000)) << peer.send(QStringLiteral("asked")).toStdString();
    EXPECT_EQ(notices.shown.first().title, QStringLiteral("Couldn\u2019t receive \u201Cbroken.txt\u201D"));
    EXPECT_EQ(notices.shown.first().subtitle, QStringLiteral("The program it was dragged from reported an error while saving it."));
    const QUrl failedAt = QUrl::fromEncoded(peer.send(QStringLiteral("asked")).section(u' ', 1).toLatin1());
    EXPECT_EQ(QFileInfo(failedAt.path()).fileName(), QStringLiteral("broken.txt"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(failedAt.path()).path())) << "the staging folder is gone";
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("already.txt"), QStringLiteral("report.txt")}));
}
