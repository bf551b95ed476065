// A small program for the Copy Path test under a real X server: it fills the mini bars' More
// menu for a location and chooses "Copy Path", then stays up so that the clipboard it owns can
// be read from outside. One command per line on standard input, one line of answer each:
//
//   copy URL            chooses Copy Path for the location URL (percent-encoded); "ok"
//
// It prints "ready" first.

#include "platform/PluralsTranslator.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "support/StdinCommands.h"
#include "window/widgets/MiniMoreMenu.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Counted texts read as the app shows them ("1 item").
    wf::platform::installEnglishPlurals(&app);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    QMenu menu;
    wf::test::readCommands(&app, [&menu](const QStringList &words) {
        if (words.value(0) != QLatin1String("copy") || words.size() != 2) {
            wf::test::reply(QStringLiteral("error unknown command"));
            return;
        }
        wf::BrowserState state(QUrl::fromEncoded(words.at(1).toUtf8()));
        wf::MiniMoreMenu::fill(&menu, nullptr, &state);
        for (QAction *action : menu.actions()) {
            if (action->text() == QLatin1String("Copy Path")) {
                action->trigger();
                wf::test::reply(QStringLiteral("ok"));
                return;
            }
        }
        wf::test::reply(QStringLiteral("error no Copy Path"));
    });
    wf::test::reply(QStringLiteral("ready"));
    const int status = QApplication::exec();
    wf::platform::DefaultsStore::setShared(nullptr);
    return status;
}
