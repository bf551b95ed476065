// Notices without a session bus: files replaced in a watched folder, written off the GUI thread.

#include "platform/DistributedNotices.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace wf::test {

TEST(DistributedNoticesFiles, ANoticePostedLastIsTheOneThatStays)
{
    ScopedEnvironment environment;
    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    platform::DistributedNotices &notices = platform::DistributedNotices::shared();
    notices.resetForTesting();
    const QString name = QStringLiteral("com.fenwickery.wrenfold.test.order");
    QStringList heard;
    QObject context;
    notices.observe(name, &context, [&](const std::optional<QString> &object) { heard << object.value_or(QStringLiteral("<none>")); });

    // Posting never waits for the disk; the files are written in the order they were posted,
    // so what other processes read at the end is the newest notice, whichever they saw before.
    for (int i = 0; i < 40; ++i)
        notices.post(name, QString::number(i));
    ASSERT_TRUE(waitUntil([&] { return heard.contains(QStringLiteral("39")); }, 20000)) << heard.join(u',').toStdString();
    QFile file(platform::DistributedNotices::noticeFile(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "39");
    EXPECT_EQ(heard.last(), QStringLiteral("39"));
    for (qsizetype i = 1; i < heard.size(); ++i)
        EXPECT_LE(heard.at(i - 1).toInt(), heard.at(i).toInt()) << "heard in the order posted";
    notices.resetForTesting();
}

} // namespace wf::test
