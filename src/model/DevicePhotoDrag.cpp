/*
 * Turns a drag's private payload back into URLs, keeping only lines that parse as valid device
 * locations.
 */
#include "model/DevicePhotoDrag.h"

#include "model/locations/RemoteUrl.h"

#include <QtCore/QMimeData>

namespace wf::DevicePhotoPromise {

bool carriesItems(const QMimeData &data)
{
    return data.hasFormat(QString::fromLatin1(kMimeType));
}

QList<QUrl> itemURLs(const QMimeData &data)
{
    QList<QUrl> urls;
    if (!carriesItems(data))
        return urls;
    for (const QByteArray &line : data.data(QString::fromLatin1(kMimeType)).split('\n')) {
        // Strict parsing leaves a malformed line invalid instead of repairing it; the empty piece
        // after a trailing newline is invalid too, so both are skipped.
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (url.isValid() && isDeviceLocation(url))
            urls << url;
    }
    return urls;
}

} // namespace wf::DevicePhotoPromise
