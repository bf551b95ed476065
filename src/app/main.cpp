#include "app/AppDelegate.h"
#include "app/widgets/AppMain.h"
#include "platform/LaunchTrace.h"
#include "rules/BackgroundTidyHelper.h"

#include <QtCore/QByteArrayList>
#include <QtWidgets/QApplication>

#include <cstring>

int main(int argc, char *argv[])
{
    wf::platform::LaunchTrace::start();
    // The agent needs no display, so it is chosen before any GUI application exists.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tidy-in-background") == 0) {
            // The agent opens no windows: its delegate knows that before anything starts.
            wf::AppDelegate::setBackgroundAgent(true);
            wf::BackgroundTidyHelper::runForever(argc, argv);
        }
    }
    QApplication app(argc, argv);
    wf::platform::LaunchTrace::mark("application made");
    // What QApplication left of the arguments (its own options removed), as bytes: a path
    // that is not UTF-8 must reach the request unchanged.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return wf::AppMain::run(app, arguments);
}
