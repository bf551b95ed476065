/*
 * Checks how local account names are picked out of passwd text by user ID. The first test gives
 * fixed passwd and login.defs text to localAccountNamesFrom; the second builds its own list from
 * getent's output with UserIdRange and expects localAccountNames() to match it on the machine that
 * runs the test.
 */
#include "inspect/LocalAccounts.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;

TEST(LocalAccounts, PeopleAreTheAccountsInTheSystemsUserRange)
{
    // alice is listed twice but expected once, and neither the line without fields nor the entry
    // with an empty user ID yields a name.
    const QByteArray passwd = "root:x:0:0:root:/root:/bin/bash\n"
                              "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
                              "alice:x:1001:1001::/home/alice:/bin/bash\n"
                              "Bob:x:1002:1002::/home/Bob:/bin/bash\n"
                              "alice:x:1001:1001::/home/alice:/bin/bash\n"
                              "daemon:x:600:600::/:/usr/sbin/nologin\n"
                              "broken line\n"
                              "nouid:x::1::/:\n";
    struct Case {
        const char *name;
        QByteArray loginDefs;
        QStringList expected;
    };
    // Without limits, 1001 and 1002 are in while 600 and 65534 are out. UID_MIN 500 lets in daemon
    // at 600, and the commented UID_MAX 10 must not count, or nobody would match.
    const Case cases[] = {
        {"no login.defs", {}, {QStringLiteral("Bob"), QStringLiteral("alice")}},
        {"a lower UID_MIN", "# comment\nUID_MIN\t\t\t 500\n#UID_MAX 10\n",
         {QStringLiteral("Bob"), QStringLiteral("alice"), QStringLiteral("daemon")}},
        {"a range of one", "UID_MIN 1002\nUID_MAX 1002\n", {QStringLiteral("Bob")}},
        {"nobody let in", "UID_MAX 65534\n", {QStringLiteral("Bob"), QStringLiteral("alice"), QStringLiteral("nobody")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(localAccountNamesFrom(passwd, c.loginDefs), c.expected) << c.name;
}

TEST(LocalAccounts, TheRealDatabaseAsGetentListsIt)
{
    QFile defs(QStringLiteral("/etc/login.defs"));
    const QByteArray loginDefs = defs.open(QIODevice::ReadOnly) ? defs.readAll() : QByteArray();
    const UserIdRange range = UserIdRange::fromLoginDefs(loginDefs);
    const test::ProcessResult getent = test::run(QStringLiteral("getent"), {QStringLiteral("passwd")});
    ASSERT_EQ(getent.exitCode, 0);
    QStringList expected;
    for (const QByteArray &line : getent.out.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() > 2 && range.contains(fields[2].toUInt()) && !expected.contains(QString::fromUtf8(fields[0])))
            expected.append(QString::fromUtf8(fields[0]));
    }
    // QString's < compares code units, so Bob sorts before alice.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(localAccountNames(), expected);
}
