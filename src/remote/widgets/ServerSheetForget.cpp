/*
 * Asks before a saved server is deleted and returns the answer; the deleting itself is left to the
 * caller.
 */
#include "remote/widgets/ServerSheetForget.h"

#include "platform/AlertService.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

namespace wf {

QCoro::Task<bool> confirmForgetServer(RemoteConnection connection, QWidget *window)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: The question before a saved server is deleted; the placeholder is its name
    alert.title = QCoreApplication::translate("ServerSheet", "Delete “%1”?").arg(connection.displayName());
    alert.message = QCoreApplication::translate(
        "ServerSheet", "It leaves every workspace, and its saved password is deleted too. Nothing on the server is touched.");
    // The order fixes the indices used below: 0 is Delete, 1 is Cancel.
    alert.buttons = {QCoreApplication::translate("ServerSheet", "Delete"), QCoreApplication::translate("ServerSheet", "Cancel")};
    alert.cancelButton = 1;
    alert.window = window;
    const int answer = co_await platform::AlertService::shared().ask(alert);
    // Any answer but the first button's counts as a refusal.
    co_return answer == 0;
}

} // namespace wf
