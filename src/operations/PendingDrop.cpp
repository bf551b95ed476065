#include "operations/PendingDrop.h"

namespace wf {

QStringList PendingDrop::readableTypes()
{
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(kInAppItemsType), QString::fromLatin1(kArchiveEntriesType)};
}

} // namespace wf
