#include "activity/ActivityKind.h"

namespace wf {

QString symbol(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::move:
    case ActivityKind::serverMove:
        return QStringLiteral("tray.and.arrow.down");
    case ActivityKind::copy:
    case ActivityKind::duplicate:
    case ActivityKind::download:
    case ActivityKind::deviceImport:
        return QStringLiteral("doc.on.doc");
    case ActivityKind::trash:
    case ActivityKind::deleteForever:
    case ActivityKind::emptyTrash:
    case ActivityKind::serverDelete:
    case ActivityKind::deviceDelete:
        return QStringLiteral("trash");
    case ActivityKind::putBack:
        return QStringLiteral("arrow.uturn.backward");
    case ActivityKind::rename:
    case ActivityKind::batchRename:
    case ActivityKind::serverRename:
        return QStringLiteral("pencil");
    case ActivityKind::newFolder:
    case ActivityKind::serverNewFolder:
        return QStringLiteral("folder.badge.plus");
    case ActivityKind::newFile:
        return QStringLiteral("doc.badge.plus");
    case ActivityKind::alias:
        return QStringLiteral("arrowshape.turn.up.right");
    case ActivityKind::compress:
        return QStringLiteral("archivebox");
    case ActivityKind::extract:
        return QStringLiteral("archivebox.circle");
    case ActivityKind::tags:
        return QStringLiteral("tag");
    case ActivityKind::lock:
        return QStringLiteral("lock");
    case ActivityKind::upload:
    case ActivityKind::shareLink:
        return QStringLiteral("arrow.up.circle");
    case ActivityKind::cloudDownload:
        return QStringLiteral("icloud.and.arrow.down");
    case ActivityKind::cloudRemoveDownload:
        return QStringLiteral("icloud");
    case ActivityKind::offload:
        return QStringLiteral("checkmark.circle");
    case ActivityKind::revokeLink:
        return QStringLiteral("link.badge.plus");
    }
    return QString();
}

bool createsFile(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::copy:
    case ActivityKind::duplicate:
    case ActivityKind::newFolder:
    case ActivityKind::newFile:
    case ActivityKind::alias:
    case ActivityKind::compress:
    case ActivityKind::extract:
    case ActivityKind::download:
    case ActivityKind::offload:
    case ActivityKind::deviceImport:
        return true;
    default:
        return false;
    }
}

bool movesFile(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::move:
    case ActivityKind::trash:
    case ActivityKind::putBack:
    case ActivityKind::rename:
    case ActivityKind::batchRename:
        return true;
    default:
        return false;
    }
}

} // namespace wf
