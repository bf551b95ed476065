#pragma once

#include "devices/DeviceImport.h"
#include "platform/CancelToken.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace wf {

class DevicePhotosSession;
class PhotoPlaceNamer;

/// The plan of one Import New question while it is open: where the new photos go and the
/// folder rows the preview shows. Sorting by place first finds the places (findPlaces()),
/// then fills the plan. GUI thread; made by the run and dropped with it.
class DeviceImportChoice : public QObject
{
    Q_OBJECT
public:
    DeviceImportChoice(DeviceImport::Grouping grouping, QList<FileItem> newItems, QUrl destination,
                       QList<FileItem> roll, QHash<QUrl, QString> folders, DeviceImport::Preview preview,
                       QObject *parent = nullptr);
    ~DeviceImportChoice() override;

    DeviceImport::Grouping grouping() const { return m_grouping; }
    /// The new items, in copy order.
    const QList<FileItem> &newItems() const { return m_new; }
    const QUrl &destination() const { return m_destination; }
    /// Every photo and video of the device listing: the plan is made over all of them.
    const QList<FileItem> &roll() const { return m_roll; }

    const QHash<QUrl, QString> &folders() const { return m_folders; }
    void setFolders(const QHash<QUrl, QString> &folders);
    const DeviceImport::Preview &preview() const { return m_preview; }
    /// Always announced, equal or not.
    void setPreview(const DeviceImport::Preview &preview);
    bool isFindingPlaces() const { return m_findingPlaces; }
    void setFindingPlaces(bool finding);

    /// Finds the places of the new photos and fills the place plan. When the namer's lookup
    /// names no places, the plan is made at once with every photo in "No location", and no
    /// photo is read for its position.
    void findPlaces(DevicePhotosSession &session, PhotoPlaceNamer &namer);
    /// Whether a look-up is under way (the run awaits placesFinished() or cancels it).
    bool hasPlacesTask() const { return m_placesRunning; }
    /// Drops the running look-up: nothing changes any more.
    void cancelPlaces();

Q_SIGNALS:
    void foldersChanged();
    void previewChanged();
    void findingPlacesChanged();
    /// The look-up ended, cancelled or not.
    void placesFinished();

private:
    QCoro::Task<> lookUpPlaces(QPointer<DevicePhotosSession> session, PhotoPlaceNamer *namer,
                               platform::CancelToken cancel);
    void applyPlaces(const QHash<QUrl, QString> &places);

    DeviceImport::Grouping m_grouping;
    QList<FileItem> m_new;
    QUrl m_destination;
    QHash<QUrl, QString> m_folders;
    DeviceImport::Preview m_preview;
    bool m_findingPlaces = false;
    QList<FileItem> m_roll;
    platform::CancelToken m_places;
    bool m_placesRunning = false;
};

} // namespace wf
