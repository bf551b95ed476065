#include "network/widgets/NetworkShareParts.h"

#include "app/AppState.h"
#include "network/NetworkPageLocation.h"
#include "remote/ServerConnectRequest.h"
#include "window/NetworkModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>
#include <QtWidgets/QMenu>

namespace wf {

bool NetworkShareParts::isBusy() const
{
    return model && model->busy().contains(NetworkModel::busyKey(computer.id, share.name));
}

void NetworkShareParts::openOrConnect() const
{
    if (model && app && !isBusy())
        model->openOrConnect(share, computer, *app);
}

void NetworkShareParts::eject() const
{
    if (model && share.isMounted())
        model->eject(share, app.data());
}

void NetworkShareParts::edit() const
{
    const std::optional<RemoteConnection> server = savedConnection(share);
    if (!server || !app)
        return;
    app->setPendingServerConnect(ServerConnectRequest{QUuid::createUuid(), *server, QString(), std::nullopt, ServerSheetMode::edit, false, std::nullopt});
}

void NetworkShareParts::forgetSaved() const
{
    if (model)
        model->forgetSaved(share);
}

bool NetworkShareParts::canEdit() const
{
    return savedConnection(share).has_value();
}

void NetworkShareParts::fillMenu(QMenu &menu) const
{
    const NetworkShareParts parts = *this;
    const auto text = [](const char *source) { return QCoreApplication::translate("NetworkShareParts", source); };
    if (share.isMounted()) {
        //: Network page share menu: show the mounted share's files
        menu.addAction(text("Open"), [parts] { parts.openOrConnect(); });
        //: Network page share menu: unmount the share
        menu.addAction(text("Eject"), [parts] { parts.eject(); });
    } else {
        //: Network page share menu: mount the share
        menu.addAction(text("Connect"), [parts] { parts.openOrConnect(); })->setEnabled(!isBusy());
    }
    if (!share.savedID)
        return;
    menu.addSeparator();
    if (canEdit()) {
        //: Network page share menu: edit the saved server
        menu.addAction(text("Edit…"), [parts] { parts.edit(); });
    }
    //: Network page share menu: forget the saved server
    menu.addAction(text("Remove from Saved"), [parts] { parts.forgetSaved(); });
}

} // namespace wf
