#pragma once

#include <QtCore/QString>

#include <functional>

namespace wf {

/// The app's side of the background tidy agent: its registration as a login item and the
/// notices the app and the agent send each other about rules and their history. GUI thread.
// TODO(stand-in): the notices between the processes (D-Bus signals) and the registration;
// until they exist observe() only keeps its handler and every call is recorded.
class BackgroundTidy
{
public:
    /// The notice that the rules changed, and the one that the rule history changed.
    static QString rulesChangedNotice();
    static QString historyChangedNotice();

    /// Calls `handler` for every notice `name` posted by any process, telling whether this
    /// process posted it.
    using Handler = std::function<void(bool postedByThisProcess)>;
    static void observe(const QString &name, Handler handler);
    /// Registers the agent to start at login while a rule needs it, and unregisters it
    /// otherwise.
    static void updateRegistration();

    /// Delivers a notice to the handlers observing it, as if a process had posted it (tests).
    static void postForTesting(const QString &name, bool postedByThisProcess);
    /// Drops every handler (tests).
    static void resetForTesting();
};

} // namespace wf
