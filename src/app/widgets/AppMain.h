#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QUrl>

#include <optional>

class QApplication;
class QWidget;

namespace wf {

class ActivityStore;

/// Process start of the app: names the application, installs the shared UI services, opens
/// the first window and asks to quit on SIGTERM, SIGINT and SIGHUP. GUI thread.
class AppMain
{
public:
    /// Sets the application's names and identity, installs the dialog presenter and the icon
    /// themes, and leaves the last window's close and reopening to the delegate. Call once,
    /// right after the QApplication exists.
    static void configure(QApplication &app);
    /// Makes the application's delegate, runs the one-time settings migrations, then the
    /// first half of the launch (which fixes the launch time). Before any window.
    static void prepareApplication();
    /// Tells the person, with a notice, each time `store` sets a damaged history aside: now
    /// when it already has, and whenever it does later (at its open or while the app runs).
    static void tellWhenHistoryIsSetAside(ActivityStore &store);
    /// Puts the launch steps that only the UI layer can call into the delegate's table.
    static void addInterfaceLaunchSteps();
    /// Opens one browser window, on `folder` or else the start folder, at the default size and
    /// returns it.
    static QWidget *openFirstWindow(const std::optional<QUrl> &folder = std::nullopt);
    /// Makes SIGTERM, SIGINT and SIGHUP save the settings and ask the delegate to quit: the
    /// event loop ends with status 0 unless edited server files are still uploading.
    static void quitOnTerminationSignals();
    /// Once the event loop has ended: every open question is answered with its cancel choice
    /// (AppDelegate::answerOpenQuestions(), then sheets and other dialogs, Quick Look) and what those
    /// answers queued runs while the application still stands, so that nothing waiting on
    /// one is destroyed unanswered with the application's posted events.
    static void answerOpenQuestionsAtQuit();
    /// configure(); then, when another start of the app runs, hands `arguments` (the program's
    /// arguments without its name) over to it and ends with status 0 (a "--background" start
    /// hands nothing over, so the running app opens no window); otherwise
    /// quitOnTerminationSignals(), prepareApplication(), the second half of the launch,
    /// openFirstWindow(), the arguments' request for when that window is shown, then the
    /// event loop, answerOpenQuestionsAtQuit() as it ends.
    static int run(QApplication &app, const QByteArrayList &arguments = {});
};

} // namespace wf
