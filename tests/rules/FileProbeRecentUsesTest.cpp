// A rule's "last opened" date comes from the desktop's recently-used list, read through the
// shared reader: it follows the list when a program writes it again, and a file the list does
// not name has its access time.

#include "rules/FileProbe.h"

#include "model/RecentlyUsedList.h"
#include "platform/Paths.h"

#include "support/RecentlyUsedFiles.h"
#include "support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

TEST(FileProbeRecentUses, TheLastOpenedDateFollowsTheListAndItsLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.path() + QStringLiteral("/report.txt");
    ASSERT_TRUE(QFile(report).open(QIODevice::WriteOnly));
    const QString never = dir.path() + QStringLiteral("/never.txt");
    ASSERT_TRUE(QFile(never).open(QIODevice::WriteOnly));

    const QDateTime first = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QDateTime later = first.addDays(3);
    // Two uses of one file: the later one counts.
    ASSERT_TRUE(writeRecentlyUsed(RecentlyUsedList::defaultPath(),
                                  recentlyUsedXbel({{report, first.addDays(-1)}, {report, first}})));
    const auto dateOf = [](const QString &path) {
        const std::optional<QDateTime> date = FileProbe::lastUsedDate(platform::fileUrl(path));
        return date ? date->toSecsSinceEpoch() : -1;
    };
    EXPECT_EQ(dateOf(report), first.toSecsSinceEpoch());
    const qint64 accessed = dateOf(never);
    EXPECT_GT(accessed, later.toSecsSinceEpoch()) << "not in the list: its access time, which is now";

    // Written again by a program: the new date is read, without a restart.
    ASSERT_TRUE(writeRecentlyUsed(RecentlyUsedList::defaultPath(),
                                  recentlyUsedXbel({{report, later}, {never, first}})));
    EXPECT_EQ(dateOf(report), later.toSecsSinceEpoch());
    EXPECT_EQ(dateOf(never), first.toSecsSinceEpoch());

    ASSERT_TRUE(QFile::remove(RecentlyUsedList::defaultPath()));
    EXPECT_GT(dateOf(report), later.toSecsSinceEpoch()) << "the list gone: its access time";
}
