// A small program for the tab strip tests under a real window manager: real browser windows
// over an in-memory settings store, their tab strips driven from outside with xdotool. One
// command per line on standard input, one line of answer each:
//
//   open F1 F2 …        a window with a tab per folder, the first active; "ok <xid>"
//   pill I              the I-th tab's pill of the first window, on the screen; "pill x y w h"
//   strip               a point of the first window's strip that no control covers; "strip x y"
//   tabs                the first window's tabs' folder names in order; "tabs a,b,c"
//   active              the first window's active tab's folder name; "active a"
//   dragging            "dragging yes" while a pill of the first window is being dragged, else "dragging no"
//   windows             every browser window's active folder name, in opening order; "windows a,b"
//   noopener            tear-offs find no way to open a window; "ok"
//   record              file operations are recorded rather than done; "ok"
//   recorded            "recorded <transfer|copy|none> <folder name> <file names joined by ,>"
//   set KEY VALUE       stores a string setting; "ok"
//
// It prints "ready" first.

#include "platform/PluralsTranslator.h"
#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/StdinCommands.h"
#include "window/widgets/TabBar.h"
#include "window/widgets/TabPill.h"
#include "workspaces/widgets/WorkspaceChip.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

namespace {

using wf::test::reply;

QString folderName(const QUrl &url)
{
    return wf::platform::lastPathComponent(url.path());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Counted texts read as the app shows them ("1 item").
    wf::platform::installEnglishPlurals(&app);
    QApplication::setQuitOnLastWindowClosed(false);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    defaults.setBool(QStringLiteral("onboarding.completed.v1"), true); // no onboarding over the tab strips
    // Each window starts from the tabs it is given.
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    QList<QPointer<wf::WrenfoldWindow>> windows;
    QString recorded = QStringLiteral("none");

    const auto first = [&]() -> wf::WrenfoldWindow * { return windows.isEmpty() ? nullptr : windows.first().data(); };
    const auto bar = [&]() -> wf::TabBar * { return first() ? first()->findChild<wf::TabBar *>() : nullptr; };

    wf::test::readCommands(&app, [&](const QStringList &words) {
        const QString command = words.value(0);
        if (command == u"open") {
            wf::WrenfoldWindow *window = wf::WindowOpener::openBrowser(wf::platform::fileUrl(words.value(1)));
            windows << window;
            wf::AppState *state = window->appState();
            for (const QString &folder : words.mid(2))
                state->addTab(wf::platform::fileUrl(folder));
            state->selectTab(state->tabs().first()->id());
            if (!QTest::qWaitForWindowExposed(window)) {
                reply(QStringLiteral("error window not shown"));
                return;
            }
            // The window takes the opener's actions at the turn after it shows.
            QTimer::singleShot(100, window, [window] { reply(QStringLiteral("ok %1").arg(window->winId(), 0, 16)); });
        } else if (command == u"pill") {
            wf::AppState *state = first()->appState();
            const int index = words.value(1).toInt();
            wf::TabPill *pill = index < state->tabs().size() ? bar()->pill(state->tabs().at(index)->id()) : nullptr;
            if (!pill) {
                reply(QStringLiteral("pill none"));
                return;
            }
            const QPoint at = pill->mapToGlobal(QPoint());
            reply(QStringLiteral("pill %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(pill->width()).arg(pill->height()));
        } else if (command == u"strip") {
            wf::TabBar *strip = bar();
            const int y = strip->height() / 2;
            // Left of the workspace chip and the room kept for it, on no button.
            const int x = strip->workspaceChip()->geometry().left() - 40;
            QWidget *under = strip->childAt(x, y);
            bool onControl = false;
            for (QWidget *w = under; w && w != strip; w = w->parentWidget())
                onControl = onControl || qobject_cast<QAbstractButton *>(w) || qobject_cast<wf::TabPill *>(w);
            if (x >= 0 && !onControl) {
                const QPoint at = strip->mapToGlobal(QPoint(x, y));
                reply(QStringLiteral("strip %1 %2").arg(at.x()).arg(at.y()));
                return;
            }
            reply(QStringLiteral("strip none"));
        } else if (command == u"tabs") {
            QStringList names;
            for (wf::BrowserState *tab : first()->appState()->tabs())
                names << folderName(tab->currentURL());
            reply(QStringLiteral("tabs ") + names.join(QLatin1Char(',')));
        } else if (command == u"active") {
            wf::BrowserState *tab = first()->appState()->activeTab();
            reply(QStringLiteral("active ") + (tab ? folderName(tab->currentURL()) : QStringLiteral("-")));
        } else if (command == u"dragging") {
            bool dragging = false;
            for (const wf::TabPill *pill : first()->findChildren<wf::TabPill *>())
                dragging = dragging || pill->isDragging();
            reply(QStringLiteral("dragging ") + (dragging ? QStringLiteral("yes") : QStringLiteral("no")));
        } else if (command == u"windows") {
            QStringList names;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<wf::WrenfoldWindow *>(widget);
                if (window && window->isVisible() && window->appState()->activeTab())
                    names << folderName(window->appState()->activeTab()->currentURL());
            }
            names.sort();
            reply(QStringLiteral("windows ") + names.join(QLatin1Char(',')));
        } else if (command == u"noopener") {
            wf::WindowOpenerBridge::shared().setOpenWindow(nullptr);
            reply(QStringLiteral("ok"));
        } else if (command == u"record") {
            const auto note = [&recorded](const QString &kind, const QList<QUrl> &sources, const QUrl &destination) {
                QStringList names;
                for (const QUrl &source : sources)
                    names << folderName(source);
                recorded = kind + u' ' + folderName(destination) + u' ' + names.join(QLatin1Char(','));
            };
            wf::FileOperations::setTransferForTesting(
                [note](const QList<QUrl> &sources, const QUrl &destination, wf::platform::UndoManager *, wf::FileTransferKind) {
                    note(QStringLiteral("transfer"), sources, destination);
                });
            wf::FileOperations::setCopyForTesting([note](const QList<QUrl> &sources, const QUrl &destination, wf::platform::UndoManager *) {
                note(QStringLiteral("copy"), sources, destination);
            });
            reply(QStringLiteral("ok"));
        } else if (command == u"recorded") {
            reply(QStringLiteral("recorded ") + recorded);
        } else if (command == u"set") {
            defaults.setString(words.value(1), words.value(2));
            reply(QStringLiteral("ok"));
        } else {
            reply(QStringLiteral("unknown"));
        }
    });
    reply(QStringLiteral("ready"));
    return app.exec();
}
