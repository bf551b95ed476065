#include "archives/ArchiveEntryPromise.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "model/DevicePhotoDrag.h"
#include "model/FileItem.h"
#include "platform/Paths.h"
#include "platform/X11DirectSave.h"
#include "platform/UriListData.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMimeData>

#include <atomic>
#include <optional>

namespace wf::ArchiveEntryPromise {

namespace {

// Read wherever an entry is written out, which may be off the GUI thread.
std::atomic<bool> g_dragInProgress{false};

const QString &uriListType()
{
    static const QString type = QStringLiteral("text/uri-list");
    return type;
}

/// A drag's data whose "text/uri-list" is made on the first ask: writable copies of the
/// entries, kept for every later ask of the same drag.
class EntryDragData final : public QMimeData
{
public:
    EntryDragData(QList<QUrl> entries, bool offersFiles)
        : m_entries(std::move(entries))
        , m_offersFiles(offersFiles)
    {
        writeEntryURLs(*this, m_entries);
    }

    QStringList formats() const override
    {
        QStringList types = QMimeData::formats();
        if (m_offersFiles && !types.contains(uriListType()))
            types << uriListType();
        return types;
    }

protected:
    QVariant retrieveData(const QString &type, QMetaType wanted) const override
    {
        if (type != uriListType() || !m_offersFiles)
            return QMimeData::retrieveData(type, wanted);
        return platform::uriListValue(copies(), wanted);
    }

private:
    const QList<QUrl> &copies() const
    {
        if (m_copies)
            return *m_copies;
        // A receiver may ask again while the first ask still waits (the wait runs events):
        // both wait for the one extraction.
        if (!m_making)
            m_making = ArchiveExtraction::materializeEntries(m_entries);
        const QFuture<ArchiveExtraction::Result> making = *m_making;
        if (!making.isFinished()) {
            // Qt asks for drag data on the GUI thread, where the extraction's own steps run:
            // the ask waits in a loop of its own, which takes no input meanwhile.
            QEventLoop waiting;
            QFutureWatcher<ArchiveExtraction::Result> watcher;
            QObject::connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
            watcher.setFuture(making);
            if (!making.isFinished())
                waiting.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (m_copies)
            return *m_copies;
        const ArchiveExtraction::Result made =
            making.resultCount() > 0 ? making.result()
                                     : ArchiveExtraction::Result(std::unexpected(ArchiveBrowser::Failure{ArchiveBrowser::Failure::Case::cancelled, {}}));
        if (made) {
            m_copies = *made;
        } else {
            m_copies = QList<QUrl>();
            ArchiveExtraction::presentOpenError(made.error(), platform::urlFileName(m_entries.first()));
        }
        return *m_copies;
    }

    QList<QUrl> m_entries;
    bool m_offersFiles = false;
    mutable std::optional<QFuture<ArchiveExtraction::Result>> m_making;
    mutable std::optional<QList<QUrl>> m_copies;
};

} // namespace

QMimeData *make(const QList<const FileItem *> &entries)
{
    QList<QUrl> urls;
    qint64 total = 0;
    bool offersFiles = true;
    const ArchiveBrowser &browser = ArchiveBrowser::shared();
    for (const FileItem *item : entries) {
        if (!item || !ArchiveBrowser::isEntryURL(item->url))
            continue;
        urls << item->url;
        // Only what is known already: a folder has no size, and an entry that would ask for a
        // password cannot ask from inside a drop.
        if (!item->size || item->isDirectory || browser.needsPassword(item->url))
            offersFiles = false;
        else
            total += *item->size;
    }
    if (urls.isEmpty())
        return nullptr;
    setDragInProgress(true);
    return new EntryDragData(urls, offersFiles && total <= kMostOfferedAsFiles);
}

bool dragInProgress()
{
    return g_dragInProgress.load(std::memory_order_acquire);
}

void setDragInProgress(bool inProgress)
{
    g_dragInProgress.store(inProgress, std::memory_order_release);
}

bool carriesEntries(const QMimeData &data)
{
    return data.hasFormat(QString::fromLatin1(kMimeType)) || DevicePhotoPromise::carriesItems(data)
        || (data.hasFormat(QString::fromLatin1(platform::X11DirectSave::kMimeType)) && !data.hasFormat(QStringLiteral("text/uri-list")));
}

QList<QUrl> entryURLs(const QMimeData &data)
{
    QList<QUrl> entries;
    const QString type = QString::fromLatin1(kMimeType);
    // A device's photos are taken in like entries: by URL, copied where they land.
    if (DevicePhotoPromise::carriesItems(data))
        return DevicePhotoPromise::itemURLs(data);
    // Another program's file that it writes only once told where is taken in the same way.
    if (const std::optional<QUrl> promised = platform::X11DirectSave::promiseURL(data))
        return {*promised};
    if (!data.hasFormat(type))
        return entries;
    for (const QByteArray &line : data.data(type).split('\n')) {
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1StringView(kArchiveEntryScheme))
            entries << url;
    }
    return entries;
}

QList<QUrl> droppedURLs(const QMimeData &data)
{
    return carriesEntries(data) ? entryURLs(data) : data.urls();
}

void writeEntryURLs(QMimeData &data, const QList<QUrl> &entries)
{
    QByteArrayList lines;
    for (const QUrl &entry : entries)
        lines << entry.toEncoded();
    data.setData(QString::fromLatin1(kMimeType), lines.join('\n'));
}

} // namespace wf::ArchiveEntryPromise
