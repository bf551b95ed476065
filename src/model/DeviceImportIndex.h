#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// What was already imported from each connected phone or tablet: per device identifier, the
/// locations of its photos and videos that are in their import folder. GUI thread only;
/// importedChanged() is emitted when the index changes, so whoever asked isImported() redraws.
// TODO(stand-in): scanning the import folders of connected devices; until it exists nothing is
// imported, and tests fill the index with setImported().
class DeviceImportIndex : public QObject
{
    Q_OBJECT
public:
    static DeviceImportIndex &shared();

    /// Per device identifier (in lower case, as locations carry it), the imported locations.
    const QHash<QString, QSet<QUrl>> &imported() const { return m_imported; }
    /// Replaces the index, announcing it only when it differs.
    void setImported(const QHash<QString, QSet<QUrl>> &imported);

    /// Whether the location is a device's ("wrenfold-device://<id>/…") and in that device's
    /// imported set; false for any other URL.
    bool isImported(const QUrl &url) const;
    /// Grows by one with every change of the index, announced by importedChanged(); views
    /// whose drawing depends on the index compare it to know when to redraw.
    int version() const { return m_version; }

Q_SIGNALS:
    void importedChanged();

private:
    DeviceImportIndex() = default;

    QHash<QString, QSet<QUrl>> m_imported;
    int m_version = 0;
};

} // namespace wf
