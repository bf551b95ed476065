#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// A system's reason ("File exists", "you don’t have permission") written as the sentence an
/// alert shows after naming the item: its first letter a capital, ending with a full stop.
/// Pure; any thread.
QString reasonSentence(const QString &reason);

} // namespace wf::platform
