// A small program for the tests of saving settings when the app ends: it stands up like the
// app (its termination-signal handling, the process's settings store), changes two settings
// and waits to be stopped.
//
//   wf_settings_child write VALUE   sets and saves Wrenfold.test.first, then sets
//                                   Wrenfold.test.last to VALUE, prints "set" and runs the
//                                   event loop until a signal
//   wf_settings_child quit VALUE    the same, then quits the event loop by itself
//   wf_settings_child read          prints Wrenfold.test.last as stored, or "(none)"

#include "platform/PluralsTranslator.h"
#include "app/widgets/AppMain.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Counted texts read as the app shows them ("1 item").
    wf::platform::installEnglishPlurals(&app);
    wf::AppMain::quitOnTerminationSignals();
    const QStringList args = QCoreApplication::arguments();
    wf::platform::DefaultsStore &defaults = wf::platform::DefaultsStore::shared();
    if (args.value(1) == u"read") {
        const auto value = defaults.stringValue(QStringLiteral("Wrenfold.test.last"));
        std::printf("%s\n", value ? qPrintable(*value) : "(none)");
        return 0;
    }
    // Once the first change is written, the second waits for the next coalesced write.
    defaults.setString(QStringLiteral("Wrenfold.test.first"), QStringLiteral("1"));
    if (!defaults.flush())
        return 3;
    defaults.setString(QStringLiteral("Wrenfold.test.last"), args.value(2));
    std::printf("set\n");
    std::fflush(stdout);
    if (args.value(1) == u"quit")
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
