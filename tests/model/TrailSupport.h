#pragma once

// The breadcrumb trails tests expect, written out from paths.

#include "platform/Paths.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace wf::test {

/// The file URLs of the paths, in order.
inline QList<QUrl> files(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(platform::fileUrl(path));
    return urls;
}

/// Every folder from "/" down to the path.
inline QList<QUrl> everyFolderDownTo(const QString &path)
{
    QList<QUrl> urls{platform::fileUrl(QStringLiteral("/"))};
    QString folder;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + part;
        urls.append(platform::fileUrl(folder));
    }
    return urls;
}

} // namespace wf::test
