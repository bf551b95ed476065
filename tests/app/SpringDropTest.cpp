// A file dragged from a pane, held over a sidebar row until the pane springs into that folder,
// and let go: under a real X server, the mouse moved by xdotool, so that Qt's own drag loop runs
// while the pane replaces the view the drag began in, and, as after a mount, while the sidebar
// replaces the row under the pointer.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "model/ViewMode.h"
#include "operations/FileDropOperation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "window/PaneSlot.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarTree.h"
#include "views/widgets/PaneFileView.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include <gtest/gtest.h>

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

class SpringDropTest : public BrowserWindowsTest
{
};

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
    };
    const Case cases[] = {
        {"icons, dropped on the row", ViewMode::grid, false, false},
        {"list, dropped on the row", ViewMode::list, false, false},
        {"icons, dropped on a folder-tree row", ViewMode::grid, true, false},
        {"list, dropped on a folder-tree row", ViewMode::list, true, false},
        {"icons, dropped on the row of a sidebar rebuilt meanwhile", ViewMode::grid, false, true},
        {"list, dropped on a folder-tree row of a sidebar rebuilt meanwhile", ViewMode::list, true, true},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        const QString folder = tree.dir(QStringLiteral("from%1").arg(++round));
        const QString name = QStringLiteral("carried%1.txt").arg(round);
        tree.file(QStringLiteral("from%1/%2").arg(round).arg(name), "carried");
        const QString target = c.ontoTree ? treeTarget : desktop;
        const QString landing = target + u'/' + name;
        // Copied or moved by the usual rule for this folder and that one.
        const bool copies = FileDropOperation::resolve({platform::fileUrl(folder + u'/' + name)}, platform::fileUrl(target))
            == FileDropOperation::copy;

        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(platform::canonicalPath(folder)));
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

        // The sidebar may be rebuilt at any time (a mount elsewhere on the machine): the row
        // shown now.
        QPointer<SidebarRow> row;
        ASSERT_TRUE(waitUntil([&] {
            for (SidebarRow *candidate : window->findChildren<SidebarRow *>()) {
                if (candidate->isVisible() && platform::localPathOrEmpty(candidate->item().url) == desktop)
                    row = candidate;
            }
            return !row.isNull();
        }, 20000)) << "no Desktop row in the sidebar";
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

        // The sign for the gesture to go on: the pane shows the row's folder and the view the
        // drag began in has been replaced. For a drop on the tree it carries where the line is
        // then, read while the drag runs.
        bool rebuildAsked = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (platform::localPathOrEmpty(pane->currentURL()) != desktop || (source && source->isVisible()) || QFileInfo::exists(marker))
                return;
            if (c.rebuilt && !rebuildAsked) {
                // Every row goes, the one under the pointer too, on the turn after this.
                rebuildAsked = true;
                SidebarSectionsCache::shared().setSections(buildSidebarSections());
                return;
            }
            const std::optional<QPoint> line = c.ontoTree ? treeLine() : std::optional<QPoint>(onRow);
            if (!line)
                return;
            QFile sign(marker + QStringLiteral(".part"));
            if (sign.open(QIODevice::WriteOnly) && sign.write(QByteArray::number(line->x()) + ' ' + QByteArray::number(line->y()) + '\n') > 0) {
                sign.close();
                QFile::rename(sign.fileName(), marker);
            }
        });
        watch.start();

        // One shell run makes the whole gesture, so that it goes on while the drag runs in this
        // process's event loop; it waits for the spring as long as it takes.
        QString gesture = QStringLiteral("xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.2; ").arg(start->x()).arg(start->y());
        gesture += xdotoolMoves(*start, onRow, 20);
        // The hand rests on the row, trembling by a pixel as a hand does: a row that the
        // sidebar replaced meanwhile hears of the drag at the next move, as it would then.
        gesture += QStringLiteral("n=0; while [ ! -f '%1' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); "
                                  "if [ $((n % 4)) -eq 0 ]; then xdotool mousemove $((%2 + n / 4 % 2)) %3; fi; done; ")
                       .arg(marker).arg(onRow.x()).arg(onRow.y());
        if (c.ontoTree) {
            // On to the line where the tree shows it now, in a few steps.
            gesture += QStringLiteral("read x y < '%1'; for i in 1 2 3 4 5 6 7 8 9 10 11 12; do "
                                      "xdotool mousemove $((%2 + (x - %2) * i / 12)) $((%3 + (y - %3) * i / 12)); sleep 0.04; done; "
                                      "sleep 0.3; ")
                           .arg(marker).arg(onRow.x()).arg(onRow.y());
        }
        gesture += QStringLiteral("xdotool mouseup 1");
        QProcess hand;
        hand.start(QStringLiteral("sh"), {QStringLiteral("-c"), gesture});
        ASSERT_TRUE(hand.waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return hand.state() == QProcess::NotRunning; }, 90000)) << "the gesture never ended";
        EXPECT_TRUE(QFileInfo::exists(marker)) << "the pane never sprang into Desktop, or kept the drag's view";
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(landing); }, 30000)) << "the drop copied nothing";
        // The row the drop went to is gone once the drag let go of it.
        if (c.rebuilt) {
            EXPECT_TRUE(waitUntil([&] { return row.isNull(); }, 30000)) << "the sidebar was not rebuilt, or kept its old row";
        }
        EXPECT_EQ(QFileInfo::exists(folder + u'/' + name), copies);
        watch.stop();
        window->close();
    }
}

} // namespace
} // namespace wf::test
