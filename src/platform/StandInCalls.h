#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf::platform {

/// The calls that stand-ins of subsystems not built yet have received, in the order they
/// arrived, so that a test can check what a caller asked of them and in which order. A stand-in
/// records one line per call: "Type::member(arguments)". Any thread.
class StandInCalls
{
public:
    static void record(const QString &call);
    /// The calls since the last take, oldest first; empties the record.
    static QStringList takeForTesting();
};

} // namespace wf::platform
