// Files carried between the two sides of a server split, through the real SFTP session to an
// sshd on 127.0.0.1: an upload dropped on the server list, a download dropped on the local
// list, a drop on a server tree row; and a server that accepts and never answers, or refuses.

#include "LoadTestSupport.h"

#include "model/locations/ServerStore.h"
#include "operations/FileTransferService.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/SFTPProvider.h"
#include "remote/TrustStore.h"
#include "remote/widgets/ServerSideTree.h"
#include "remote/widgets/ServerSplitSide.h"
#include "remote/widgets/ServerSplitView.h"
#include "browser/widgets/BrowserView.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeStore.h"
#include "support/LoopbackPorts.h"
#include "support/LoopbackSshd.h"
#include "support/LoopbackTrust.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/ListView.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QAbstractButton>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

/// Files dropped on `target` at `at` (in its coordinates), as a drag from another view would.
bool dropOn(QWidget *target, QPoint at, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

/// Whether `cmp` finds the two files the same.
bool sameBytes(const QString &a, const QString &b)
{
    return QFileInfo::exists(a) && QFileInfo::exists(b) && run(QStringLiteral("cmp"), {a, b}).exitCode == 0;
}

class ServerSplitOverSsh : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        // The real listings: through the session the registry opens from the saved server.
        RemoteSessionRegistry::shared().setListSourceForTesting({});
        if (!sshd.skipReason.isEmpty())
            GTEST_SKIP() << sshd.skipReason.toStdString();
        ASSERT_TRUE(trustLoopbackHostKey(sshd.hostPublicKeyPath()));
        connection.name = QStringLiteral("Loopback");
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = sshd.port();
        connection.user = LoopbackSshd::userName();
        connection.authMethod = RemoteAuthMethod::key;
        connection.privateKeyPath = sshd.clientKeyPath();
        ServerStore::shared().setConnections({connection});

        folder = tree.dir(QStringLiteral("work/project"));
        servedRoot = QFileInfo(served.dir(QStringLiteral("share"))).canonicalFilePath();
        served.dir(QStringLiteral("share/in"));
        served.file(QStringLiteral("share/remote.bin"), randomBytes(300'000));
        pane = std::make_unique<LoadingPane>(local(folder));
        pane->openServer(onServer(servedRoot));
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && !pane->items().isEmpty(); }, 60000))
            << qPrintable(pane->loadError().value_or(QString()));
        ASSERT_TRUE(pane->serverCompanion());
        ASSERT_TRUE(waitUntil([&] { return !pane->serverCompanion()->isLoading(); }, 60000));
    }
    void TearDown() override
    {
        view.reset();
        pane.reset();
        RemoteSessionRegistry::shared().disconnect(connection.sessionKey());
        ServerStore::shared().setConnections({});
        LoadTest::TearDown();
    }

    static QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        quint32 state = 2463534242u;
        for (char &byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        return bytes;
    }
    QUrl onServer(const QString &path) const
    {
        QUrl url = connection.url();
        url.setPath(path);
        return url;
    }
    ServerSplitView &shown()
    {
        view = std::make_unique<ServerSplitView>(pane.get(), pane->serverCompanion());
        view->resize(1401, 600);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    /// Where a side's file table takes drops, once it shows.
    static QWidget *listOf(ServerSplitSide *side)
    {
        ListView *list = nullptr;
        waitUntil([&] { return (list = side->view()->findChild<ListView *>()) != nullptr && list->table(); }, 30000);
        return list ? list->table()->viewport() : nullptr;
    }

    LoopbackSshd sshd;
    RemoteConnection connection;
    TempTree tree;
    TempTree served;
    QString servedRoot;
    QString folder;
    std::unique_ptr<LoadingPane> pane;
    std::unique_ptr<ServerSplitView> view;
};

} // namespace

TEST_F(ServerSplitOverSsh, FilesCrossBothWaysAndADropOnATreeRowLandsInItsFolder)
{
    pane->setShowsTree(true);
    ServerSplitView &split = shown();
    pane->serverCompanion()->setViewMode(ViewMode::list);
    pane->setViewMode(ViewMode::list);

    // Local to server: dropped on the server's list, one operation, the bytes on the server.
    const QString up = tree.file(QStringLiteral("work/project/up.bin"), randomBytes(200'000));
    QWidget *serverList = listOf(split.side(false));
    ASSERT_TRUE(serverList);
    // Every operation listed with the file, however briefly.
    QSet<QUuid> listed;
    const auto note = [&] {
        for (const FileTransferOperation &operation : FileTransferService::shared().operations()) {
            for (const FileTransferItem &item : operation.items) {
                if (QFileInfo(item.source.toLocalFile()).canonicalFilePath() == QFileInfo(up).canonicalFilePath())
                    listed.insert(operation.id);
            }
        }
    };
    const QMetaObject::Connection watch = QObject::connect(&FileTransferService::shared(), &FileTransferService::operationsChanged, note);
    const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
    EXPECT_TRUE(dropOn(serverList, serverList->rect().bottomRight() - QPoint(20, 20), {local(up)}));
    EXPECT_TRUE(waitUntil([&] { return !listed.isEmpty(); }, 30000)) << "the transfer island lists it";
    EXPECT_TRUE(waitUntil([&] { return sameBytes(up, servedRoot + QStringLiteral("/up.bin")); }, 60000));
    EXPECT_EQ(listed.size(), 1) << "one operation";

    // Server to local: a server file dropped on the local list comes down into its folder.
    QWidget *localList = listOf(split.side(true));
    ASSERT_TRUE(localList);
    EXPECT_TRUE(dropOn(localList, localList->rect().bottomRight() - QPoint(20, 20),
                       {onServer(servedRoot + QStringLiteral("/remote.bin"))}));
    EXPECT_TRUE(waitUntil([&] { return sameBytes(servedRoot + QStringLiteral("/remote.bin"), folder + QStringLiteral("/remote.bin")); }, 60000));

    // On a server tree row: into that row's folder.
    ServerSideTree *sideTree = split.side(false)->tree();
    ASSERT_TRUE(sideTree);
    const QUrl in = TreeStore::canonicalURL(onServer(servedRoot + QStringLiteral("/in")));
    ASSERT_TRUE(waitUntil([&] { return sideTree->folderModel().indexOf(in).isValid(); }, 60000));
    const QString row = tree.file(QStringLiteral("work/project/row.bin"), randomBytes(50'000));
    EXPECT_TRUE(dropOn(sideTree->viewport(), sideTree->visualRect(sideTree->folderModel().indexOf(in)).center(), {local(row)}));
    EXPECT_TRUE(waitUntil([&] { return sameBytes(row, servedRoot + QStringLiteral("/in/row.bin")); }, 60000));
}

namespace {

/// A listener on 127.0.0.1 that takes connections and never says a word.
class SilentServer
{
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                m_sockets.append(socket);
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    int connections = 0;

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
};

class ServerSplitUnanswered : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        RemoteSessionRegistry::shared().setListSourceForTesting({});
        folder = tree.dir(QStringLiteral("work/project"));
        tree.dir(QStringLiteral("work/other"));
    }
    void TearDown() override
    {
        view.reset();
        pane.reset();
        SFTPProvider::setTimingsForTesting({}, {});
        ServerStore::shared().setConnections({});
        LoadTest::TearDown();
    }
    /// A saved server at `port` of 127.0.0.1, opened in a pane whose split is shown.
    void open(int port)
    {
        connection.name = QStringLiteral("Quiet");
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = port;
        connection.user = QStringLiteral("ann");
        connection.authMethod = RemoteAuthMethod::key;
        const QString key = tree(QStringLiteral("client-key"));
        if (!QFileInfo::exists(key)) {
            ASSERT_EQ(run(QStringLiteral("ssh-keygen"), QStringList{"-q", "-t", "ed25519", "-N", "", "-f", key}).exitCode, 0);
        }
        connection.privateKeyPath = key;
        ServerStore::shared().setConnections({connection});
        pane = std::make_unique<LoadingPane>(local(folder));
        QUrl url = connection.url();
        url.setPath(QStringLiteral("/srv"));
        pane->openServer(url);
        ASSERT_TRUE(waitUntil([&] { return pane->serverCompanion() != nullptr; }, 30000));
        view = std::make_unique<ServerSplitView>(pane.get(), pane->serverCompanion());
        view->resize(1201, 500);
        view->show();
    }
    /// The "Try Again" button the server side shows, once it shows it.
    QAbstractButton *retry() const
    {
        return view ? view->findChild<QAbstractButton *>(QStringLiteral("retryButton")) : nullptr;
    }

    TempTree tree;
    QString folder;
    RemoteConnection connection;
    std::unique_ptr<LoadingPane> pane;
    std::unique_ptr<ServerSplitView> view;
};

} // namespace

TEST_F(ServerSplitUnanswered, ASilentServerLeavesTheLocalSideWorkingThenOffersTryAgain)
{
    SilentServer silent;
    SFTPProvider::setTimingsForTesting(std::chrono::milliseconds(3000), {});
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    open(silent.port());
    ASSERT_TRUE(waitUntil([&] { return silent.connections == 1; }, 30000));

    // While the server keeps quiet, the local side browses and the timers run.
    BrowserState &companion = *pane->serverCompanion();
    const QUrl other = local(tree(QStringLiteral("work/other")));
    companion.navigate(other, true, true);
    EXPECT_TRUE(waitUntil([&] { return companion.currentURL() == other && !companion.isLoading(); }, 30000));
    const int before = ticks;
    EXPECT_TRUE(waitUntil([&] { return ticks >= before + 3; }, 30000));
    EXPECT_TRUE(pane->isLoading() || pane->loadError()) << "the server side waits on its own";

    // Given up on: the error view, with the text of a server that did not respond.
    ASSERT_TRUE(waitUntil([&] { return retry() && retry()->isVisibleTo(view.get()); }, 60000));
    ASSERT_TRUE(pane->loadError());
    EXPECT_TRUE(pane->loadError()->contains(QStringLiteral("The server didn't respond in time.")))
        << qPrintable(*pane->loadError());
    auto *connect = view->findChild<QAbstractButton *>(QStringLiteral("connectButton"));
    ASSERT_TRUE(connect);
    EXPECT_TRUE(connect->isVisibleTo(view.get())) << "Connect… beside Try Again";
    view->grab().save(QStringLiteral(WF_BINARY_DIR "/review/server-split-silent.png"));
    retry()->click();
    EXPECT_TRUE(waitUntil([&] { return silent.connections == 2; }, 30000)) << "Try Again connects again";
}

TEST_F(ServerSplitUnanswered, AClosedPortTellsOfARefusalWithoutWaiting)
{
    // Long enough that a wait for it would outlast the test's own deadline.
    SFTPProvider::setTimingsForTesting(std::chrono::seconds(120), {});
    const RefusingLoopbackPort closed;
    ASSERT_NE(closed.port(), 0);
    open(closed.port());
    ASSERT_TRUE(waitUntil([&] { return retry() && retry()->isVisibleTo(view.get()); }, 60000));
    ASSERT_TRUE(pane->loadError());
    EXPECT_TRUE(pane->loadError()->contains(QStringLiteral("The server refused the connection."))) << qPrintable(*pane->loadError());
}
