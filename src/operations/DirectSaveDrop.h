#pragma once

#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// Receives the file that a drag's source offers by direct save (`promise`, a URL of
/// platform::X11DirectSave::promiseURL()) into a fresh drop staging folder and answers it, to
/// be moved or copied into place as any dropped file. A failure is shown to the person
/// (FailureNotice::showNotReceived()) and leaves nothing behind. The source is asked before the
/// first wait, so this is started while the drop is delivered. GUI thread.
QCoro::Task<std::optional<QUrl>> receiveDirectSave(QUrl promise);

} // namespace wf
