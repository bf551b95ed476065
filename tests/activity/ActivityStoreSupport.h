#pragma once

// Fixtures of the activity database tests: entries, and the sqlite3 tool as the oracle.

#include "activity/ActivityEntry.h"
#include "activity/ActivityStore.h"
#include "model/JsonCodec.h"
#include "platform/Paths.h"
#include "support/SqliteLock.h"
#include "support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace wf::test {

/// Runs `script` through the sqlite3 tool on `db` and gives its trimmed output.
inline QString sqlite(const QString &db, const QString &script)
{
    const ProcessResult result = run(QStringLiteral("sqlite3"), {db}, 120000, script.toUtf8());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString() << " running " << script.left(200).toStdString();
    return QString::fromUtf8(result.out).trimmed();
}

/// The lines of a query's output.
inline QStringList sqliteLines(const QString &db, const QString &script)
{
    const QString out = sqlite(db, script);
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

inline ActivityItem movedItem(const QString &from, const QString &to)
{
    ActivityItem item;
    item.name = platform::lastPathComponent(to);
    item.from = from;
    item.to = to;
    return item;
}

/// A move recorded at `id` (µs since 1970, as the recorder hands them out) with `items`.
inline ActivityEntry entryAt(qint64 id, QList<ActivityItem> items = {}, std::optional<QString> place = std::nullopt)
{
    ActivityEntry entry;
    entry.id = id;
    entry.date = QDateTime::fromMSecsSinceEpoch(id / 1000, Qt::UTC);
    entry.kind = ActivityKind::move;
    entry.items = std::move(items);
    entry.place = std::move(place);
    return entry;
}

/// An SQL literal holding `bytes` as a blob.
inline QString blobLiteral(const QByteArray &bytes)
{
    return QStringLiteral("x'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
}

/// An SQL text literal.
inline QString textLiteral(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

inline QUrl urlOf(const QString &path) { return platform::fileUrl(path); }

/// Overwrites page `page` (counted from 1) of a database file with random bytes, as a disk
/// that failed would, through dd.
inline void overwritePage(const QString &db, int page)
{
    const int size = sqlite(db, QStringLiteral("PRAGMA page_size;")).toInt();
    ASSERT_GT(size, 0);
    const ProcessResult r = run(QStringLiteral("dd"), {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + db,
                                                       QStringLiteral("bs=%1").arg(size), QStringLiteral("seek=%1").arg(page - 1),
                                                       QStringLiteral("count=1"), QStringLiteral("conv=notrunc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

} // namespace wf::test
