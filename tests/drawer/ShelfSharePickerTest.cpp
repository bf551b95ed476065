// The share picker's menu: where it opens against the key window, and the beeps when there is
// nothing to share or no window to share from.

#include "browser/WindowRegistry.h"
#include "drawer/widgets/SharePicker.h"
#include "platform/Beep.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

TEST(SharePickerAnchor, StaysEightPixelsInsideTheContent)
{
    const QRect content(100, 50, 400, 300); // x 100…500, y 50…350
    struct Case {
        const char *name;
        QPoint pointer;
        QPoint anchored;
    };
    const Case cases[] = {
        {"inside", {300, 200}, {300, 200}},
        {"left of it", {20, 200}, {108, 200}},
        {"right of it", {900, 200}, {492, 200}},
        {"above it", {300, 0}, {300, 58}},
        {"below and right", {900, 900}, {492, 342}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SharePicker::anchor(c.pointer, content), c.anchored);
    }
}

TEST(SharePicker, OpensInsideTheKeyWindowOrBeeps)
{
    // A mail program to offer: a fake xdg-email that does nothing.
    TempTree tree;
    const QString bin = tree.dir(QStringLiteral("bin"));
    const QString script = tree.file(QStringLiteral("bin/xdg-email"), "#!/bin/sh\nexit 0\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
    ScopedEnvironment env;
    env.set("PATH", bin + u':' + qEnvironmentVariable("PATH"));
    const QList<QUrl> urls{platform::fileUrl(tree.file(QStringLiteral("a.txt"), "a"))};

    QList<QPoint> shown;
    SharePicker::setMenuHostForTesting([&shown](QMenu *menu, QPoint at) {
        shown.append(at);
        delete menu;
    });
    const auto unhook = qScopeGuard([] { SharePicker::setMenuHostForTesting({}); });

    // No key window: one beep, no menu.
    int beeps = platform::beepCount();
    SharePicker::show(urls);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(shown.isEmpty());

    QWidget window;
    window.setGeometry(200, 150, 600, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && QGuiApplication::focusWindow() == window.windowHandle(); }, 20000));
    WindowEntry *entry = WindowRegistry::shared().registerWindow(window.windowHandle(), nullptr);
    const auto unregister = qScopeGuard([entry] { WindowRegistry::shared().unregister(entry->id()); });
    const QRect content = window.windowHandle()->geometry();

    QCursor::setPos(content.left() - 50, content.top() + 100);
    ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == QPoint(content.left() - 50, content.top() + 100); }, 5000));
    SharePicker::show(urls);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QPoint(content.left() + 8, content.top() + 100)) << "8 px inside the nearest edge";

    // Nothing to share: one beep, no menu.
    beeps = platform::beepCount();
    SharePicker::show({});
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
} // namespace wf::test
