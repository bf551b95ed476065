#pragma once

#include "model/locations/RemoteConnection.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace wf {

/// Asks, modal to `window`, whether to delete a saved server: "Delete “<name>”?", what goes
/// with it, then "Delete" and "Cancel" (Escape answers Cancel). True only for Delete. GUI thread.
QCoro::Task<bool> confirmForgetServer(RemoteConnection connection, QWidget *window);

} // namespace wf
