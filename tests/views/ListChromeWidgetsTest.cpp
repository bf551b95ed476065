#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableGroupHeader.h"
#include "views/widgets/LiveResizeHeaderView.h"
#include "views/widgets/OutlinePathCapsule.h"
#include "window/ResizeInFlight.h"
#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QPaintEvent>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

/// Sends one mouse event with exact buttons to a widget.
void sendMouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapTo(to->window(), at)), QPointF(to->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

/// Where widget pictures of this run go, for a person to look at.
QString pictureFolder()
{
    const QString folder = qEnvironmentVariable("WF_TEST_PICTURES", QDir::tempPath() + QStringLiteral("/wf-pictures"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(FileTableGroupHeader, ShowsTitleAndCountAndToggles)
{
    FileTableGroupHeader header;
    int toggles = 0;
    header.onToggle = [&] { ++toggles; };
    header.titleLabel->setText(QStringLiteral("Folders"));
    header.countLabel->setText(QStringLiteral("12"));
    header.resize(600, 36);
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    EXPECT_EQ(header.titleLabel->font().pixelSize(), 12);
    EXPECT_EQ(header.titleLabel->font().weight(), QFont::DemiBold);
    EXPECT_EQ(header.countLabel->font().pixelSize(), 11);
    EXPECT_TRUE(header.countLabel->isVisible());
    EXPECT_LT(header.chevron->x(), header.titleLabel->x());
    EXPECT_LT(header.titleLabel->x(), header.countLabel->x());

    header.countLabel->hide(); // counts switched off
    const QPoint farRight(595, 18);
    sendMouse(&header, QEvent::MouseButtonPress, farRight, Qt::LeftButton);
    sendMouse(&header, QEvent::MouseButtonRelease, farRight, Qt::NoButton);
    EXPECT_EQ(toggles, 1) << "the whole row is the hit area";
    // On the title too: labels never swallow the click.
    const QPoint onTitle = header.titleLabel->geometry().center();
    QWidget *hit = header.childAt(onTitle);
    QWidget *target = hit && !hit->testAttribute(Qt::WA_TransparentForMouseEvents) ? hit : &header;
    EXPECT_EQ(target, &header);
}

TEST(ContextMenuTableView, HoverPointsAndMenus)
{
    QStandardItemModel model(5, 2);
    ContextMenuTableView table;
    table.setModel(&model);
    table.verticalHeader()->setDefaultSectionSize(20);
    table.resize(300, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    QList<std::optional<QPoint>> hovers;
    table.onHoverPoint = [&](std::optional<QPoint> point) { hovers.append(point); };
    sendMouse(table.viewport(), QEvent::MouseMove, {30, 15}, Qt::NoButton);
    sendMouse(table.viewport(), QEvent::MouseMove, {40, 25}, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(table.viewport(), &leave);
    EXPECT_EQ(hovers, (QList<std::optional<QPoint>>{QPoint(30, 15), QPoint(40, 25), std::nullopt}));

    int backgrounds = 0;
    QList<int> rowsAsked;
    table.backgroundMenuBuilder = [&] { ++backgrounds; };
    table.menuBuilder = [&](int row) -> QMenu * {
        rowsAsked.append(row);
        if (row == 1)
            return nullptr;
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Open"));
        return menu;
    };
    const auto rightClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &event);
    };
    rightClick({30, 250}); // below the rows
    EXPECT_EQ(backgrounds, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu of its own";
    rightClick({30, 30}); // row 1: the builder has none
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    rightClick({30, 50}); // row 2
    EXPECT_EQ(rowsAsked, (QList<int>{1, 2}));
    auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    shown->close();
}

TEST(OutlinePathCapsule, OneElementAndALongPath)
{
    struct Case {
        const char *name;
        QStringList path;
        int width; // 0: its natural width
    };
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("Folder number %1").arg(i);
    const Case cases[] = {
        {"capsule-one", {QStringLiteral("Documents")}, 0},
        {"capsule-twelve", twelve, 420},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutlinePathCapsule capsule;
        int ups = 0;
        capsule.onUp = [&] { ++ups; };
        capsule.setValues(c.path, 3, 12);
        const QSize natural = capsule.sizeHint();
        capsule.resize(c.width ? c.width : natural.width(), natural.height());
        capsule.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&capsule));
        const QImage picture = capsule.grab().toImage();
        EXPECT_TRUE(picture.save(pictureFolder() + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".png")));
        EXPECT_NE(picture.pixelColor(capsule.width() / 2, capsule.height() / 2).alpha(), 0) << "the capsule is filled";
        EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0) << "outside the shadow nothing is drawn";

        auto *button = capsule.findChild<QAbstractButton *>(QStringLiteral("outline.pathCapsule.up"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Go to the folder"));
        EXPECT_EQ(button->size(), QSize(22, 22));
        EXPECT_LE(button->geometry().right(), capsule.width() - OutlinePathCapsule::kShadowMargins.right());
        button->click();
        EXPECT_EQ(ups, 1);
    }
}

namespace {

/// Collects the regions painted on a widget.
class PaintRecorder : public QObject
{
public:
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

} // namespace

TEST(LiveResizeHeaderView, RepaintsOnlyTheNewStripWhileResizing)
{
    QStandardItemModel model(1, 4);
    QWidget host;
    auto *header = new LiveResizeHeaderView(&host);
    header->setModel(&model);
    header->setGeometry(0, 0, 300, 24);
    host.resize(600, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(250); // showing the window resized it: let that live resize end
    PaintRecorder recorder;
    header->viewport()->installEventFilter(&recorder);

    setResizeInFlight(true);
    header->resize(360, 24);
    QTest::qWait(30);
    EXPECT_FALSE(recorder.painted.isEmpty());
    EXPECT_GE(recorder.painted.boundingRect().left(), 299) << "only the strip it gained";
    recorder.painted = {};
    header->resize(340, 24);
    QTest::qWait(30);
    EXPECT_TRUE(recorder.painted.isEmpty()) << "narrowing draws nothing";

    // The end of a divider drag repaints all of it.
    recorder.painted = {};
    platform::NotificationCenter::shared().post(QString(kResizeInFlightDidEnd));
    setResizeInFlight(false);
    QTest::qWait(30);
    EXPECT_EQ(recorder.painted.boundingRect(), header->viewport()->rect());

    recorder.painted = {};
    header->resize(380, 24);
    QTest::qWait(30);
    EXPECT_EQ(recorder.painted.boundingRect().left(), 0) << "outside a live resize all of it";
}
