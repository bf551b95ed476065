#include "offload/CardOffload.h"

#include "model/StoredRecord.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

#include <QCoro/QCoroFuture>

namespace wf {

namespace CardOffload {

namespace {

/// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, where stored dates count from.
constexpr qint64 kReferenceEpoch = 978'307'200;

QString canonicalPathOf(const QUrl &url)
{
    return platform::canonicalPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

void raiseRevision()
{
    CardOffloadMonitor &monitor = CardOffloadMonitor::shared();
    monitor.setRevision(monitor.revision() + 1);
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

} // namespace

Status status(const std::optional<Record> &record, qint64 count, qint64 bytes)
{
    if (!record || !record->verifiedAt)
        return Status::never();
    if (record->files == count && record->bytes == bytes)
        return Status::verified(*record->verifiedAt);
    if (record->files < count)
        return Status::newFiles(count - record->files);
    return Status::never();
}

QByteArray encodeRecords(const QHash<QString, Record> &records)
{
    QJsonObject all;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        QJsonObject object{{QStringLiteral("folder"), it->folder},
                           {QStringLiteral("files"), it->files},
                           {QStringLiteral("bytes"), it->bytes}};
        if (it->verifiedAt)
            object.insert(QStringLiteral("verifiedAt"),
                          double(it->verifiedAt->toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpoch));
        all.insert(it.key(), object);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

std::optional<QHash<QString, Record>> decodeRecords(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, Record> records;
    const QJsonObject all = document.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject object = it->toObject();
        const QJsonValue folder = object.value(QStringLiteral("folder"));
        const std::optional<qint64> files = integer(object.value(QStringLiteral("files")));
        const std::optional<qint64> size = integer(object.value(QStringLiteral("bytes")));
        if (!folder.isString() || !files || !size)
            return std::nullopt;
        Record record{folder.toString(), std::nullopt, *files, *size};
        if (object.contains(QStringLiteral("verifiedAt"))) {
            const QJsonValue at = object.value(QStringLiteral("verifiedAt"));
            if (!at.isDouble())
                return std::nullopt;
            record.verifiedAt = QDateTime::fromMSecsSinceEpoch(
                qRound64((at.toDouble() + double(kReferenceEpoch)) * 1000.0), QTimeZone::utc());
        }
        records.insert(it.key(), record);
    }
    return records;
}

QHash<QString, Record> records(const platform::DefaultsStore &defaults)
{
    const std::optional<QByteArray> bytes = storedRecord::read(defaults, QString::fromLatin1(kCardsKey));
    if (!bytes)
        return {};
    return decodeRecords(*bytes).value_or(QHash<QString, Record>());
}

std::optional<Record> record(const CameraCard &card, const platform::DefaultsStore &defaults)
{
    const QHash<QString, Record> all = records(defaults);
    const auto found = all.constFind(card.identity);
    if (found == all.cend())
        return std::nullopt;
    return *found;
}

void saveRecord(const Record &record, const CameraCard &card, platform::DefaultsStore &defaults)
{
    QHash<QString, Record> all = records(defaults);
    all.insert(card.identity, record);
    storedRecord::write(defaults, QString::fromLatin1(kCardsKey), encodeRecords(all),
                        [](const QByteArray &bytes) { return decodeRecords(bytes).has_value(); });
    raiseRevision();
}

QList<QUrl> destinations(const platform::DefaultsStore &defaults)
{
    QList<QUrl> folders;
    const std::optional<QStringList> paths =
        storedRecord::stringArray(defaults.value(QString::fromLatin1(kDestinationsKey)));
    for (const QString &path : paths.value_or(QStringList()))
        folders.append(platform::fileUrl(path));
    return folders;
}

void saveDestinations(const QList<QUrl> &folders, platform::DefaultsStore &defaults)
{
    QStringList paths;
    for (const QUrl &folder : folders) {
        const QString path = canonicalPathOf(folder);
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    defaults.set(QString::fromLatin1(kDestinationsKey), paths);
    raiseRevision();
}

QCoro::Task<> addDestination(std::optional<CameraCard> card, platform::DefaultsStore &defaults)
{
    if (destinations(defaults).size() >= 3)
        co_return;
    QCoro::Task<std::optional<QUrl>> choosing = chooseDestination(std::move(card));
    const std::optional<QUrl> chosen = co_await std::move(choosing);
    if (!chosen)
        co_return;
    saveDestinations(destinations(defaults) << *chosen, defaults);
}

void removeDestination(const QUrl &folder, platform::DefaultsStore &defaults)
{
    const QString removed = canonicalPathOf(folder);
    QList<QUrl> kept;
    for (const QUrl &destination : destinations(defaults)) {
        if (canonicalPathOf(destination) != removed)
            kept.append(destination);
    }
    saveDestinations(kept, defaults);
}

QCoro::Task<std::optional<QUrl>> chooseDestination(std::optional<CameraCard> card)
{
    platform::FileChooserOptions options;
    options.mode = platform::FileChooserOptions::Mode::folder;
    options.canCreateFolders = true;
    options.acceptLabel = QCoreApplication::translate("wf::CardOffload", "Offload Here");
    options.message = QCoreApplication::translate(
        "wf::CardOffload", "Choose a folder on the drive that keeps your footage. Each card gets its own folder inside.");
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(options);
    const std::optional<QUrl> chosen = co_await choosing;
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    if (card && isInside(*chosen, card->root)) {
        platform::beep();
        co_return std::nullopt;
    }
    co_return chosen;
}

bool isInside(const QUrl &url, const QUrl &root)
{
    const QString path = canonicalPathOf(url);
    const QString rootPath = canonicalPathOf(root);
    if (path == rootPath)
        return true;
    return path.startsWith(rootPath == u"/" ? rootPath : rootPath + u'/');
}

} // namespace CardOffload

CardOffloadMonitor &CardOffloadMonitor::shared()
{
    // Lives as long as the process, as the offloads it follows may.
    static CardOffloadMonitor *monitor = new CardOffloadMonitor();
    return *monitor;
}

void CardOffloadMonitor::setRunning(const QSet<QString> &running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

void CardOffloadMonitor::setRevision(int revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    Q_EMIT revisionChanged();
}

} // namespace wf
