/*
 * Takes the octal mask from the process's status text and clears its bits from 0666.
 */
#include "platform/NewFileMode.h"

#include "platform/FileSystemCalls.h"

namespace wf::platform {

mode_t processUmask()
{
    mode_t mask = 022;
    if (const std::optional<QByteArray> status = readRegularFile(QByteArrayLiteral("/proc/self/status"), 1 << 16)) {
        const qsizetype at = status->indexOf("\nUmask:");
        if (at >= 0) {
            const qsizetype end = status->indexOf('\n', at + 1);
            bool ok = false;
            // 7 is the length of "\nUmask:"; a value of "0022" reads as octal 022, so
            // newFileMode() gives 0644.
            const uint read = status->mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toUInt(&ok, 8);
            if (ok)
                mask = mode_t(read) & 0777;
        }
    }
    return mask;
}

mode_t newFileMode()
{
    return 0666 & ~processUmask();
}

} // namespace wf::platform
