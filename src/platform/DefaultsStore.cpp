#include "DefaultsStore.h"

#include "Log.h"
#include "Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>

namespace wf::platform {

namespace {

std::atomic<DefaultsStore *> g_override{nullptr};

// One tagged JSON object per value, so that the eight types survive a round trip:
// {"bool":true} {"int":"12"} {"double":1.5} {"string":"x"} {"data":"<base64>"}
// {"date":"2024-05-01T12:34:56.000Z"} {"array":[…]} {"dict":{…}}
QJsonValue encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject{{QStringLiteral("bool"), value.toBool()}};
    case QMetaType::LongLong:
        return QJsonObject{{QStringLiteral("int"), QString::number(value.toLongLong())}};
    case QMetaType::Double:
        return QJsonObject{{QStringLiteral("double"), value.toDouble()}};
    case QMetaType::QString:
        return QJsonObject{{QStringLiteral("string"), value.toString()}};
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(encode(element));
        return QJsonObject{{QStringLiteral("array"), array}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject dict;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            dict.insert(it.key(), encode(it.value()));
        return QJsonObject{{QStringLiteral("dict"), dict}};
    }
    default:
        return {};
    }
}

std::optional<QVariant> decode(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    if (object.size() != 1)
        return std::nullopt;
    const QString tag = object.begin().key();
    const QJsonValue payload = object.begin().value();
    if (tag == u"bool" && payload.isBool())
        return QVariant(payload.toBool());
    if (tag == u"int" && payload.isString()) {
        bool ok = false;
        const qlonglong number = payload.toString().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant::fromValue(number)) : std::nullopt;
    }
    if (tag == u"double" && payload.isDouble())
        return QVariant(payload.toDouble());
    if (tag == u"string" && payload.isString())
        return QVariant(payload.toString());
    if (tag == u"data" && payload.isString()) {
        auto result = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
        return result ? std::optional<QVariant>(QVariant(*result)) : std::nullopt;
    }
    if (tag == u"date" && payload.isString()) {
        const QDateTime date = QDateTime::fromString(payload.toString(), Qt::ISODateWithMs);
        return date.isValid() ? std::optional<QVariant>(QVariant(date.toUTC())) : std::nullopt;
    }
    if (tag == u"array" && payload.isArray()) {
        QVariantList list;
        for (const QJsonValue &element : payload.toArray()) {
            auto decoded = decode(element);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (tag == u"dict" && payload.isObject()) {
        QVariantMap map;
        const QJsonObject dict = payload.toObject();
        for (auto it = dict.begin(); it != dict.end(); ++it) {
            auto decoded = decode(it.value());
            if (!decoded)
                return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// Holds an exclusive flock on "<file>.lock" for a read-merge-write cycle, so that the app
// and its background agent never write over each other's keys.
class FileLock
{
public:
    explicit FileLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

DefaultsStore::DefaultsStore(QObject *parent) : QObject(parent) { }

DefaultsStore::~DefaultsStore()
{
    DefaultsStore *self = this;
    g_override.compare_exchange_strong(self, nullptr);
}

DefaultsStore &DefaultsStore::shared()
{
    if (DefaultsStore *store = g_override.load())
        return *store;
    static FileDefaultsStore *fileStore = [] {
        auto *store = new FileDefaultsStore(configDir() + QStringLiteral("/defaults.json"));
        if (QCoreApplication::instance())
            store->moveToThread(QCoreApplication::instance()->thread());
        return store;
    }();
    return *fileStore;
}

void DefaultsStore::setShared(DefaultsStore *store)
{
    g_override.store(store);
}

std::optional<QVariant> DefaultsStore::normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return QVariant::fromValue<qlonglong>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return QVariant::fromValue<qlonglong>(qlonglong(number));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return QVariant(number);
    }
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        return QVariant(date.toUTC());
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &element : value.toList()) {
            auto normal = normalized(element);
            if (!normal)
                return std::nullopt;
            list.append(*normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            auto normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            map.insert(it.key(), *normal);
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

std::optional<DefaultsStore::Type> DefaultsStore::typeOfNormalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return Type::Bool;
    case QMetaType::LongLong: return Type::Int;
    case QMetaType::Double: return Type::Double;
    case QMetaType::QString: return Type::String;
    case QMetaType::QByteArray: return Type::Data;
    case QMetaType::QDateTime: return Type::Date;
    case QMetaType::QVariantList: return Type::Array;
    case QMetaType::QVariantMap: return Type::Dictionary;
    default: return std::nullopt;
    }
}

QVariant DefaultsStore::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

std::optional<DefaultsStore::Type> DefaultsStore::typeOf(const QString &key) const
{
    return typeOfNormalized(value(key));
}

bool DefaultsStore::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QStringList DefaultsStore::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

namespace {
template<typename T>
std::optional<T> typed(const QVariant &value, QMetaType::Type type)
{
    if (value.typeId() != type)
        return std::nullopt;
    return value.value<T>();
}
} // namespace

std::optional<bool> DefaultsStore::boolValue(const QString &key) const { return typed<bool>(value(key), QMetaType::Bool); }
std::optional<qint64> DefaultsStore::intValue(const QString &key) const { return typed<qlonglong>(value(key), QMetaType::LongLong); }
std::optional<double> DefaultsStore::doubleValue(const QString &key) const { return typed<double>(value(key), QMetaType::Double); }
std::optional<QString> DefaultsStore::stringValue(const QString &key) const { return typed<QString>(value(key), QMetaType::QString); }
std::optional<QByteArray> DefaultsStore::dataValue(const QString &key) const { return typed<QByteArray>(value(key), QMetaType::QByteArray); }
std::optional<QDateTime> DefaultsStore::dateValue(const QString &key) const { return typed<QDateTime>(value(key), QMetaType::QDateTime); }
std::optional<QVariantList> DefaultsStore::arrayValue(const QString &key) const { return typed<QVariantList>(value(key), QMetaType::QVariantList); }
std::optional<QVariantMap> DefaultsStore::dictionaryValue(const QString &key) const { return typed<QVariantMap>(value(key), QMetaType::QVariantMap); }

bool DefaultsStore::set(const QString &key, const QVariant &value)
{
    auto normal = normalized(value);
    if (!normal) {
        qCWarning(lcPlatform) << "refused a settings value of type" << value.typeName() << "for" << key;
        return false;
    }
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_values.find(key);
        changed = it == m_values.end() || it->typeId() != normal->typeId() || *it != *normal;
        m_values.insert(key, *normal);
    }
    persist(key, *normal);
    if (changed)
        Q_EMIT valueChanged(key);
    return true;
}

void DefaultsStore::remove(const QString &key)
{
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        changed = m_values.remove(key) > 0;
    }
    persist(key, std::nullopt);
    if (changed)
        Q_EMIT valueChanged(key);
}

void DefaultsStore::adoptExternalValues(const QVariantMap &values)
{
    QStringList changedKeys;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
            auto other = values.find(it.key());
            if (other == values.end() || other->typeId() != it->typeId() || *other != *it)
                changedKeys.append(it.key());
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!m_values.contains(it.key()))
                changedKeys.append(it.key());
        }
        m_values = values;
    }
    for (const QString &key : std::as_const(changedKeys))
        Q_EMIT valueChanged(key);
}

// --- FileDefaultsStore ---

FileDefaultsStore::FileDefaultsStore(const QString &filePath, QObject *parent)
    : DefaultsStore(parent), m_filePath(filePath)
{
    const Contents contents = readFile();
    m_values = contents.values;
    watch();
}

FileDefaultsStore::~FileDefaultsStore() = default;

FileDefaultsStore::Contents FileDefaultsStore::readFile() const
{
    Contents contents;
    QFile file(m_filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return contents;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return contents;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        contents.unreadable = true;
        return contents;
    }
    const QJsonObject values = document.object().value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto decoded = decode(it.value()))
            contents.values.insert(it.key(), *decoded);
        else
            contents.opaque.insert(it.key(), it.value());
    }
    return contents;
}

void FileDefaultsStore::persist(const QString &key, const std::optional<QVariant> &value)
{
    QMutexLocker writer(&m_fileMutex);
    FileLock lock(m_filePath + QStringLiteral(".lock"));

    // Merge onto what is on disk now: the other process may have written other keys.
    Contents disk = readFile();
    if (disk.unreadable) {
        const QString keep = m_filePath + QStringLiteral(".unreadable");
        if (!QFile::exists(keep)) {
            QFile::copy(m_filePath, keep);
            qCWarning(lcPlatform) << "settings file did not decode; kept its bytes as" << keep;
        }
    }
    if (value)
        disk.values.insert(key, *value);
    else
        disk.values.remove(key);
    disk.opaque.remove(key);

    QJsonObject values = disk.opaque;
    for (auto it = disk.values.cbegin(); it != disk.values.cend(); ++it)
        values.insert(it.key(), encode(it.value()));
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("values"), values}};

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform) << "cannot write settings file" << m_filePath << file.errorString();
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        qCWarning(lcPlatform) << "cannot write settings file" << m_filePath << file.errorString();

    // Keys the other process changed meanwhile become ours too.
    QStringList changed;
    {
        QMutexLocker mine(&m_mutex);
        for (auto it = disk.values.cbegin(); it != disk.values.cend(); ++it) {
            if (it.key() == key)
                continue;
            auto current = m_values.find(it.key());
            if (current == m_values.end() || current->typeId() != it->typeId() || *current != *it) {
                m_values.insert(it.key(), it.value());
                changed.append(it.key());
            }
        }
        for (auto it = m_values.begin(); it != m_values.end();) {
            if (it.key() != key && !disk.values.contains(it.key())) {
                changed.append(it.key());
                it = m_values.erase(it);
            } else {
                ++it;
            }
        }
    }
    writer.unlock();
    for (const QString &k : std::as_const(changed))
        Q_EMIT valueChanged(k);
}

void FileDefaultsStore::reload()
{
    Contents contents;
    {
        QMutexLocker writer(&m_fileMutex);
        contents = readFile();
    }
    if (contents.unreadable)
        return; // keep what we have; the next write keeps the bytes aside
    adoptExternalValues(contents.values);
}

void FileDefaultsStore::watch()
{
    m_watcher = new QFileSystemWatcher(this);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(50);
    connect(m_reloadTimer, &QTimer::timeout, this, &FileDefaultsStore::reload);
    const QFileInfo info(m_filePath);
    // The file is replaced by a rename on every write, so the folder is what stays watched.
    m_watcher->addPath(info.absolutePath());
    if (info.exists())
        m_watcher->addPath(m_filePath);
    auto schedule = [this] {
        if (QFileInfo::exists(m_filePath) && !m_watcher->files().contains(m_filePath))
            m_watcher->addPath(m_filePath);
        m_reloadTimer->start();
    };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, schedule);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, schedule);
}

} // namespace wf::platform
