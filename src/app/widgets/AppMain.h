#pragma once

class QApplication;
class QWidget;

namespace wf {

/// Process start of the app: names the application, installs the shared UI services, opens
/// the first window and quits cleanly on SIGTERM and SIGINT. GUI thread.
class AppMain
{
public:
    /// Sets the application's names and identity and installs the dialog presenter and the
    /// icon themes. Call once, right after the QApplication exists.
    static void configure(QApplication &app);
    /// Makes the application's delegate and fixes the launch time, then runs the one-time
    /// settings migrations. Before any window.
    static void prepareApplication();
    /// Opens one browser window, on the start folder, at the default size and returns it.
    static QWidget *openFirstWindow();
    /// Makes SIGTERM and SIGINT save the settings and end the event loop with status 0.
    static void quitOnTerminationSignals();
    /// configure(), quitOnTerminationSignals(), prepareApplication(), openFirstWindow(), then
    /// the event loop.
    static int run(QApplication &app);
};

} // namespace wf
