#pragma once

#include <QCoro/QCoroTask>

namespace wf {

/// The warning that a typed name cannot name an item ("/", NUL, "." or ".."), as every rename
/// and every naming of a new item shows it, local or on a server; returns when it is
/// dismissed. Callers beep first. GUI thread.
QCoro::Task<> showInvalidNameAlert();

} // namespace wf
