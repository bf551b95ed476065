// A Qt generic plugin that AppLaunchTest loads into the real wrenfold executable (through
// QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS): once a window is shown, it closes it the way a
// window manager's close button does, through the window system's close event. The offscreen
// platform has no window manager that could do it from outside.

#include <QtCore/QTimer>
#include <QtGui/QGenericPlugin>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <cstdio>

namespace {

class CloseWindowHelper : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "CloseWindowHelper.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        // Qt keeps the object for the process and deletes it with the application.
        auto *timer = new QTimer;
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            const QWindowList windows = QGuiApplication::topLevelWindows();
            for (QWindow *window : windows) {
                if (!window->isVisible() || !window->isExposed())
                    continue;
                timer->stop();
                std::fprintf(stderr, "close helper: closing window %s\n", qPrintable(window->title()));
                std::fflush(stderr);
                window->close();
                return;
            }
        });
        timer->start();
        return timer;
    }
};

} // namespace

#include "CloseWindowHelper.moc"
