#include "platform/ProcessEnvironment.h"

#include <unistd.h>

namespace wf::platform {

std::map<QByteArray, QByteArray> processEnvironment()
{
    std::map<QByteArray, QByteArray> entries;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        if (equals > 0)
            entries.emplace(text.left(equals), text.mid(equals + 1));
    }
    return entries;
}

} // namespace wf::platform
