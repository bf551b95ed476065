#include "rules/RuleStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QPromise>

#include <sys/stat.h>

#include <memory>

namespace wf::ruleStore {

QString folderPath(const QUrl &folder)
{
    return platform::canonicalPath(platform::localPath(folder).value_or(folder.path()));
}

std::optional<unsigned> modeWithoutFollowingLinks(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    if (!native || ::lstat(native->constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode;
}

QJsonArray storedArray(const QVariant &value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(value.toByteArray());
    return document.isArray() ? document.array() : QJsonArray();
}

bool isStoredArray(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray && QJsonDocument::fromJson(value.toByteArray()).isArray();
}

QFuture<bool> update(platform::DefaultsStore &defaults, const QString &key, std::function<QJsonArray(QJsonArray)> change,
                     BackgroundTidy::Change announced)
{
    // What this function stored last is an array: a big history is not parsed once more only
    // to learn so. GUI thread, as every caller.
    static QHash<QString, QByteArray> written;
    if (const QVariant present = defaults.value(key); present.typeId() != QMetaType::QByteArray || present.toByteArray() != written.value(key))
        storedRecord::keepUnreadable(defaults, key, isStoredArray);
    QFuture<bool> saved = defaults.update(key, [change](const QVariant &current) -> QVariant {
        return QJsonDocument(change(storedArray(current))).toJson(QJsonDocument::Compact);
    });
    written.insert(key, defaults.value(key).toByteArray());
    // The other process reloads on the notice: it goes once the change is on disk. The store's
    // writer finishes the future on its own thread, maybe just as it is being continued here,
    // so the answer comes back through a watcher (see platform::whenFinished()); the application
    // object outlives every write, and the notice is due whether or not the caller still exists.
    // The caller gets a future of its own, settled once the notice has gone; a write cancelled
    // without an answer leaves its promise unfinished, which cancels it as it goes.
    auto told = std::make_shared<QPromise<bool>>();
    told->start();
    QFuture<bool> answer = told->future();
    platform::whenFinished(saved, QCoreApplication::instance(), [told, announced](bool onDisk) {
        if (onDisk)
            BackgroundTidy::post(announced);
        told->addResult(onDisk);
        told->finish();
    });
    return answer;
}

} // namespace wf::ruleStore
