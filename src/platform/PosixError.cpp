#include "PosixError.h"

#include <cerrno>
#include <cstring>

namespace wf::platform {

PosixError PosixError::fromErrno(int code)
{
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in the buffer.
    const char *text = ::strerror_r(code, buffer, sizeof buffer);
    return {code, QString::fromLocal8Bit(text)};
}

PosixError PosixError::cancelled()
{
    return fromErrno(ECANCELED);
}

bool PosixError::isCancelled() const
{
    return code == ECANCELED;
}

} // namespace wf::platform
