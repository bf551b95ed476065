// A small program for the window registry tests under a real window manager: it opens three
// browser-like windows "A", "B" and "C", each with a window state and the tracking view that
// feeds the registry, and then obeys one command per line on its standard input, answering
// one line each:
//
//   ids                 "ids A=<xid> B=<xid> C=<xid>"
//   next | previous     cycles the windows; "ok"
//   bring               brings every window forward; "ok"
//   activate X          activates window X's entry with its active tab; "ok"
//   workspace X         opens the workspace that window X shows; "ok <windows opened>"
//   maximize X          maximizes window X; "ok"
//   order               "order" and the window names, most recently focused first
//   switcher            opens the window switcher; "switcher <xid>"
//   panel               "panel open" while a switcher is open, else "panel closed"
//
// It prints "ready" once all three windows are registered and stamped.

#include "platform/PluralsTranslator.h"
#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WindowAccessor.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"
#include "support/StdinCommands.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <map>
#include <memory>

namespace {

using wf::test::reply;

struct Window {
    QString name;
    std::unique_ptr<wf::AppState> state;
    std::unique_ptr<wf::BrowserState> tab;
    std::unique_ptr<QLabel> widget;
    wf::WindowAccessor::TrackingView *tracking = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Counted texts read as the app shows them ("1 item").
    wf::platform::installEnglishPlurals(&app);
    std::vector<std::unique_ptr<Window>> windows;
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    int x = 40;
    for (const QString &name : names) {
        auto window = std::make_unique<Window>();
        window->name = name;
        window->state = std::make_unique<wf::AppState>();
        window->tab = std::make_unique<wf::BrowserState>(wf::platform::fileUrl(QStringLiteral("/tmp")));
        window->state->setTabs({window->tab.get()});
        window->state->setActiveTabID(window->tab->id());
        window->state->setActiveWorkspaceID(QStringLiteral("ws-") + name);
        window->widget = std::make_unique<QLabel>(name);
        window->widget->setWindowTitle(QStringLiteral("window ") + name);
        window->widget->setGeometry(x, 40, 300, 200);
        x += 200;
        window->tracking = new wf::WindowAccessor::TrackingView(window->widget.get(), window->state.get());
        windows.push_back(std::move(window));
    }
    int opened = 0;
    wf::WindowOpenerBridge::shared().setOpenWindow([&opened](std::optional<QUrl>) { ++opened; });

    auto byName = [&](const QString &name) -> Window * {
        for (const auto &window : windows) {
            if (window->name == name)
                return window.get();
        }
        return nullptr;
    };
    auto entryOf = [](const Window &window) -> wf::WindowEntry * {
        return wf::WindowRegistry::shared().entryFor(window.state.get());
    };

    // Shown one after the other, each given time to be activated by the window manager.
    auto showNext = std::make_shared<std::function<void(size_t)>>();
    *showNext = [&, showNext](size_t i) {
        if (i == windows.size()) {
            reply(QStringLiteral("ready"));
            return;
        }
        windows[i]->widget->show();
        windows[i]->widget->activateWindow();
        QTimer::singleShot(300, &app, [showNext, i] { (*showNext)(i + 1); });
    };
    QTimer::singleShot(0, &app, [showNext] { (*showNext)(0); });

    QPointer<QWidget> switcher;
    wf::test::readCommands(&app, [&](const QStringList &words) {
        const QString command = words.value(0);
        Window *target = byName(words.value(1));
        wf::WindowRegistry &registry = wf::WindowRegistry::shared();
        if (command == u"ids") {
            QString line = QStringLiteral("ids");
            for (const auto &window : windows)
                line += QStringLiteral(" %1=0x%2").arg(window->name).arg(window->widget->winId(), 0, 16);
            reply(line);
        } else if (command == u"next" || command == u"previous") {
            registry.cycleWindows(command == u"next");
            reply(QStringLiteral("ok"));
        } else if (command == u"bring") {
            registry.bringWindowsForward();
            reply(QStringLiteral("ok"));
        } else if (command == u"activate" && target) {
            registry.activate(entryOf(*target)->id(), target->state->activeTabID());
            reply(QStringLiteral("ok"));
        } else if (command == u"workspace" && target) {
            const int before = opened;
            wf::WindowOpenerBridge::shared().openWorkspace(QStringLiteral("ws-") + target->name);
            reply(QStringLiteral("ok %1").arg(opened - before));
        } else if (command == u"maximize" && target) {
            target->widget->showMaximized();
            reply(QStringLiteral("ok"));
        } else if (command == u"switcher") {
            switcher = wf::WindowOpener::openSwitcher();
            reply(QStringLiteral("switcher 0x%1").arg(switcher->winId(), 0, 16));
        } else if (command == u"panel") {
            reply(switcher ? QStringLiteral("panel open") : QStringLiteral("panel closed"));
        } else if (command == u"order") {
            QString line = QStringLiteral("order");
            const QList<wf::WindowEntry *> order = registry.focusOrder();
            for (const wf::WindowEntry *entry : order) {
                for (const auto &window : windows) {
                    if (entry->appState() == window->state.get())
                        line += QLatin1Char(' ') + window->name;
                }
            }
            reply(line);
        } else {
            reply(QStringLiteral("unknown"));
        }
    });
    return QApplication::exec();
}
