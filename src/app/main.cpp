#include "app/widgets/AppMain.h"
#include "rules/BackgroundTidyHelper.h"

#include <QtWidgets/QApplication>

#include <cstring>

int main(int argc, char *argv[])
{
    // The agent needs no display, so it is chosen before any GUI application exists.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tidy-in-background") == 0)
            wf::BackgroundTidyHelper::runForever(argc, argv);
    }
    QApplication app(argc, argv);
    return wf::AppMain::run(app);
}
