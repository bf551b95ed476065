#pragma once

#include <QtCore/QObject>

namespace wf {

/// The one object the app's undo registrations name as their target. It lives as long as the
/// process, so a step is never skipped for a lost target; handlers work only from what they
/// captured. GUI thread.
class UndoSentinel : public QObject
{
    Q_OBJECT
public:
    static UndoSentinel &shared();

private:
    UndoSentinel() = default;
};

} // namespace wf
