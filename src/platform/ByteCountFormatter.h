#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// The one way the app writes a count of bytes as a file size: decimal units (1 KB = 1000
/// bytes), bytes spelt out below 1 KB ("1 byte", "5 bytes"), whole kilobytes, one decimal for
/// megabytes and two from gigabytes on, trailing zeros dropped ("1.5 MB", "2 GB"), and "Zero
/// bytes" for nothing, in step with "2 bytes". A value that rounds up to 1000 of a unit is written in the next unit.
/// Uses the default locale's digits and decimal separator. Pure; any thread.
QString formattedByteCount(qint64 bytes);

/// Which units a byte count may be written in.
enum class ByteCountUnits {
    all,            ///< bytes to exabytes, as above
    megabytesToTera ///< only MB, GB and TB: below 1 MB in MB ("0.5 MB"), above in TB
};
/// formattedByteCount() with its units restricted; "Zero bytes" for nothing either way.
QString formattedByteCount(qint64 bytes, ByteCountUnits units);

} // namespace wf::platform
