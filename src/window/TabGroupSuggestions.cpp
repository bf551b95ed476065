#include "window/TabGroupSuggestions.h"

#include <QtCore/QDir>

#include <QtCore/QFileInfo>

namespace wf::TabGroups {

QString suggestedName(const QUrl &tabURL)
{
    if (!tabURL.isLocalFile())
        return {};
    const QString parent = QFileInfo(QDir::cleanPath(tabURL.toLocalFile())).path();
    if (parent == u"/" || parent == u".")
        return {};
    return QFileInfo(parent).fileName();
}

} // namespace wf::TabGroups
