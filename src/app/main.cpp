#include "app/widgets/AppMain.h"

#include <QtWidgets/QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return wf::AppMain::run(app);
}
