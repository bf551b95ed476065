#include "SafeNames.h"

namespace wf::platform {

bool isSafeChildName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

} // namespace wf::platform
