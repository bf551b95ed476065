#include "sidebar/SidebarRowDrop.h"

#include <QtCore/QMimeData>

namespace wf::SidebarRowDrop {

QList<QUrl> loadURLs(const QMimeData &data)
{
    QList<QUrl> urls;
    for (const QUrl &url : data.urls()) {
        if (url.isValid())
            urls << url;
    }
    return urls;
}

} // namespace wf::SidebarRowDrop
