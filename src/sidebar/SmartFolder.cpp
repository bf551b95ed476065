#include "sidebar/SmartFolder.h"

#include "platform/Paths.h"

#include <QtCore/QDir>

namespace wf {

QUrl SmartFolder::scopeURL() const
{
    return platform::fileUrl(scopePath ? *scopePath : QDir::homePath());
}

} // namespace wf
