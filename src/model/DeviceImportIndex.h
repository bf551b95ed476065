#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

struct FileItem;

namespace platform {
class CancelToken;
}

/// What was already imported from each connected phone or tablet: per device identifier, the
/// locations of its photos and videos that are in their import folder. GUI thread only;
/// importedChanged() is emitted when the index changes, so whoever asked isImported() redraws.
/// Nothing is stored on disk: each run rebuilds it from refreshes.
class DeviceImportIndex : public QObject
{
    Q_OBJECT
public:
    static DeviceImportIndex &shared();
    ~DeviceImportIndex() override;

    /// Per device identifier (in lower case, as locations carry it), the imported locations.
    const QHash<QString, QSet<QUrl>> &imported() const { return m_imported; }
    /// Replaces the index, announcing it only when it differs.
    void setImported(const QHash<QString, QSet<QUrl>> &imported);
    /// Replaces one device's set, announcing it only when it differs.
    void setImported(const QSet<QUrl> &urls, const QString &udid);

    /// Finds which of the device's `items` its import `folder` already holds, scanning the
    /// folder on the utility pool, and stores them. A newer refresh of the same device
    /// cancels this one, whose answer is then dropped. No folder: nothing is imported.
    void refresh(const QString &udid, const QList<FileItem> &items, const std::optional<QString> &folder);

    /// Whether the location is a device's ("wrenfold-device://<id>/…") and in that device's
    /// imported set; false for any other URL.
    bool isImported(const QUrl &url) const;
    /// Grows by one with every change of the index, announced by importedChanged(); views
    /// whose drawing depends on the index compare it to know when to redraw.
    int version() const { return m_version; }

    /// Whether a refresh of the device is still scanning (for tests and the device header).
    bool isRefreshing(const QString &udid) const;

Q_SIGNALS:
    void importedChanged();

private:
    DeviceImportIndex();

    struct Scan;
    QHash<QString, QSet<QUrl>> m_imported;
    QHash<QString, std::shared_ptr<Scan>> m_scans;
    int m_version = 0;
};

} // namespace wf
