// A small program for the Drawer's tests under a real window manager: the shared Drawer with
// its real windows and global hotkey, a browser-like window, and a placeholder content whose
// column (x 20…380, y 100…500, its corners cut) alone takes clicks, and whose frame (x 16…384,
// y 96…504) shows where nothing composites. Settings live in memory. One command per
// line on standard input, one line of answer each:
//
//   browser        shows the browser-like window; "ok <xid>"
//   panel          "panel <xid>" once the panel exists, else "panel none"
//   state          "open=<0|1> pinned=<0|1> key=<0|1> visible=<0|1>"
//   open | close   opens (taking the keyboard) or closes the Drawer; "ok"
//   pin 0|1        pins or unpins; "ok"
//   hotkeys        "hotkeys <0|1>": whether the global hotkey could be grabbed
//   composited     "composited <0|1>": whether a compositing manager runs
//   fill           "fill #rrggbb": the colour of the panel's frame where nothing composites
//   hover          opens the Drawer as the slim tab's rest does, without the keyboard; "ok"
//   look PATH      previews PATH in Quick Look from the Drawer; "ok"
//   preview        "preview <xid>" while Quick Look shows, else "preview none"
//   screens        "screens <count>": the screens Qt knows
//   rail 0|1       turns the button off or on; "rail <0|1>": whether its window exists
//   railwin        "railwin <xid>" once the button's window exists, else "railwin none"
//   style normal|slim   the button's style; "ok"
//   position       "position <fraction>" or "position none": the stored button position
//   hint           "hint <0|1>": whether the hint shows, and " pending" while a rest on the
//                  round button is being waited for
//   menu 0|1       shows or hides a menu of the app; "ok"
//   shelf          "shelf <count>": the Shelf's items
//   buttoncommand  "buttoncommand ready" or "buttoncommand waits for <feature>": the command
//                  "Show or Hide Drawer Button"
//   reason         why the button cannot show here, as the settings page reads it
//
// It prints "ready" first.

#include "platform/PluralsTranslator.h"
#include "window/CommandReadiness.h"
#include "app/GlobalHotkeyService.h"
#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerPanel.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/DrawerPanelWindows.h"
#include "drawer/widgets/DrawerRail.h"
#include "inspect/widgets/QuickLookWindow.h"
#include "platform/DefaultsStore.h"
#include "platform/WindowSystem.h"
#include "support/StdinCommands.h"

#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

using wf::test::reply;

namespace {

/// The placeholder content: a clear panel with one coloured column holding a list.
wf::DrawerPanelContent placeholder(wf::DrawerService &)
{
    auto *content = new QWidget;
    auto *column = new QWidget(content);
    column->setGeometry(20, 100, 360, 400);
    column->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(column);
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("first"), QStringLiteral("second")});
    layout->addWidget(list);
    // The column takes clicks but at its corners, cut round as the Drawer's cards are; its
    // frame reaches 4 px beyond it all round.
    return {.widget = content,
            .interactiveRegion = [] {
                QRegion region(20, 100, 360, 400);
                for (const QPoint corner : {QPoint(20, 100), QPoint(368, 100), QPoint(20, 488), QPoint(368, 488)})
                    region -= QRegion(QRect(corner, QSize(12, 12)));
                return region;
            },
            .frame = [] { return QRect(16, 96, 368, 408); }};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Counted texts read as the app shows them ("1 item").
    wf::platform::installEnglishPlurals(&app);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    wf::DrawerPanel::setContentFactory(placeholder);
    wf::QuickLookWindow::install();
    wf::DrawerPanelWindows::install([](QWindow *panel) { panel->requestActivate(); },
                                    [] { return wf::GlobalHotkeyService::shared().isAvailable(); });
    wf::DrawerService &drawer = wf::DrawerService::shared();
    drawer.start();
    wf::GlobalHotkeyService::shared().registerAll();
    auto *windows = static_cast<wf::DrawerPanelWindows *>(drawer.windows());
    QLabel browser(QStringLiteral("browser"));
    browser.setWindowTitle(QStringLiteral("browser"));
    browser.resize(500, 400);
    QMenu menu;
    menu.addAction(QStringLiteral("An item"));

    wf::test::readCommands(&app, [&](const QStringList &words) {
        const QString command = words.value(0);
        if (command == u"browser") {
            browser.show();
            reply(QStringLiteral("ok %1").arg(browser.winId(), 0, 16));
        } else if (command == u"panel") {
            wf::DrawerPanel *panel = windows->panel();
            reply(panel ? QStringLiteral("panel %1").arg(panel->winId(), 0, 16) : QStringLiteral("panel none"));
        } else if (command == u"state") {
            wf::DrawerPanel *panel = windows->panel();
            reply(QStringLiteral("open=%1 pinned=%2 key=%3 visible=%4")
                      .arg(int(drawer.isOpen()))
                      .arg(int(drawer.isPinned()))
                      .arg(int(panel && panel->isActiveWindow()))
                      .arg(int(panel && panel->isVisible())));
        } else if (command == u"open") {
            drawer.open(nullptr);
            reply(QStringLiteral("ok"));
        } else if (command == u"close") {
            drawer.close();
            reply(QStringLiteral("ok"));
        } else if (command == u"pin") {
            drawer.setIsPinned(words.value(1) == u"1");
            reply(QStringLiteral("ok"));
        } else if (command == u"hotkeys") {
            reply(QStringLiteral("hotkeys %1").arg(int(wf::GlobalHotkeyService::shared().isAvailable())));
        } else if (command == u"hover") {
            drawer.openOn(drawer.railScreen(), false);
            reply(QStringLiteral("ok"));
        } else if (command == u"look") {
            drawer.quickLook(QUrl::fromLocalFile(words.value(1)));
            reply(QStringLiteral("ok"));
        } else if (command == u"preview") {
            wf::QuickLookWindow &preview = wf::QuickLookWindow::shared();
            reply(preview.isVisible() ? QStringLiteral("preview %1").arg(preview.winId(), 0, 16) : QStringLiteral("preview none"));
        } else if (command == u"rail") {
            drawer.setShowsRail(words.value(1) == u"1");
            reply(QStringLiteral("rail %1").arg(int(windows->rail() != nullptr)));
        } else if (command == u"railwin") {
            wf::DrawerRailPanel *rail = windows->rail();
            reply(rail ? QStringLiteral("railwin %1").arg(rail->winId(), 0, 16) : QStringLiteral("railwin none"));
        } else if (command == u"style") {
            drawer.setButtonStyle(words.value(1) == u"slim" ? wf::DrawerService::ButtonStyle::slim
                                                             : wf::DrawerService::ButtonStyle::normal);
            reply(QStringLiteral("ok"));
        } else if (command == u"position") {
            const std::optional<double> position = drawer.buttonPosition();
            reply(position ? QStringLiteral("position %1").arg(*position) : QStringLiteral("position none"));
        } else if (command == u"hint") {
            wf::DrawerRailHint *hint = windows->hint();
            reply(QStringLiteral("hint %1%2").arg(int(hint && hint->isVisible())).arg(drawer.hintPending() ? QStringLiteral(" pending") : QString()));
        } else if (command == u"menu") {
            if (words.value(1) == u"1")
                menu.popup(QPoint(100, 100));
            else
                menu.hide();
            reply(QStringLiteral("ok"));
        } else if (command == u"buttoncommand") {
            const std::optional<QString> missing = wf::missingFeature(wf::CommandID::toggleDrawerButton, nullptr);
            reply(missing ? QStringLiteral("buttoncommand waits for ") + *missing : QStringLiteral("buttoncommand ready"));
        } else if (command == u"reason") {
            reply(wf::DrawerService::railUnavailableText());
        } else if (command == u"shelf") {
            reply(QStringLiteral("shelf %1").arg(wf::ShelfService::shared().items().size()));
        } else if (command == u"screens") {
            reply(QStringLiteral("screens %1").arg(QGuiApplication::screens().size()));
        } else if (command == u"composited") {
            reply(QStringLiteral("composited %1").arg(int(wf::platform::compositorRunning())));
        } else if (command == u"fill") {
            reply(QStringLiteral("fill ") + wf::DrawerPanel::frameFill().name());
        } else {
            reply(QStringLiteral("unknown ") + command);
        }
    });
    reply(QStringLiteral("ready"));
    return app.exec();
}
