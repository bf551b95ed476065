// A file dragged from a pane (a folder's, or an archive's), held over a sidebar row until the
// pane springs into that folder, and let go: under a real X server, the mouse moved by xdotool, so that Qt's own drag loop runs
// while the pane replaces the view the drag began in, and, as after a mount, while the sidebar
// replaces the row under the pointer.

#include "app/AppState.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveFixtures.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "model/ViewMode.h"
#include "operations/ArchiveJobQueueService.h"
#include "operations/FileDropOperation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "window/PaneSlot.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarTree.h"
#include "ui/IslandNoticeService.h"
#include "views/widgets/PaneFileView.h"

#include "support/BrowserWindows.h"
#include "support/PointerDrags.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include <gtest/gtest.h>

#include <cstdio>

namespace wf::test {
namespace {

constexpr char kChildFlag[] = "WF_SPRING_DROP_CHILD";

/// Where `name` shows in `view`, on the screen.
std::optional<QPoint> pointOf(QAbstractItemView *view, const QString &name)
{
    QAbstractItemModel *model = view->model();
    QList<QModelIndex> pending{QModelIndex()};
    while (model && !pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(Qt::DisplayRole).toString() == name) {
                const QRect shown = view->visualRect(index);
                if (shown.isEmpty())
                    return std::nullopt;
                return view->viewport()->mapToGlobal(shown.center());
            }
            pending.append(index);
        }
    }
    return std::nullopt;
}

/// The pane's shown file view, as an item view.
QAbstractItemView *fileViewOf(const QWidget *window, const BrowserState *pane)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const auto *view = dynamic_cast<PaneFileView *>(widget);
        if (view && view->paneState() == pane && view->takesPaneKeyboard() && widget->isVisibleTo(window)) {
            if (auto *items = qobject_cast<QAbstractItemView *>(widget))
                return items;
        }
    }
    return nullptr;
}

QString xdotoolMoves(QPoint from, QPoint to, int steps)
{
    QString moves;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        moves += QStringLiteral("xdotool mousemove %1 %2; sleep 0.04; ").arg(at.x()).arg(at.y());
    }
    return moves;
}

/// The widgets drag events went to, in order, for the message of a drop that went astray.
class DragTrail : public QObject
{
public:
    DragTrail() { QCoreApplication::instance()->installEventFilter(this); }
    ~DragTrail() override { QCoreApplication::instance()->removeEventFilter(this); }
    QString text() const { return m_steps.join(QStringLiteral(", ")); }
    /// Whether the drag is over `widget` or one of its children now, as this process heard.
    bool isOver(const QWidget *widget) const { return widget && m_over && (m_over == widget || widget->isAncestorOf(m_over)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const char *kind = event->type() == QEvent::DragEnter ? "enter"
                           : event->type() == QEvent::DragLeave ? "leave"
                           : event->type() == QEvent::Drop     ? "drop"
                                                               : nullptr;
        // The deepest widget first, then its parents as the event climbs.
        if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) && watched->isWidgetType()
            && !(m_over && static_cast<QWidget *>(watched)->isAncestorOf(m_over)))
            m_over = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::DragLeave && watched == m_over)
            m_over = nullptr;
        if (kind && watched->isWidgetType()) {
            m_steps.append(QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), QLatin1String(watched->metaObject()->className()),
                                                           static_cast<QWidget *>(watched)->isVisible() ? QStringLiteral("shown")
                                                                                                        : QStringLiteral("hidden")));
            if (m_steps.size() > 40)
                m_steps.removeFirst();
        }
        return false;
    }

private:
    QStringList m_steps;
    QPointer<QWidget> m_over;
};

class SpringDropTest : public BrowserWindowsTest
{
};

/// Whether the island tells of a drop that nothing took.
bool nothingDroppedShown()
{
    const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
    return notice && notice->title == QStringLiteral("Nothing was dropped");
}

TEST_F(SpringDropTest, ADropWhileThePaneSprangIntoAnotherFolderLands)
{
    if (!qEnvironmentVariableIsSet(kChildFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        expectPassesUnderXvfb(kChildFlag, QStringLiteral("SpringDropTest.ADropWhileThePaneSprangIntoAnotherFolderLands"),
                              QStringLiteral("1400x800x24"));
        return;
    }
    defaults.set(QString::fromLatin1(FileDropOperation::kSpringingDelayKey), 0.3);
    const QString home = platform::canonicalPath(platform::homeFolderPath());
    QDir().mkpath(home + QStringLiteral("/Desktop"));
    QDir().mkpath(home + QStringLiteral("/TreeTarget"));
    const QString desktop = home + QStringLiteral("/Desktop");
    const QString treeTarget = home + QStringLiteral("/TreeTarget");
    TempTree tree;
    const QString marker = tree(QStringLiteral("sprang"));

    struct Case {
        const char *name;
        ViewMode mode;
        bool ontoTree; // dropped on the folder tree's row instead of the sidebar row that sprang
        bool rebuilt; // the sidebar is rebuilt, as after a mount, while the pointer rests on the row
        bool fromArchive = false; // the file is an entry of a zip the pane shows the inside of
    };
    const Case cases[] = {
        {"icons, dropped on the row", ViewMode::grid, false, false},
        {"list, dropped on the row", ViewMode::list, false, false},
        {"icons, dropped on a folder-tree row", ViewMode::grid, true, false},
        {"list, dropped on a folder-tree row", ViewMode::list, true, false},
        {"icons, dropped on the row of a sidebar rebuilt meanwhile", ViewMode::grid, false, true},
        {"list, dropped on a folder-tree row of a sidebar rebuilt meanwhile", ViewMode::list, true, true},
        {"an archive's entry in icons, dropped on the row", ViewMode::grid, false, false, true},
        {"an archive's entry in a list, dropped on the row", ViewMode::list, false, false, true},
    };
    ArchiveJobQueueService::install();
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        const QString folder = tree.dir(QStringLiteral("from%1").arg(++round));
        const QString name = QStringLiteral("carried%1.txt").arg(round);
        tree.file(QStringLiteral("from%1/docs/%2").arg(round).arg(name), "carried");
        const QString carried = folder + QStringLiteral("/docs/") + name;
        const QString target = c.ontoTree ? treeTarget : desktop;
        const QString landing = target + u'/' + name;
        // Copied or moved by the usual rule for this folder and that one; an entry is copied.
        const bool copies = c.fromArchive
            || FileDropOperation::resolve({platform::fileUrl(carried)}, platform::fileUrl(target)) == FileDropOperation::copy;
        const QString archive = folder + QStringLiteral(".zip");
        if (c.fromArchive)
            bsdtarArchive(folder, archive, {QStringLiteral("--format"), QStringLiteral("zip")});
        const QUrl shown = c.fromArchive ? ArchiveBrowser::entryURL(platform::fileUrl(platform::canonicalPath(archive)), QStringLiteral("docs"))
                                         : platform::fileUrl(platform::canonicalPath(folder + QStringLiteral("/docs")));

        WrenfoldWindow *window = WindowOpener::openBrowser(shown);
        windows << window;
        window->setGeometry(40, 40, 1200, 700);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        BrowserState *pane = window->appState()->panes().at(0)->browser();
        pane->setViewMode(c.mode);
        std::optional<QPoint> start;
        QPointer<QAbstractItemView> source;
        ASSERT_TRUE(waitUntil([&] {
            source = fileViewOf(window, pane);
            start = source ? pointOf(source, name) : std::nullopt;
            return start.has_value();
        }, 20000)) << "the file never showed";

        // The sidebar is rebuilt now and then (a mount elsewhere on the machine, a folder made
        // in Home), and its rows may then lie elsewhere: the Desktop row shown now.
        const auto desktopRow = [&]() -> SidebarRow * {
            SidebarRow *shown = nullptr;
            for (SidebarRow *candidate : window->findChildren<SidebarRow *>()) {
                if (candidate->isVisible() && platform::localPathOrEmpty(candidate->item().url) == desktop)
                    shown = candidate;
            }
            return shown;
        };
        QPointer<SidebarRow> row;
        ASSERT_TRUE(waitUntil([&] { return (row = desktopRow()) != nullptr; }, 20000)) << "no Desktop row in the sidebar";
        const QPoint onRow = row->mapToGlobal(row->rect().center());
        // The tree shown now: a rebuilt sidebar has a new one.
        const auto shownTree = [&]() -> SidebarTree * {
            for (SidebarTree *tree : window->findChildren<SidebarTree *>()) {
                if (tree->isVisible())
                    return tree;
            }
            return nullptr;
        };
        // Where TreeTarget's line is now: the tree may scroll or unfold once the pane springs.
        const auto treeLine = [&]() -> std::optional<QPoint> {
            SidebarTree *folders = shownTree();
            if (!folders)
                return std::nullopt;
            const QModelIndex index = folders->folderModel().indexOf(platform::fileUrl(treeTarget));
            const QRect line = index.isValid() ? folders->visualRect(index) : QRect();
            if (line.isEmpty() || !folders->viewport()->rect().contains(line.center()))
                return std::nullopt;
            return folders->viewport()->mapToGlobal(line.center());
        };
        if (c.ontoTree) {
            ASSERT_NE(shownTree(), nullptr) << "no folder tree in the sidebar";
            ASSERT_TRUE(waitUntil([&] { return treeLine().has_value(); }, 20000)) << "the folder tree never showed TreeTarget";
        }

        // Two signs for the hand, rewritten on every turn of this process: where to aim now
        // (the Desktop row, and once the pane has sprung, for a drop on the tree, TreeTarget's
        // line), and the sign to go on: the pane shows the row's folder and the view the drag
        // began in has been replaced.
        const QString aim = tree(QStringLiteral("aim"));
        const auto sign = [](const QString &path, QPoint at) {
            QFile part(path + QStringLiteral(".part"));
            if (part.open(QIODevice::WriteOnly) && part.write(QByteArray::number(at.x()) + ' ' + QByteArray::number(at.y()) + '\n') > 0) {
                part.close();
                // Over the sign before, at once: the hand reads it at any moment.
                std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData());
            }
        };
        const QString ready = tree(QStringLiteral("ready"));
        QFile::remove(aim);
        QFile::remove(ready);
        const DragTrail trail;
        bool rebuildAsked = false;
        std::optional<QPoint> aimed;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool sprang = QFileInfo::exists(marker);
            SidebarRow *shownRow = desktopRow();
            const std::optional<QPoint> now = sprang && c.ontoTree ? treeLine()
                                              : shownRow ? std::optional<QPoint>(shownRow->mapToGlobal(shownRow->rect().center()))
                                                         : std::nullopt;
            if (now && now != aimed) {
                aimed = now;
                sign(aim, *now);
            }
            // Ready to let go once the drag is over what the hand aims at, as this process heard.
            SidebarTree *folders = shownTree();
            const QWidget *aimedAt = sprang && c.ontoTree ? (folders ? folders->viewport() : nullptr) : shownRow;
            if (sprang && trail.isOver(aimedAt) && now && QCursor::pos() == *now)
                sign(ready, *now);
            else
                QFile::remove(ready);
            if (sprang || platform::localPathOrEmpty(pane->currentURL()) != desktop || (source && source->isVisible()))
                return;
            if (c.rebuilt && !rebuildAsked) {
                // Every row goes, the one under the pointer too, on the turn after this.
                rebuildAsked = true;
                SidebarSectionsCache::shared().setSections(buildSidebarSections());
                return;
            }
            if (c.ontoTree && !treeLine())
                return;
            sign(marker, onRow);
        });
        watch.start();
        sign(aim, onRow);

        // One shell run makes the whole gesture, so that it goes on while the drag runs in this
        // process's event loop; it waits for the spring as long as it takes.
        QString gesture = QStringLiteral("xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.2; ").arg(start->x()).arg(start->y());
        gesture += xdotoolMoves(*start, onRow, 20);
        // The hand rests where it aims, trembling by a pixel as a hand does: a row that the
        // sidebar replaced meanwhile hears of the drag at the next move, as it would then.
        gesture += QStringLiteral("n=0; while [ ! -f '%1' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); "
                                  "if [ $((n % 4)) -eq 0 ]; then read x y < '%2'; xdotool mousemove $((x + n / 4 % 2)) $y; fi; done; ")
                       .arg(marker, aim);
        // Then on to where it aims now (the tree's line for a drop there) in a few steps, and
        // after it until it stays where the hand is.
        gesture += QStringLiteral("px=%2; py=%3; read x y < '%1'; for i in 1 2 3 4 5 6 7 8 9 10 11 12; do "
                                  "xdotool mousemove $((px + (x - px) * i / 12)) $((py + (y - py) * i / 12)); sleep 0.04; done; "
                                  "k=0; while [ $k -lt 200 ]; do sleep 0.3; read nx ny < '%1'; "
                                  "if [ \"$nx $ny\" = \"$x $y\" ] && [ -f '%4' ]; then break; fi; "
                                  "x=$nx; y=$ny; xdotool mousemove $((x + k % 2)) $y; xdotool mousemove $x $y; k=$((k+1)); done; ")
                       .arg(aim)
                       .arg(onRow.x())
                       .arg(onRow.y())
                       .arg(ready);
        gesture += QStringLiteral("xdotool mouseup 1");
        QProcess hand;
        hand.start(QStringLiteral("sh"), {QStringLiteral("-c"), gesture});
        ASSERT_TRUE(hand.waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return hand.state() == QProcess::NotRunning; }, 90000)) << "the gesture never ended";
        EXPECT_TRUE(QFileInfo::exists(marker)) << "the pane never sprang into Desktop, or kept the drag's view";
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(landing); }, 30000)) << "the drop copied nothing; the drag went: " << trail.text().toStdString();
        // The row the drop went to is gone once the drag let go of it.
        if (c.rebuilt) {
            EXPECT_TRUE(waitUntil([&] { return row.isNull(); }, 30000)) << "the sidebar was not rebuilt, or kept its old row";
        }
        EXPECT_FALSE(nothingDroppedShown()) << "a drop that landed was told as one that landed nowhere";
        EXPECT_EQ(QFileInfo::exists(carried), copies);
        if (c.fromArchive) {
            QFile landed(landing);
            EXPECT_TRUE(landed.open(QIODevice::ReadOnly) && landed.readAll() == "carried") << "the entry landed, but not whole";
        }
        watch.stop();
        window->close();
    }
}

TEST_F(SpringDropTest, AnEntryLetGoBetweenTwoFavoritesIsToldAsDroppedNowhere)
{
    if (!qEnvironmentVariableIsSet(kChildFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        expectPassesUnderXvfb(kChildFlag, QStringLiteral("SpringDropTest.AnEntryLetGoBetweenTwoFavoritesIsToldAsDroppedNowhere"),
                              QStringLiteral("1400x800x24"));
        return;
    }
    // No row on the way springs open while the pointer crosses it.
    defaults.set(QString::fromLatin1(FileDropOperation::kSpringingDelayKey), 3.0);
    ArchiveJobQueueService::install();
    IslandNoticeService::shared().dismissNotice();
    TempTree tree;
    // Two Favorites, one under the other: the room between them pins a folder there.
    const QString first = platform::canonicalPath(tree.dir(QStringLiteral("First")));
    const QString second = platform::canonicalPath(tree.dir(QStringLiteral("Second")));
    const QList<QUrl> pinnedBefore = PinnedItemsService::shared().items();
    PinnedItemsService::shared().setItems({platform::fileUrl(first), platform::fileUrl(second)});
    const auto unpin = qScopeGuard([&] { PinnedItemsService::shared().setItems(pinnedBefore); });
    const QString name = QStringLiteral("between.txt");
    tree.file(QStringLiteral("source/docs/") + name, "between");
    const QString archive = bsdtarArchive(tree(QStringLiteral("source")), tree(QStringLiteral("between.zip")),
                                          {QStringLiteral("--format"), QStringLiteral("zip")});

    WrenfoldWindow *window = WindowOpener::openBrowser(ArchiveBrowser::entryURL(platform::fileUrl(platform::canonicalPath(archive)), QStringLiteral("docs")));
    windows << window;
    window->setGeometry(40, 40, 1200, 700);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    BrowserState *pane = window->appState()->panes().at(0)->browser();
    pane->setViewMode(ViewMode::list);
    std::optional<QPoint> start;
    ASSERT_TRUE(waitUntil([&] {
        QAbstractItemView *source = fileViewOf(window, pane);
        start = source ? pointOf(source, name) : std::nullopt;
        return start.has_value();
    }, 20000)) << "the entry never showed";
    SidebarRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SidebarRow *candidate : window->findChildren<SidebarRow *>()) {
            if (candidate->isVisible() && platform::urlPath(candidate->item().url) == second)
                row = candidate;
        }
        return row != nullptr;
    }, 20000)) << "the second Favorite never showed";
    // The row's top edge, towards the first: a place to pin a file before it, which an entry is not.
    const QPoint edge = row->mapToGlobal(QPoint(row->width() / 2, 1));

    dragWithTheMouse(*start, edge);
    EXPECT_TRUE(waitUntil([] { return nothingDroppedShown(); }, 30000)) << "a drop that nothing took was not told";
    EXPECT_FALSE(QFileInfo::exists(first + u'/' + name));
    EXPECT_FALSE(QFileInfo::exists(second + u'/' + name));
    EXPECT_EQ(PinnedItemsService::shared().items().size(), 2) << "an entry was pinned";
    window->close();
}

} // namespace
} // namespace wf::test
