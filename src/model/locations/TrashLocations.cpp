/*
 * Recognises Trash locations by comparing path text. Both tests take the home Trash from
 * homeTrashURL() and build the volume Trash names from the current user's id; isInsideTrash()
 * searches the whole path for them, while isTrashFolder() looks only at its last components.
 */
#include "model/locations/TrashLocations.h"

#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <unistd.h>

namespace wf {

QUrl homeTrashURL()
{
    // Worked out on the first call and then kept, so a later change of the data directory goes
    // unnoticed.
    static const QUrl url = platform::fileUrl(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
    return url;
}

bool isInsideTrash(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || *path == u"/")
        return false;
    // Direct children only: "files/a" matches here, "files/a/b" does not.
    if (platform::deletingLastPathComponent(*path) == platform::localPathOrEmpty(homeTrashURL()))
        return true;

    const QString uid = QString::number(::getuid());
    const QString ownTrash = QStringLiteral(".Trash-") + uid;
    const QStringList components = path->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only what lies below the user's Trash folder counts, not the folder itself.
    for (qsizetype i = 0; i < components.size(); ++i) {
        // For uid 1000, "/mnt/.Trash-1000/files" matches and "/mnt/.Trash-1000" does not.
        if (components[i] == ownTrash && i + 1 < components.size())
            return true;
        if (components[i] == u".Trash" && i + 2 < components.size() && components[i + 1] == uid)
            return true;
    }
    return false;
}

bool isTrashFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const QString standardized = QDir::cleanPath(*path);
    if (standardized == platform::localPathOrEmpty(homeTrashURL()))
        return true;
    const QStringList components = standardized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype n = components.size();
    if (n < 2 || components[n - 1] != u"files")
        return false;
    const QString uid = QString::number(::getuid());
    if (components[n - 2] == QStringLiteral(".Trash-") + uid)
        return true;
    // The length test must come first, as it guards the index n - 3.
    return n >= 3 && components[n - 2] == uid && components[n - 3] == u".Trash";
}

} // namespace wf
