#include "inspect/MediaFormats.h"

#include "model/locations/LocationPredicates.h"

#include <QtCore/QMimeDatabase>
#include <QtMultimedia/QMediaFormat>

namespace wf::MediaFormats {

void chooseBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

const QStringList &decodableTypes()
{
    static const QStringList types = [] {
        chooseBackend();
        QStringList found;
        for (const QMediaFormat::FileFormat format : QMediaFormat().supportedFileFormats(QMediaFormat::Decode)) {
            const QMimeType mime = QMediaFormat(format).mimeType();
            if (mime.isValid() && !found.contains(mime.name()))
                found.append(mime.name());
        }
        return found;
    }();
    return types;
}

bool backendDecodes(const QString &type)
{
    const QMimeDatabase database;
    const QMimeType mime = database.mimeTypeForName(type);
    for (const QString &decodable : decodableTypes()) {
        if (decodable == type || (mime.isValid() && (mime.inherits(decodable) || mime.aliases().contains(decodable))))
            return true;
        const QMimeType other = database.mimeTypeForName(decodable);
        if (other.isValid() && mime.isValid() && other.name() == mime.name())
            return true;
    }
    return false;
}

void installPlayableTypesFilter()
{
    setPlayableTypesFilter([](const QString &type) { return backendDecodes(type); });
}

} // namespace wf::MediaFormats
