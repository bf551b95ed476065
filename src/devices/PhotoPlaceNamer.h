#pragma once

#include "devices/DevicePhotosSession.h"
#include "platform/CancelToken.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace wf::platform {
class PlaceLookup;
}

namespace wf {

/// Turns where photos were taken into place names for Import New's folders, asking the place
/// lookup once per cell of 0.1° by 0.1° and keeping every name found in a small cache file,
/// <cache>/PhotoPlaces.json (cell key → name). The file holds nothing of the person's own, so
/// one that cannot be read is simply an empty cache. GUI thread.
class PhotoPlaceNamer
{
public:
    static PhotoPlaceNamer &shared();
    /// A namer with its own cache file (none: names are kept in memory only).
    explicit PhotoPlaceNamer(const QString &cacheFile);
    ~PhotoPlaceNamer();

    /// The cell key of a coordinate: "%.1f,%.1f" as C formats it ("37.3,-122.0").
    static QString key(const PhotoCoordinate &coordinate);

    /// The place name of each photo whose cell has one. Cells not cached are looked up one at
    /// a time in key order; none after `cancel`. The file is rewritten when a name was added.
    QCoro::Task<QHash<QUrl, QString>> names(QHash<QUrl, PhotoCoordinate> coordinates,
                                            platform::CancelToken cancel = {});

    const platform::PlaceLookup &lookup() const { return *m_lookup; }
    void setLookupForTesting(std::shared_ptr<platform::PlaceLookup> lookup);
    QString cacheFile() const { return m_cacheFile; }
    const QHash<QString, QString> &cache() const { return m_cache; }

private:
    void write() const;

    std::shared_ptr<platform::PlaceLookup> m_lookup;
    QString m_cacheFile;
    QHash<QString, QString> m_cache;
};

} // namespace wf
