// The copyable path of the activity inspector: a click copies the exact path, and the check
// mark goes 1.5 s after each copy on the test's clock.

#include "activity/widgets/ActivityCopyablePath.h"
#include "platform/TimeSource.h"

#include <QtGui/QClipboard>
#include <QtGui/QEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

double buttonOpacity(const ActivityCopyablePath &path)
{
    return static_cast<QGraphicsOpacityEffect *>(path.copyButton()->graphicsEffect())->opacity();
}

TEST(ActivityCopyablePath, AClickCopiesThePathAndTheMarkGoesAfterItsTime)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    const QString path = QStringLiteral("/home/ann/Documents/Re\u202Eport\n2024.pdf");
    ActivityCopyablePath row(path, new QLabel(QStringLiteral("Report")), nullptr, clock);
    row.resize(240, 24);
    row.show();
    // The tooltip is the whole path, made safe: the override and the line break show as U+FFFD.
    EXPECT_EQ(row.toolTip(), QStringLiteral("/home/ann/Documents/Re\uFFFDport\uFFFD2024.pdf"));
    EXPECT_EQ(row.copyButton()->objectName(), QStringLiteral("activity.inspector.copyPath"));
    EXPECT_EQ(row.copyButton()->toolTip(), QStringLiteral("Copy Path"));
    EXPECT_EQ(buttonOpacity(row), 0.0) << "hidden until the pointer comes";

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_EQ(buttonOpacity(row), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_EQ(buttonOpacity(row), 0.0);

    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path) << "the exact path, as plain text";
    EXPECT_TRUE(row.isCopied());
    EXPECT_EQ(buttonOpacity(row), 1.0) << "the check mark shows without the pointer";

    clock->advanceBy(1499ms);
    EXPECT_TRUE(row.isCopied());
    // A second copy has its own time; the first one's end still takes the mark away.
    row.copyButton()->click();
    clock->advanceBy(1ms);
    EXPECT_FALSE(row.isCopied());
    row.copy();
    clock->advanceBy(1500ms);
    EXPECT_FALSE(row.isCopied());
    EXPECT_EQ(buttonOpacity(row), 0.0);
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

} // namespace
