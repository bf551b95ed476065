#include "operations/NameAlerts.h"

#include "platform/AlertService.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

namespace wf {

QCoro::Task<> showInvalidNameAlert()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = QCoreApplication::translate("InlineRename", "That name can’t be used.");
    // "." and ".." are refused too; "/" is the character people actually type.
    alert.message = QCoreApplication::translate("InlineRename", "Names can’t contain “/”.");
    alert.buttons = {QCoreApplication::translate("InlineRename", "OK")};
    alert.cancelButton = 0;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_await asked;
}

} // namespace wf
