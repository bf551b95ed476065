// A small program for the window frame tests under a real window manager: browser-like
// windows, each with a window state and its tracking view, over an in-memory settings store.
// One command per line on standard input, one line of answer each:
//
//   open X              shows a new window X; "ok <xid>"
//   openmove X x y      shows a new window X and moves it to (x, y) 50 ms later; "ok <xid>"
//   close X             closes window X; "ok" one turn later
//   frame               "frame <stored frame>" or "frame none"
//   session             "session claimed=<0|1> entries=<registered windows> owner=<name or ->"
//
// It prints "ready" first.

#include "platform/PluralsTranslator.h"
#include "app/AppState.h"
#include "app/WindowFrame.h"
#include "app/widgets/WindowAccessor.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"
#include "support/StdinCommands.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <map>
#include <memory>

namespace {

using wf::test::reply;

struct Window {
    std::unique_ptr<wf::AppState> state;
    QPointer<QLabel> widget;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Counted texts read as the app shows them ("1 item").
    wf::platform::installEnglishPlurals(&app);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    std::map<QString, Window> windows;

    const auto open = [&](const QString &name) -> QLabel * {
        Window &window = windows[name];
        window.state = std::make_unique<wf::AppState>();
        window.widget = new QLabel(name);
        window.widget->setAttribute(Qt::WA_DeleteOnClose);
        window.widget->setWindowTitle(QStringLiteral("window ") + name);
        new wf::WindowAccessor::TrackingView(window.widget, window.state.get());
        window.widget->show();
        return window.widget;
    };

    wf::test::readCommands(&app, [&](const QStringList &words) {
        const QString command = words.value(0);
        const QString name = words.value(1);
        if (command == u"open") {
            reply(QStringLiteral("ok %1").arg(open(name)->winId(), 0, 16));
        } else if (command == u"openmove") {
            QLabel *widget = open(name);
            const QPoint to(words.value(2).toInt(), words.value(3).toInt());
            QTimer::singleShot(50, widget, [widget, to] { widget->move(to); });
            reply(QStringLiteral("ok %1").arg(widget->winId(), 0, 16));
        } else if (command == u"close") {
            if (windows.count(name) && windows[name].widget)
                windows[name].widget->close();
            QTimer::singleShot(0, &app, [] { reply(QStringLiteral("ok")); });
        } else if (command == u"frame") {
            reply(QStringLiteral("frame ") + defaults.stringValue(wf::windowFrame::lastFrameKey()).value_or(QStringLiteral("none")));
        } else if (command == u"session") {
            QString owner = QStringLiteral("-");
            for (const auto &[key, window] : windows) {
                if (window.state->ownsSession())
                    owner = key;
            }
            reply(QStringLiteral("session claimed=%1 entries=%2 owner=%3")
                      .arg(int(wf::AppState::sessionClaimed))
                      .arg(wf::WindowRegistry::shared().windows().size())
                      .arg(owner));
        } else {
            reply(QStringLiteral("unknown"));
        }
    });
    reply(QStringLiteral("ready"));
    return app.exec();
}
