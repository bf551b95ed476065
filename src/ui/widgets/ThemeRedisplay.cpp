#include "ThemeRedisplay.h"

#include "ui/AppearanceMode.h"
#include "ui/ThemeService.h"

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

void followTheme(QWidget *widget, std::function<void()> reread)
{
    const auto refresh = [widget, reread = std::move(reread)] {
        if (reread)
            reread();
        widget->update();
    };
    ThemeService &service = ThemeService::shared();
    QObject::connect(&service, &ThemeService::colorsChanged, widget, refresh);
    QObject::connect(&service, &ThemeService::colorSchemeChanged, widget, refresh);
}

} // namespace wf
