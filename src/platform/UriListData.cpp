#include "platform/UriListData.h"

namespace wf::platform {

QVariant uriListValue(const QList<QUrl> &files, QMetaType wanted)
{
    if (wanted.id() == QMetaType::QByteArray) {
        QByteArray lines;
        for (const QUrl &file : files)
            lines += file.toEncoded() + "\r\n";
        return lines;
    }
    QVariantList urls;
    for (const QUrl &file : files)
        urls << file;
    return urls;
}

} // namespace wf::platform
