#include "PosixError.h"

#include <cerrno>
#include <cstring>
#include <utility>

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

int darwinErrorNumber(int linuxErrno)
{
    if (linuxErrno >= 1 && linuxErrno <= 34) {
        if (linuxErrno == EAGAIN)
            return 35;
        if (linuxErrno == EDEADLK)
            return 11;
        return linuxErrno;
    }
    // Linux numbers above 34 and their Darwin twins, in Linux order.
    static constexpr std::pair<int, int> twins[] = {
        {ENAMETOOLONG, 63}, {ENOLCK, 77},       {ENOSYS, 78},       {ENOTEMPTY, 66},     {ELOOP, 62},
        {ENOMSG, 91},       {EIDRM, 90},        {ENODATA, 96},      {ETIME, 101},        {ENOSR, 98},
        {ENOLINK, 97},      {EPROTO, 100},      {EBADMSG, 94},      {EOVERFLOW, 84},     {EILSEQ, 92},
        {EUSERS, 68},       {ENOTSOCK, 38},     {EDESTADDRREQ, 39}, {EMSGSIZE, 40},      {EPROTOTYPE, 41},
        {ENOPROTOOPT, 42},  {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45}, {EPFNOSUPPORT, 46},
        {EAFNOSUPPORT, 47}, {EADDRINUSE, 48},   {EADDRNOTAVAIL, 49}, {ENETDOWN, 50},     {ENETUNREACH, 51},
        {ENETRESET, 52},    {ECONNABORTED, 53}, {ECONNRESET, 54},   {ENOBUFS, 55},       {EISCONN, 56},
        {ENOTCONN, 57},     {ESHUTDOWN, 58},    {ETOOMANYREFS, 59}, {ETIMEDOUT, 60},     {ECONNREFUSED, 61},
        {EHOSTDOWN, 64},    {EHOSTUNREACH, 65}, {EALREADY, 37},     {EINPROGRESS, 36},   {ESTALE, 70},
        {EDQUOT, 69},       {ECANCELED, 89},    {EKEYREJECTED, 80}, {EOWNERDEAD, 105},   {ENOTRECOVERABLE, 104},
    };
    for (const auto &[own, darwin] : twins) {
        if (own == linuxErrno)
            return darwin;
    }
    return 1000 + linuxErrno;
}

} // namespace wf::platform
