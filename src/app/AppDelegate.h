#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// The application's delegate: one for the whole process, made before the first window.
// TODO(stand-in): the launch sequence, outside open requests, quit, reopen and the Dock menu
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    static AppDelegate &shared();

    /// Set once the quit wait has decided that the app may quit; every later quit is at once.
    bool quitApproved = false;
    /// The quit wait while it runs.
    std::optional<QCoro::Task<>> uploadsBeforeQuit;

    /// The launch time: fixed the first time it is read, which the app does first.
    static QDateTime launchDate();
    /// Whether the app was just restarted after asking for the App Management permission.
    static bool relaunchedForAppManagement();
    static void setRelaunchedForAppManagement(bool relaunched);

private:
    using QObject::QObject;
};

} // namespace wf
