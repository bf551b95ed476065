#include "ThemeRedisplay.h"

#include "settings/AppearanceMode.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace wf {

void installThemeRedisplay()
{
    AppearanceMode::setRedisplayHook([] {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->update();
    });
}

} // namespace wf
