// A window's activation and deactivation repaint the grid and the list only where they draw
// something differently, their selected items: with nothing selected the view, and whatever
// lies over it (a pane's loading placeholder, the onboarding), stays as it was painted.

#include "GridTestSupport.h"

#include "views/widgets/ListView.h"
#include "views/widgets/MarqueeTableView.h"

#include <QtGui/QPaintEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>

using namespace wf;
using namespace wf::test;

namespace {

/// Counts the paints of `watched` that cover all of it.
class WholePaints : public QObject
{
public:
    explicit WholePaints(QWidget *watched)
        : m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == m_watched && event->type() == QEvent::Paint
            && static_cast<QPaintEvent *>(event)->region().contains(m_watched->rect()))
            ++count;
        return false;
    }

private:
    QWidget *m_watched;
};

/// A small widget of the same window: its repaint goes out in the same flush as anything
/// else of the window made dirty before it.
class Probe : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

/// Has `probe` repainted: once it is, whatever else of its window was dirty was painted too.
bool flush(Probe *probe)
{
    const int before = probe->paints;
    probe->update();
    return waitUntil([&] { return probe->paints > before; });
}

/// Sends `type` to `window` as the window system's activation change reaches it (and through
/// it every child), then flushes the window's repaints.
bool changeActivationAndFlush(QWidget *window, Probe *probe, QEvent::Type type)
{
    QEvent change(type);
    QCoreApplication::sendEvent(window, &change);
    return flush(probe);
}

class ActivationRepaint : public ListTest
{
protected:
    TempTree tree;
};

TEST_F(ActivationRepaint, TheFileViewsRepaintForItOnlyWhileSomethingIsSelected)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QLatin1String(name), "x");
    struct Case {
        const char *name;
        ViewMode mode;
        bool selected;
        bool repainted;
    };
    const Case cases[] = {
        {"grid, nothing selected", ViewMode::grid, false, false},
        {"grid, a file selected", ViewMode::grid, true, true},
        {"list, nothing selected", ViewMode::list, false, false},
        {"list, a file selected", ViewMode::list, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserState pane(platform::fileUrl(tree.path()));
        pane.setViewMode(c.mode);
        pane.load();
        ASSERT_TRUE(waitUntil([&] { return listedAndWatched(pane); }, 20000));
        QWidget host;
        host.resize(700, 400);
        QAbstractItemView *view = nullptr;
        std::function<bool()> shown;
        if (c.mode == ViewMode::grid) {
            auto *grid = new GridView(&pane, &host);
            grid->resize(700, 360);
            view = grid->collection()->collectionView();
            shown = [grid] { return grid->collection()->coordinator()->items.size() == 3; };
        } else {
            auto *list = new ListView(&pane, &host);
            list->resize(700, 360);
            view = list->findChild<MarqueeTableView *>();
            shown = [list] { return list->coordinator()->rowCount() == 3; };
        }
        ASSERT_TRUE(view);
        auto *probe = new Probe(&host);
        probe->setGeometry(0, 380, 10, 10);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        ASSERT_TRUE(waitUntil(shown));
        if (c.selected)
            pane.setSelection({platform::fileUrl(tree(QStringLiteral("a.txt")))});
        ASSERT_TRUE(waitUntil([&] { return view->selectionModel()->hasSelection() == c.selected; }));
        // Whatever the showing and the selection left to paint goes out first.
        ASSERT_TRUE(flush(probe));

        // The view may still repaint itself now and then as its icons come in, a few times at
        // most; each change of activation that repaints it does so at once.
        constexpr int kChanges = 12;
        WholePaints whole(view->viewport());
        for (int change = 0; change < kChanges / 2; ++change) {
            ASSERT_TRUE(changeActivationAndFlush(&host, probe, QEvent::WindowDeactivate));
            ASSERT_TRUE(changeActivationAndFlush(&host, probe, QEvent::WindowActivate));
        }
        if (c.repainted)
            EXPECT_GE(whole.count, kChanges);
        else
            EXPECT_LT(whole.count, kChanges / 2);
    }
}

} // namespace
