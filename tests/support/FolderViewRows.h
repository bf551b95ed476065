#pragma once

// The rows of a FolderViews.sqlite as the sqlite3 tool reads them, once every write the store
// queued has reached the file: the oracle of what a store wrote.

#include "model/FolderViewStore.h"
#include "support/TestSupport.h"

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <future>

namespace wf::test {

/// Path → the row's settings as JSON.
inline QHash<QString, QJsonObject> folderViewRows(FolderViewStore &store, const QString &databasePath)
{
    std::promise<void> done;
    std::future<void> written = done.get_future();
    store.runOnWriter([&done] { done.set_value(); });
    written.wait();
    const ProcessResult result = run(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("\t"), databasePath,
                                                                 QStringLiteral("SELECT path, CAST(data AS TEXT) FROM views;")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QHash<QString, QJsonObject> byPath;
    for (const QString &line : QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        byPath.insert(fields.value(0), QJsonDocument::fromJson(fields.value(1).toUtf8()).object());
    }
    return byPath;
}

} // namespace wf::test
