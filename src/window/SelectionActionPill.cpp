#include "window/SelectionActionPill.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/VirtualLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileClipboard.h"
#include "operations/TrashFolders.h"
#include "model/locations/RemoteUrl.h"
#include "window/FileContextMenuModel.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>

namespace wf {

namespace {

SelectionActionPill::ActionsSource &actionsSource()
{
    static SelectionActionPill::ActionsSource source;
    return source;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SelectionActionPill", text);
}

} // namespace

void SelectionActionPill::setActionsSourceForTesting(ActionsSource source)
{
    actionsSource() = std::move(source);
}

std::optional<QList<SelectionPillAction>> SelectionActionPill::buildActions(BrowserState *state, AppState *app)
{
    if (actionsSource())
        return actionsSource()(state, app);
    if (!state || state->selection().isEmpty())
        return QList<SelectionPillAction>();
    // TODO(stand-in): the actions of each kind of place (Trash, archive, mail, phone, server)
    // and the person's visible list come with the selection actions; every place gets Copy and
    // More for now.
    const QPointer<BrowserState> pane(state);
    const QPointer<AppState> window(app);
    QList<SelectionPillAction> actions;
    //: Selection pill: copy the selected items
    actions.append({QStringLiteral("copy"), QStringLiteral("doc.on.clipboard"), tr("Copy"), SelectionPillAction::Role::normal, [pane] {
                        if (pane)
                            FileClipboard::shared().copy(pane->selection().values());
                    }});
    //: Selection pill: the context menu of the selected items
    actions.append({QStringLiteral("more"), QStringLiteral("ellipsis"), tr("More"), SelectionPillAction::Role::normal, [pane, window] {
                        if (!pane)
                            return;
                        // The first selected row as shown: the selection set has no order.
                        const QList<FileItem> selected = pane->selectedItems();
                        if (selected.isEmpty())
                            return;
                        ContextMenuPanel::shared().show(FileContextMenuModel(selected.first(), pane, window,
                                                                             FileContextMenuModel::windowOpener(),
                                                                             [] { ContextMenuPanel::shared().dismiss(); }),
                                                        QCursor::pos());
                    }});
    return actions;
}

std::size_t SelectionActionPill::contentKey(const BrowserState &state)
{
    const QUrl url = state.currentURL();
    const QString path = standardizedPath(url);
    // TODO(stand-in): the version of the person's saved pill layout comes first once the layout
    // store exists.
    const bool inTrash = url.isLocalFile() && path == standardizedPath(homeTrashURL());
    const bool device = url.scheme() == QLatin1String("wrenfold-device");
    const bool archive = url.scheme() == QLatin1String("wrenfold-archive");
    const bool mail = url.isLocalFile() && path == QLatin1String(MailAttachmentsService::kPagePath);
    const bool server = isInAppRemote(url) && !device;
    return qHashMulti(0, inTrash, device, archive, mail, server);
}

} // namespace wf
