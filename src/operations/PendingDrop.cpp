#include "operations/PendingDrop.h"

#include <QtCore/QMimeData>

namespace wf {

QStringList PendingDrop::readableTypes()
{
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(kInAppItemsType), QString::fromLatin1(kArchiveEntriesType)};
}

QList<QUrl> PendingDrop::fileURLs(const QMimeData &data)
{
    QList<QUrl> urls;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            urls << url;
    }
    return urls;
}

void PendingDrop::writeInAppActions(QMimeData &data, Qt::DropActions actions)
{
    data.setData(QString::fromLatin1(kInAppItemsType), QByteArray::number(actions.toInt()));
}

Qt::DropActions PendingDrop::allowedActions(const QMimeData &data, Qt::DropActions offered)
{
    const QString type = QString::fromLatin1(kInAppItemsType);
    if (!data.hasFormat(type))
        return offered;
    bool ok = false;
    const int stored = data.data(type).toInt(&ok);
    constexpr int known = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    return ok ? Qt::DropActions::fromInt(stored & known) : offered;
}

} // namespace wf
