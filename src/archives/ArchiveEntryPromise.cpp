#include "archives/ArchiveEntryPromise.h"

#include "archives/ArchiveBrowser.h"

#include <QtCore/QMimeData>

#include <atomic>

namespace wf::ArchiveEntryPromise {

namespace {
// Read wherever an entry is written out, which may be off the GUI thread.
std::atomic<bool> g_dragInProgress{false};
} // namespace

bool dragInProgress()
{
    return g_dragInProgress.load(std::memory_order_acquire);
}

void setDragInProgress(bool inProgress)
{
    g_dragInProgress.store(inProgress, std::memory_order_release);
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
