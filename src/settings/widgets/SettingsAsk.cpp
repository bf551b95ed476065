/*
 * Fills in a two-button warning and hands it to the shared alert service, which reports the chosen
 * button to a callback.
 */
#include "SettingsAsk.h"

#include "platform/AlertService.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

namespace wf {

void askFirst(QWidget *page, const QString &title, const QString &message, const QString &action,
              std::function<void()> confirmed)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = title;
    alert.message = message;
    alert.buttons = {QCoreApplication::translate("wf::SettingsAsk", "Cancel"), action};
    alert.cancelButton = 0;
    alert.window = page->window();
    platform::AlertService::shared().show(alert, page, [confirmed = std::move(confirmed)](int button) {
        // The number is an index into alert.buttons: 0 is Cancel, 1 is the action.
        if (button == 1)
            confirmed();
    });
}

} // namespace wf
