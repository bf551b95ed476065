/*
 * Holds one import's folder plan and refills it once places are known. findPlaces() either applies
 * an empty place map at once or starts the lookUpPlaces() coroutine, which reads positions through
 * the session and has the namer turn them into names. Both ways meet in applyPlaces(), which plans
 * over the whole roll but previews the new items only. The cancel token in m_places ties a running
 * look-up to this object and marks which look-up is the current one.
 */
#include "devices/DeviceImportChoice.h"

#include "devices/DevicePhotosSession.h"
#include "devices/PhotoPlaceNamer.h"
#include "platform/PlaceLookup.h"

#include <QtCore/QSet>

namespace wf {

DeviceImportChoice::DeviceImportChoice(DeviceImport::Grouping grouping, QList<FileItem> newItems, QUrl destination,
                                       QList<FileItem> roll, QHash<QUrl, QString> folders,
                                       DeviceImport::Preview preview, QObject *parent)
    : QObject(parent), m_grouping(grouping), m_new(std::move(newItems)), m_destination(std::move(destination)),
      m_folders(std::move(folders)), m_preview(std::move(preview))
{
    for (FileItem &item : roll)
        if (!item.isDirectory)
            m_roll.append(std::move(item));
}

DeviceImportChoice::~DeviceImportChoice()
{
    m_places.cancel();
}

void DeviceImportChoice::setFolders(const QHash<QUrl, QString> &folders)
{
    if (folders == m_folders)
        return;
    m_folders = folders;
    Q_EMIT foldersChanged();
}

void DeviceImportChoice::setPreview(const DeviceImport::Preview &preview)
{
    m_preview = preview;
    Q_EMIT previewChanged();
}

void DeviceImportChoice::setFindingPlaces(bool finding)
{
    if (finding == m_findingPlaces)
        return;
    m_findingPlaces = finding;
    Q_EMIT findingPlacesChanged();
}

void DeviceImportChoice::applyPlaces(const QHash<QUrl, QString> &places)
{
    // With an empty `places` this still builds a full plan, which findPlaces() relies on when no
    // place can be named.
    const QHash<QUrl, QString> plan = DeviceImport::folders(m_roll, DeviceImport::Grouping::place,
                                                            DeviceImport::calendar(), places, QLocale());
    setFolders(plan);
    setPreview(DeviceImport::preview(m_new, plan, DeviceImport::Grouping::place));
    // Comes last, so a listener to findingPlacesChanged() already sees the new folders and
    // preview.
    setFindingPlaces(false);
}

void DeviceImportChoice::findPlaces(DevicePhotosSession &session, PhotoPlaceNamer &namer)
{
    m_places.cancel();
    // A fresh token, since the old one stays cancelled. An earlier look-up that resumes later
    // finds its token differs from m_places and ends without touching the state or signalling.
    m_places = platform::CancelToken();
    if (!namer.lookup().namesPlaces()) {
        // No place can be named, so no photo is fetched off the device for its position.
        m_placesRunning = false;
        applyPlaces({});
        Q_EMIT placesFinished();
        return;
    }
    setFindingPlaces(true);
    // Set before the call because a QCoro task starts running at once: a look-up that finished
    // without suspending would otherwise have its `false` overwritten.
    m_placesRunning = true;
    lookUpPlaces(&session, &namer, m_places);
}

void DeviceImportChoice::cancelPlaces()
{
    m_places.cancel();
}

QCoro::Task<> DeviceImportChoice::lookUpPlaces(QPointer<DevicePhotosSession> session, PhotoPlaceNamer *namer,
                                               platform::CancelToken cancel)
{
    QPointer<DeviceImportChoice> self(this);
    // The new photos and every photo of the roll that shares a stem with one: a video
    // follows its photo's place.
    auto stemOf = [](const QString &name) {
        // The stem is lower-cased and loses only its last extension: "IMG_0001.HEIC" and
        // "img_0001.mov" both give "img_0001".
        const qsizetype dot = name.lastIndexOf(u'.');
        return (dot < 0 ? name : name.first(dot)).toLower();
    };
    QSet<QString> stems;
    for (const FileItem &item : std::as_const(m_new))
        stems.insert(stemOf(item.name));
    QList<QUrl> urls;
    for (const FileItem &item : std::as_const(m_roll))
        if (stems.contains(stemOf(item.name)))
            urls.append(item.url);

    QHash<QUrl, PhotoCoordinate> coordinates;
    if (session) {
        co_await session->readLocations(urls);
        // The session may have been destroyed during the wait, so the QPointer is tested again.
        if (session) {
            const QHash<QUrl, PhotoCoordinate> &all = session->coordinates();
            for (const QUrl &url : std::as_const(urls))
                if (const auto found = all.constFind(url); found != all.cend())
                    coordinates.insert(url, *found);
        }
    }
    QHash<QUrl, QString> places;
    if (!cancel.isCancelled())
        places = co_await namer->names(coordinates, cancel);
    // From the first co_await to here only locals and parameters are used, because this object may
    // be gone by now.
    if (!self || cancel.isCancelled()) {
        if (self && m_places == cancel) {
            m_placesRunning = false;
            Q_EMIT placesFinished();
        }
        co_return;
    }
    m_placesRunning = false;
    applyPlaces(places);
    Q_EMIT placesFinished();
}

} // namespace wf
