// The split panes under a real pointer: X events through an X server, as a person moves and
// clicks the mouse. The test runs itself again under Xvfb and drives the pointer with xdotool.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/LiveResizeTracker.h"
#include "ui/ControlColors.h"
#include "window/widgets/MultiPaneSplitCoordinator.h"
#include "window/widgets/MultiPaneSplitView.h"
#include "window/widgets/PaneResizeGrip.h"
#include "window/widgets/PaneSplitView.h"

#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QProcess>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

const char kRealPointerChild[] = "WF_PANE_SPLIT_REAL_POINTER_CHILD";

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

/// A window on the X server with nothing but the split panes of `layout`, 1000 × 600, active
/// and done with the live resize its showing began.
struct XWindow {
    AppState app;
    QWidget top;
    MultiPaneSplitView *view;

    XWindow(const QUrl &folder, PaneLayout layout)
        : app(folder)
    {
        app.setPaneLayout(layout);
        auto *box = new QVBoxLayout(&top);
        box->setContentsMargins(0, 0, 0, 0);
        view = new MultiPaneSplitView(&app, &top);
        box->addWidget(view);
        top.setGeometry(40, 40, 1000, 600);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        top.activateWindow();
        EXPECT_TRUE(waitUntil([&] { return top.isActiveWindow(); }));
        EXPECT_TRUE(waitUntil([&] { return view->size() == QSize(1000, 600); }));
        EXPECT_TRUE(waitUntil([&] { return !platform::LiveResizeTracker::shared().isInLiveResize(top.windowHandle()); }));
    }
    PaneSplitView *root() const { return view->coordinator()->rootSplit(); }
    /// Puts the pointer on `at` of the view, as the X server sees it.
    void pointTo(QPoint at)
    {
        const QPoint global = view->mapToGlobal(at);
        xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    }
};

TEST(MultiPaneSplitRealPointer, UnderX)
{
    if (qEnvironmentVariableIsSet(kRealPointerChild))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    expectPassesUnderXvfb(kRealPointerChild, QStringLiteral("MultiPaneSplitRealPointer.Child"), QStringLiteral("1280x800x24"));
}

TEST(MultiPaneSplitRealPointer, Child)
{
    if (!qEnvironmentVariableIsSet(kRealPointerChild))
        GTEST_SKIP() << "runs under Xvfb, started by MultiPaneSplitRealPointer.UnderX";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    TempTree tree;
    const QUrl folder = QUrl::fromLocalFile(tree.dir(QStringLiteral("a")));

    {
        XWindow window(folder, PaneLayout::row2);
        PaneSplitView *root = window.root();
        ASSERT_TRUE(root);

        // Hovering the divider well above its middle fades the grip in at the middle.
        window.pointTo({300, 100});
        QTest::qWait(100);
        window.pointTo({500, 100});
        QTest::qWait(150);
        ASSERT_TRUE(waitUntil([&] { return root->grip() && root->grip()->isVisible(); }, 3000));
        EXPECT_EQ(root->grip()->circleRect(), QRect(488, 287, 25, 25));
        QTest::qWait(100);
        const QImage shown = window.view->grab().toImage();
        const QColor fill = shown.pixelColor(500 - 9, 300);
        const QColor content = ControlColors::content();
        EXPECT_NEAR(fill.red(), content.red(), 16) << "the grip's face is drawn";
        EXPECT_NEAR(fill.green(), content.green(), 16);
        EXPECT_NEAR(fill.blue(), content.blue(), 16);

        // A click on the grip reaches the knob beneath it: the panes are stacked now.
        window.pointTo({500, 300});
        QTest::qWait(100);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(waitUntil([&] { return window.app.paneLayout() == PaneLayout::stack2; }, 3000));

        // Onto a pane: the grip goes.
        window.pointTo({200, 150});
        QTest::qWait(150);
        for (PaneSplitView *split : window.view->findChildren<PaneSplitView *>()) {
            if (split->grip()) {
                EXPECT_FALSE(split->grip()->isVisible());
            }
        }
    }

    {
        // Beside a stack, the grip sits by the half next to the pointer.
        XWindow window(folder, PaneLayout::main2);
        PaneSplitView *root = window.root();
        ASSERT_TRUE(root);
        window.pointTo({300, 450});
        QTest::qWait(100);
        window.pointTo({599, 450});
        ASSERT_TRUE(waitUntil([&] { return root->grip() && root->grip()->isVisible(); }, 3000));
        EXPECT_EQ(root->grip()->circleRect(), QRect(587, 438, 25, 25)) << "the lower half's middle";
        window.pointTo({599, 80});
        QTest::qWait(150);
        EXPECT_EQ(root->grip()->circleRect(), QRect(587, 137, 25, 25)) << "the upper half's middle";
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
