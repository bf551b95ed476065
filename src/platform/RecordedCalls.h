#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf::platform {

/// The calls that the hooks a test installs have received, in the order they arrived, so that
/// the test can check what a caller asked and in which order. A hook records one line per
/// call: "Type::member(arguments)". Any thread.
class RecordedCalls
{
public:
    static void record(const QString &call);
    /// The calls since the last take, oldest first; empties the record.
    static QStringList takeForTesting();
};

} // namespace wf::platform
