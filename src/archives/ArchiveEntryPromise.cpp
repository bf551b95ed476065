#include "archives/ArchiveEntryPromise.h"

#include "archives/ArchiveBrowser.h"

#include <QtCore/QMimeData>

namespace wf::ArchiveEntryPromise {

namespace {
bool g_dragInProgress = false;
}

bool dragInProgress()
{
    return g_dragInProgress;
}

void setDragInProgress(bool inProgress)
{
    g_dragInProgress = inProgress;
}

QList<QUrl> entryURLs(const QMimeData &data)
{
    QList<QUrl> entries;
    const QString type = QString::fromLatin1(kMimeType);
    if (!data.hasFormat(type))
        return entries;
    for (const QByteArray &line : data.data(type).split('\n')) {
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1StringView(kArchiveEntryScheme))
            entries << url;
    }
    return entries;
}

void writeEntryURLs(QMimeData &data, const QList<QUrl> &entries)
{
    QByteArrayList lines;
    for (const QUrl &entry : entries)
        lines << entry.toEncoded();
    data.setData(QString::fromLatin1(kMimeType), lines.join('\n'));
}

} // namespace wf::ArchiveEntryPromise
