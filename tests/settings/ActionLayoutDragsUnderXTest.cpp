// The Toolbar page under a real X server, its chips dragged with the mouse by xdotool: each
// drag ends on its drop, and the settings window answers the next click at once (the sections
// list switches pages), drag after drag.

#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "platform/Paths.h"
#include "settings/SettingsRouter.h"
#include "settings/widgets/ActionLayoutChips.h"
#include "settings/widgets/ActionLayoutEditor.h"
#include "settings/widgets/CustomizationsSettings.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/SettingsSidebarModel.h"

#include "support/BrowserWindows.h"
#include "support/PointerDrags.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <gtest/gtest.h>

using namespace wf;

namespace {

constexpr const char *kChildVariable = "WF_ACTION_LAYOUT_DRAGS_X_CHILD";

void click(QPoint global)
{
    const test::ProcessResult result = test::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                                                             QString::number(global.y()), QStringLiteral("click"),
                                                                             QStringLiteral("1")});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
}

/// A drag as a quick hand or a script makes it: pressed, moved in three steps, let go at once.
void quickDrag(QPoint from, QPoint to)
{
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
                     QStringLiteral("1")};
    for (int i = 1; i <= 3; ++i)
        args << QStringLiteral("mousemove") << QString::number(from.x() + (to.x() - from.x()) * i / 3)
             << QString::number(from.y() + (to.y() - from.y()) * i / 3);
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(pointer.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([&] { return pointer.state() == QProcess::NotRunning; }, 60000));
}

QStringList ids(const QList<LayoutChip *> &chips)
{
    QStringList list;
    for (const LayoutChip *chip : chips)
        list.append(chip->id());
    return list;
}

class ActionLayoutDragsUnderX : public test::BrowserWindowsTest
{
};

} // namespace

TEST_F(ActionLayoutDragsUnderX, AfterEachDragTheSectionsListSwitchesPagesAtOnce)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    if (!test::hasProgram(QStringLiteral("openbox")))
        GTEST_SKIP() << "needs openbox";
    test::expectPassesUnderXvfb(kChildVariable, QStringLiteral("ActionLayoutDragsUnderX.Child"), QStringLiteral("1200x900x24"));
}

TEST_F(ActionLayoutDragsUnderX, Child)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs under Xvfb, started by AfterEachDragTheSectionsListSwitchesPagesAtOnce";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QProcess manager;
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([] {
        return test::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).out.contains("window id");
    }, 20000)) << "openbox did not come up";
    // A browser window behind, whose toolbar follows each change the page makes.
    QPointer<QWidget> browser = WindowOpener::openBrowser(platform::fileUrl(QDir::tempPath()));
    ASSERT_TRUE(browser);
    windows << browser;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    SettingsRouter::shared().setRequested(std::nullopt);
    QPointer<QWidget> window = WindowOpener::openSettings(SettingsSection::customizations);
    auto *root = qobject_cast<SettingsRoot *>(window.data());
    ASSERT_TRUE(root);
    windows << window;
    window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }, 10000));
    QListView *list = root->sectionList();
    auto *sections = qobject_cast<SettingsSidebarModel *>(list->model());
    ASSERT_TRUE(sections);
    const auto rowCentre = [&](SettingsSection section) {
        const QModelIndex index = sections->index(sections->row(section));
        return list->viewport()->mapToGlobal(list->visualRect(index).center());
    };

    // Slow drags as a hand makes them, then quick ones as a script does.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<CustomizationsSettings *>(root->page()); }, 10000));
        auto *page = qobject_cast<CustomizationsSettings *>(root->page());
        ActionLayoutEditor &editor = *page->toolbarEditor();
        ASSERT_TRUE(test::waitUntil([&] { return editor.rowChips().size() >= 3 && editor.rowChips().last()->isVisible(); }, 10000));
        const QStringList before = ids(editor.rowChips());
        // Within the row, from the row down to the pool, from the pool up to the row, from the
        // row onto the sections list, which takes no drop.
        QWidget *dragged = nullptr;
        QPoint to;
        const bool refused = round % 4 == 3;
        if (refused) {
            dragged = editor.rowChips().first();
            to = rowCentre(SettingsSection::search);
        } else if (round % 4 == 0) {
            dragged = editor.rowChips().first();
            QWidget *last = editor.rowChips().last();
            to = last->mapToGlobal(QPoint(last->width() - 3, last->height() / 2));
        } else if (round % 4 == 1) {
            dragged = editor.rowChips().first();
            to = editor.poolArea()->mapToGlobal(editor.poolArea()->rect().center());
        } else {
            ASSERT_FALSE(editor.poolChips().isEmpty());
            dragged = editor.poolChips().first();
            QWidget *last = editor.rowChips().last();
            to = last->mapToGlobal(QPoint(last->width() - 3, last->height() / 2));
        }
        const QPoint from = dragged->mapToGlobal(dragged->rect().center());
        if (round < 4)
            test::dragWithTheMouse(from, to);
        else
            quickDrag(from, to);
        if (!refused) {
            ASSERT_TRUE(test::waitUntil([&] { return ids(editor.rowChips()) != before; }, 20000)) << "the drop did not land";
        }
        EXPECT_TRUE(test::waitUntil([&] { return !editor.isDragRunning(); }, 10000)) << "the drag still runs after its drop";
        if (refused) {
            EXPECT_EQ(ids(editor.rowChips()), before);
        }

        // The next clicks reach the sections list and switch the page: no drag is left running.
        click(rowCentre(SettingsSection::general));
        EXPECT_TRUE(test::waitUntil([&] { return root->selection() == SettingsSection::general; }, 10000))
            << "the click on General did not switch pages";
        EXPECT_EQ(QApplication::mouseButtons(), Qt::NoButton);
        click(rowCentre(SettingsSection::customizations));
        ASSERT_TRUE(test::waitUntil([&] { return root->selection() == SettingsSection::customizations; }, 10000))
            << "the click on Toolbar did not switch pages";
    }
    manager.terminate();
    manager.waitForFinished(10000);
}
