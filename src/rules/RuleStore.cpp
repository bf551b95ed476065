#include "rules/RuleStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QJsonDocument>

namespace wf::ruleStore {

QString folderPath(const QUrl &folder)
{
    return platform::canonicalPath(platform::localPath(folder).value_or(folder.path()));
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
                     BackgroundTidy::Change announced, QObject *context)
{
    storedRecord::keepUnreadable(defaults, key, isStoredArray);
    QFuture<bool> written = defaults.update(key, [change](const QVariant &current) -> QVariant {
        return QJsonDocument(change(storedArray(current))).toJson(QJsonDocument::Compact);
    });
    // The other process reloads on the notice: it goes once the change is on disk.
    written.then(context, [announced](bool onDisk) {
        if (onDisk)
            BackgroundTidy::post(announced);
    });
    return written;
}

} // namespace wf::ruleStore
