#include "platform/CountedText.h"

#include <QtCore/QCoreApplication>

namespace wf::platform {

QString countedText(const char *context, const char *key, const char *singular, qint64 count)
{
    const QString looked = QCoreApplication::translate(context, key, nullptr, int(count));
    if (count == 1 && looked == QString::fromUtf8(key).replace(QLatin1String("%n"), QLatin1String("1")))
        return QString::fromUtf8(singular);
    return looked;
}

} // namespace wf::platform
