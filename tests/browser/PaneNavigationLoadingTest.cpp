// Going from a small folder to a very big one: the small folder's rows leave the pane at once,
// so that no command can act on them under the big folder's name, and while the big folder is
// read the pane names it over its bare background and the address bar's loading line shows
// the load.

#include "LivePaneSupport.h"

#include "browser/widgets/BrowserView.h"
#include "browser/widgets/HeaderedPaneState.h"
#include "window/widgets/AddressBarProgress.h"
#include "window/widgets/BrowserHeader.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr int kHugeFolder = 100'000;

/// Makes `count` empty files in `folder` with plain system calls: QFile would take minutes.
void fillFast(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/entry-%1").arg(i));
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ::close(fd);
    }
}

class PaneNavigationLoading : public LivePaneTest
{
};

TEST_F(PaneNavigationLoading, TheSmallFoldersRowsLeaveAtOnceAndTheBigOneShowsItLoads)
{
    TempTree tree;
    const QString small = tree.dir(QStringLiteral("small"));
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("small/") + QLatin1String(name), QByteArray("x"));
    const QString big = tree.dir(QStringLiteral("big"));
    fillFast(big, kHugeFolder);

    QWidget window;
    window.resize(800, 500);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LivePane pane(local(small));
    auto *line = new AddressBarProgress(&pane, platform::TimeSource::system(), &window);
    line->setFixedHeight(36);
    layout->addWidget(line);
    auto *view = new BrowserView(&pane, &window);
    layout->addWidget(view);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.items().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return view->content() == PaneContent::listing; }));
    pane.setSelection({pane.items().first().url});

    pane.navigate(local(big));
    // At once, before any turn of the event loop.
    EXPECT_TRUE(pane.items().isEmpty()) << "the small folder's rows stay under the big folder's name";
    EXPECT_TRUE(pane.filteredItems().isEmpty());
    EXPECT_TRUE(pane.selection().isEmpty()) << "a command would act on a row no longer shown";
    EXPECT_TRUE(pane.isLoading());

    // Every turn until the first rows of the big folder: nothing of the small folder shown or
    // selectable, and the loading state (naming the big folder, and showing nothing else) on
    // while nothing is listed.
    const QString smallPrefix = small + u'/';
    QElapsedTimer clock;
    clock.start();
    qint64 loadingSince = -1;
    qint64 lineSeenAt = -1;
    int signTurns = 0;
    int oldRows = 0;
    int unnamedTurns = 0;
    int notLoadingTurns = 0;
    const bool arrived = waitUntil([&] {
        for (const FileItem &item : pane.filteredItems())
            oldRows += platform::localPathOrEmpty(item.url).startsWith(smallPrefix) ? 1 : 0;
        for (const QUrl &url : pane.selection())
            oldRows += platform::localPathOrEmpty(url).startsWith(smallPrefix) ? 1 : 0;
        if (!pane.items().isEmpty())
            return true;
        if (!pane.isLoading())
            ++notLoadingTurns;
        if (view->content() == PaneContent::loading) {
            if (loadingSince < 0)
                loadingSince = clock.elapsed();
            auto *state = qobject_cast<HeaderedPaneState *>(view->contentWidget());
            if (!state || state->header()->title() != QStringLiteral("big") || !state->header()->isVisibleTo(view))
                ++unnamedTurns;
            // Anything shown in the pane besides its header is a second sign beside the line.
            if (state) {
                for (const QWidget *child : state->findChildren<QWidget *>()) {
                    if (child != state->header() && !state->header()->isAncestorOf(child) && child->isVisibleTo(view)
                        && child->objectName() != QLatin1StringView("loadingBackground")) {
                        ++signTurns;
                        break;
                    }
                }
            }
        }
        if (line->frame().opacity > 0 && lineSeenAt < 0)
            lineSeenAt = clock.elapsed();
        return false;
    }, 180'000);
    ASSERT_TRUE(arrived) << "the big folder never arrived";
    const qint64 arrivedAt = clock.elapsed();
    EXPECT_EQ(oldRows, 0);
    EXPECT_EQ(notLoadingTurns, 0) << "the pane said it was done with nothing listed";
    EXPECT_EQ(unnamedTurns, 0) << "the loading state did not name the big folder";
    ASSERT_GE(loadingSince, 0) << "the loading state never showed";
    EXPECT_EQ(signTurns, 0) << "the pane showed a loading sign of its own beside the address bar's line";
    // The line waits a quarter of a second, so that quick loads never flash it; a load of a
    // second leaves its timer, late on a busy machine, three quarters of one to show it.
    if (arrivedAt - loadingSince > 1000) {
        EXPECT_GE(lineSeenAt, 0) << "a load of " << arrivedAt << " ms showed no loading line";
    }
    EXPECT_EQ(pane.items().size(), kHugeFolder);
    ASSERT_TRUE(waitUntil([&] { return view->content() == PaneContent::listing; }));

    // A reload of the folder shown keeps its rows until the fresh ones replace them.
    pane.reload();
    EXPECT_EQ(pane.items().size(), kHugeFolder);
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }, 180'000));
}

} // namespace
