#include "platform/PosixError.h"

#include <gtest/gtest.h>

#include <cerrno>

using wf::platform::darwinErrorNumber;

TEST(DarwinErrorNumber, TheFirstNumbersAgreeButForTheTwoThatTradePlaces)
{
    for (int n = 1; n <= 34; ++n) {
        const int expected = n == EAGAIN ? 35 : n == EDEADLK ? 11 : n;
        EXPECT_EQ(darwinErrorNumber(n), expected) << "Linux errno " << n;
    }
}

TEST(DarwinErrorNumber, LaterNumbersMapToTheirDarwinTwins)
{
    struct Case {
        const char *name;
        int own;
        int darwin;
    };
    const Case cases[] = {
        {"ENAMETOOLONG", ENAMETOOLONG, 63}, {"ENOLCK", ENOLCK, 77},          {"ENOSYS", ENOSYS, 78},
        {"ENOTEMPTY", ENOTEMPTY, 66},       {"ELOOP", ELOOP, 62},            {"ENOMSG", ENOMSG, 91},
        {"EIDRM", EIDRM, 90},               {"ENODATA", ENODATA, 96},        {"ETIME", ETIME, 101},
        {"ENOSR", ENOSR, 98},               {"ENOLINK", ENOLINK, 97},        {"EPROTO", EPROTO, 100},
        {"EBADMSG", EBADMSG, 94},           {"EOVERFLOW", EOVERFLOW, 84},    {"EILSEQ", EILSEQ, 92},
        {"EUSERS", EUSERS, 68},             {"ENOTSOCK", ENOTSOCK, 38},      {"EDESTADDRREQ", EDESTADDRREQ, 39},
        {"EMSGSIZE", EMSGSIZE, 40},         {"EPROTOTYPE", EPROTOTYPE, 41},  {"ENOPROTOOPT", ENOPROTOOPT, 42},
        {"EPROTONOSUPPORT", EPROTONOSUPPORT, 43}, {"ESOCKTNOSUPPORT", ESOCKTNOSUPPORT, 44},
        {"EOPNOTSUPP", EOPNOTSUPP, 45},     {"EPFNOSUPPORT", EPFNOSUPPORT, 46}, {"EAFNOSUPPORT", EAFNOSUPPORT, 47},
        {"EADDRINUSE", EADDRINUSE, 48},     {"EADDRNOTAVAIL", EADDRNOTAVAIL, 49}, {"ENETDOWN", ENETDOWN, 50},
        {"ENETUNREACH", ENETUNREACH, 51},   {"ENETRESET", ENETRESET, 52},    {"ECONNABORTED", ECONNABORTED, 53},
        {"ECONNRESET", ECONNRESET, 54},     {"ENOBUFS", ENOBUFS, 55},        {"EISCONN", EISCONN, 56},
        {"ENOTCONN", ENOTCONN, 57},         {"ESHUTDOWN", ESHUTDOWN, 58},    {"ETOOMANYREFS", ETOOMANYREFS, 59},
        {"ETIMEDOUT", ETIMEDOUT, 60},       {"ECONNREFUSED", ECONNREFUSED, 61}, {"EHOSTDOWN", EHOSTDOWN, 64},
        {"EHOSTUNREACH", EHOSTUNREACH, 65}, {"EALREADY", EALREADY, 37},      {"EINPROGRESS", EINPROGRESS, 36},
        {"ESTALE", ESTALE, 70},             {"EDQUOT", EDQUOT, 69},          {"ECANCELED", ECANCELED, 89},
        {"EKEYREJECTED", EKEYREJECTED, 80}, {"EOWNERDEAD", EOWNERDEAD, 105}, {"ENOTRECOVERABLE", ENOTRECOVERABLE, 104},
    };
    for (const Case &c : cases)
        EXPECT_EQ(darwinErrorNumber(c.own), c.darwin) << c.name;
}

TEST(DarwinErrorNumber, ANumberWithoutATwinNeverMeetsADarwinOne)
{
    // ECHRNG (44) and ENOKEY (126) have no Darwin twin; 44 is ESOCKTNOSUPPORT there.
    EXPECT_EQ(darwinErrorNumber(ECHRNG), 1000 + ECHRNG);
    EXPECT_EQ(darwinErrorNumber(ENOKEY), 1000 + ENOKEY);
}
