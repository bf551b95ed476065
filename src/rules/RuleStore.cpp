#include "rules/RuleStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>

#include <sys/stat.h>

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
    storedRecord::keepUnreadable(defaults, key, isStoredArray);
    QFuture<bool> written = defaults.update(key, [change](const QVariant &current) -> QVariant {
        return QJsonDocument(change(storedArray(current))).toJson(QJsonDocument::Compact);
    });
    // The other process reloads on the notice: it goes once the change is on disk. The store's
    // writer finishes the future on its own thread and Qt then posts to the context from there,
    // which races with a context destroyed meanwhile on this thread; the application object
    // outlives every write, and the notice is due whether or not the caller still exists.
    // The caller gets the continuation's future: a future keeps one continuation only, so one
    // the caller attached to `written` would have taken the notice's place.
    return written.then(QCoreApplication::instance(), [announced](bool onDisk) {
        if (onDisk)
            BackgroundTidy::post(announced);
        return onDisk;
    });
}

} // namespace wf::ruleStore
