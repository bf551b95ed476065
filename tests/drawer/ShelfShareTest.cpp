// The Shelf's share targets with a real xdg-email: what it is handed, and that a failure (no
// mail program set up) is told, never only logged.

#include "drawer/ShelfService.h"

#include "platform/AlertService.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

TEST(ShelfShare, AFailingXdgEmailSaysNoMailProgramIsSetUp)
{
    TempTree tree;
    const QString attachment = tree.file(QStringLiteral("report.pdf"), "pdf");
    const QString record = tree(QStringLiteral("argv"));
    QStringList alerts;
    platform::AlertService::shared().setTestAnswerer([&alerts](const platform::Alert &alert) {
        alerts << alert.title;
        return 0;
    });
    const auto restore = qScopeGuard([] { platform::AlertService::shared().setTestAnswerer({}); });
    struct Case {
        const char *name;
        int exitCode; ///< what the fake xdg-email ends with
        bool told;
    };
    const Case cases[] = {
        {"a mail program composes the message", 0, false},
        {"no mail program is set up (a tool is missing)", 3, true},
        {"the action failed", 4, true},
    };
    // In this order: a success that said something would be heard before the failures' alerts.
    qsizetype told = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(record);
        const QString bin = tree.dir(QStringLiteral("bin-%1").arg(c.exitCode));
        const QString script = tree.file(QStringLiteral("bin-%1/xdg-email").arg(c.exitCode),
                                         QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n").arg(record).arg(c.exitCode).toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
        ScopedEnvironment env;
        env.set("PATH", bin + u':' + qEnvironmentVariable("PATH"));
        const QList<ShelfService::ShareTarget> targets = ShelfService::shareTargets({platform::fileUrl(attachment)});
        ASSERT_EQ(targets.size(), 1);
        EXPECT_EQ(targets.first().title, QStringLiteral("Email…"));
        targets.first().send();
        ASSERT_TRUE(waitUntil([&] { return QFile(record).size() > 0; }, 20000)) << "xdg-email ran";
        QFile argv(record);
        ASSERT_TRUE(argv.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(argv.readAll()).split(u'\n', Qt::SkipEmptyParts),
                  (QStringList{QStringLiteral("--attach"), platform::canonicalPath(attachment)}));
        if (c.told) {
            ++told;
            ASSERT_TRUE(waitUntil([&] { return alerts.size() >= told; }, 20000));
        }
    }
    EXPECT_EQ(alerts, QStringList(told, QStringLiteral("Couldn’t open an email message: no mail program is set up.")));

    // No xdg-email at all: nothing to offer.
    ScopedEnvironment env;
    env.set("PATH", tree.dir(QStringLiteral("empty")));
    EXPECT_TRUE(ShelfService::shareTargets({platform::fileUrl(attachment)}).isEmpty());
}

} // namespace
} // namespace wf::test
