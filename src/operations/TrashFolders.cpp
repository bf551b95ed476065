#include "operations/TrashFolders.h"

#include "platform/Paths.h"

#include <QtCore/QStandardPaths>

namespace wf {

QUrl homeTrashURL()
{
    static const QUrl url = platform::fileUrl(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
    return url;
}

} // namespace wf
