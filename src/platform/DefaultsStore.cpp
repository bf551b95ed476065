/*
 * Keeps typed settings in memory and, in the file-backed store, mirrors them to a JSON file that
 * several processes may write. A change is normalized, put into the map under m_mutex and handed
 * to a persist hook while that lock is still held; the signal follows after it is released. The
 * file store numbers each change and a worker thread merges the pending ones onto what the disk
 * holds at that moment. What other processes wrote comes back as a difference and is adopted on
 * the store's thread. Where both locks are needed, m_fileMutex is taken before m_mutex.
 */
#include "DefaultsStore.h"

#include "AlertService.h"
#include "Log.h"
#include "Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QPromise>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cmath>

namespace wf::platform {

namespace {

// Not owned: whoever sets it keeps the store alive, and the store's destructor takes it out again.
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
        // An integer travels as text because many JSON readers hold numbers as doubles, which are
        // exact only up to 2^53; text keeps all 64 bits.
        return QJsonObject{{QStringLiteral("int"), QString::number(value.toLongLong())}};
    case QMetaType::Double:
        return QJsonObject{{QStringLiteral("double"), value.toDouble()}};
    case QMetaType::QString:
        return QJsonObject{{QStringLiteral("string"), value.toString()}};
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        // Written in UTC with milliseconds, the same form that decode() parses, so the zone of the
        // process that wrote it does not matter.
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
        // A null JSON value, which decode() refuses because it is not an object. Values that went
        // through normalized() match one of the cases above.
        return {};
    }
}

// The inverse of encode(), and strict: exactly one member, a known tag and a payload of the
// matching JSON type. Anything else gives nothing, and readFile() then carries the raw JSON along
// instead of dropping the key.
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
        // toUTC() covers a text with another offset, so that the result satisfies isNormalized()
        // and compares equal in form to values set in memory.
        return date.isValid() ? std::optional<QVariant>(QVariant(date.toUTC())) : std::nullopt;
    }
    if (tag == u"array" && payload.isArray()) {
        QVariantList list;
        for (const QJsonValue &element : payload.toArray()) {
            auto decoded = decode(element);
            // One unreadable element fails the whole list. A shortened list would be written back
            // later and lose the element for good; a failed one is preserved as raw JSON.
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
        // The lock sits on a file of its own because each save replaces the settings file by a
        // rename: a lock on the old file would not hold back a process that opens the new one.
        // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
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
    // A failed exchange writes the current override into its first argument, hence the local copy.
    // When another store has been set meanwhile, the exchange fails and that store stays in place.
    DefaultsStore *self = this;
    g_override.compare_exchange_strong(self, nullptr);
}

DefaultsStore &DefaultsStore::shared()
{
    // Looked up on each call, so setShared() takes effect at once, even after the file store has
    // been created.
    if (DefaultsStore *store = g_override.load())
        return *store;
    // The static's initialization runs once even when several threads arrive together. The store
    // is never deleted, so references handed out stay valid until the process ends.
    static FileDefaultsStore *fileStore = [] {
        auto *store = new FileDefaultsStore(configDir() + QStringLiteral("/defaults.json"));
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The watcher and the reload timer are children of the store and move along, so their
            // signals and the queued adoption of outside changes run on the application's thread.
            // Without an application object the store stays on the creating thread and no flush at
            // exit is arranged.
            store->moveToThread(app->thread());
            // The store lives as long as the process: what is still waiting to be saved goes
            // to disk when the event loop ends, and again when the application object goes.
            QObject::connect(app, &QCoreApplication::aboutToQuit, store, [store] { store->flush(); },
                             Qt::DirectConnection);
            qAddPostRoutine([] { fileStore->flush(); });
        }
        return store;
    }();
    return *fileStore;
}

void DefaultsStore::setShared(DefaultsStore *store)
{
    g_override.store(store);
}

namespace {

// Whether a value is already in normalized form, looked at in place: then normalizing it is
// taking it as it is, without rebuilding a large list or dictionary element by element.
bool isNormalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::Double:
        // Read through constData(), which neither converts nor copies. A NaN or an infinity counts
        // as not normalized, so normalized() goes on to refuse it.
        return std::isfinite(*static_cast<const double *>(value.constData()));
    case QMetaType::QDateTime: {
        const auto &date = *static_cast<const QDateTime *>(value.constData());
        // A valid date in local time is not in normal form yet; normalized() converts it to UTC.
        return date.isValid() && date.timeSpec() == Qt::UTC;
    }
    case QMetaType::QVariantList:
        return std::ranges::all_of(*static_cast<const QVariantList *>(value.constData()), isNormalized);
    case QMetaType::QVariantMap: {
        const auto &map = *static_cast<const QVariantMap *>(value.constData());
        return std::all_of(map.cbegin(), map.cend(), isNormalized);
    }
    default:
        return false;
    }
}

} // namespace

// Reduces a value to one of the eight stored types, or gives nothing when that cannot be done
// without loss. Containers are handled recursively, and one refused element refuses the whole
// container.
std::optional<QVariant> DefaultsStore::normalized(const QVariant &value)
{
    if (isNormalized(value))
        return value;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        // All the narrower integers become one type, so that intValue() and the comparisons in
        // set() need to know only LongLong.
        return QVariant::fromValue<qlonglong>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Unsigned values above the signed maximum are refused, not wrapped: 9223372036854775807
        // passes, 9223372036854775808 does not.
        if (number > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return QVariant::fromValue<qlonglong>(qlonglong(number));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no way to write NaN or an infinity, so they are refused before they can reach
        // the file.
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
        // A QStringList ends up here as well and becomes a QVariantList of strings, so
        // arrayValue() finds it.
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
        // An invalid QVariant lands here too: set() refuses it and does not take it as a removal,
        // unlike update().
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
    // An invalid QVariant, as value() returns for a missing key, has no type, so typeOf() gives
    // nothing for it.
    default: return std::nullopt;
    }
}

QVariant DefaultsStore::value(const QString &key) const
{
    // The value is copied out under the lock, so the caller holds its own and later changes do not
    // touch it.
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
    // The type must match exactly, with no conversion: a stored integer 1 asked for as a bool or a
    // double gives nothing, the same answer as for a missing key.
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
    // Normalized before the lock is taken, so a large list does not hold up readers on other
    // threads.
    auto normal = normalized(value);
    if (!normal) {
        qCWarning(lcPlatform) << "refused a settings value of type" << value.typeName() << "for" << key;
        return false;
    }
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            changed = true;
            m_values.insert(key, *normal);
        } else {
            // The type is compared first because QVariant counts numbers of different types as
            // equal: replacing the integer 1 by the double 1.0 is a change.
            changed = it->typeId() != normal->typeId() || *it != *normal;
            *it = *normal;
        }
        // Saved even when unchanged here: another process may hold something else on disk.
        persist(key, *normal);
    }
    // Emitted after the lock is released, so a connected slot may call the store again. It comes
    // on the thread that made the change.
    if (changed)
        Q_EMIT valueChanged(key);
    return true;
}

// Read, change and write as one step under the lock. `change` gets the current value, or an
// invalid QVariant for a missing key; an invalid result, or an empty function, removes the key. It
// runs with m_mutex held, so it must not call this store. The file store may run it again later on
// its worker thread, so what it captures must stay valid until then and its result should depend
// on its argument.
QFuture<bool> DefaultsStore::update(const QString &key, Change change)
{
    bool changed = false;
    QFuture<bool> answer;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_values.constFind(key);
        const QVariant next = change ? change(found == m_values.cend() ? QVariant() : *found) : QVariant();
        std::optional<QVariant> normal;
        if (next.isValid()) {
            normal = normalized(next);
            if (!normal) {
                qCWarning(lcPlatform) << "refused a settings update of type" << next.typeName() << "for" << key;
                // A refused result leaves the map and the pending changes as they were.
                return QtFuture::makeReadyFuture(false);
            }
        }
        if (normal) {
            auto it = m_values.find(key);
            changed = it == m_values.end() || it->typeId() != normal->typeId() || *it != *normal;
            m_values.insert(key, *normal);
        } else {
            changed = m_values.remove(key) > 0;
        }
        // The function goes along with the result, so that a store shared with other processes can
        // apply it anew to what they wrote.
        answer = persistUpdate(key, normal, change);
    }
    if (changed)
        Q_EMIT valueChanged(key);
    return answer;
}

// Without storage behind the map there is nothing to wait for, so the answer is ready at once.
// Overrides are called with m_mutex held.
QFuture<bool> DefaultsStore::persistUpdate(const QString &, const std::optional<QVariant> &, const Change &)
{
    return QtFuture::makeReadyFuture(true);
}

void DefaultsStore::remove(const QString &key)
{
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        changed = m_values.remove(key) > 0;
        // Passed on even when the key is not in memory, since the file may hold it through another
        // process. An absent value stands for removal.
        persist(key, std::nullopt);
    }
    if (changed)
        Q_EMIT valueChanged(key);
}

// --- FileDefaultsStore ---

namespace {

// The "version" this build writes; a file with a higher one is a newer version's.
constexpr int kFileVersion = 1;

} // namespace

// Our layout is {"version":1,"values":{…}}, either member possibly absent. A higher version
// wins over any other judgement: its file is never written over.
FileDefaultsStore::Layout FileDefaultsStore::layoutOf(const QJsonObject &root, double &version)
{
    const QJsonValue stated = root.value(QStringLiteral("version"));
    // With this build's version of 1, a file that states 2 or 1.5 is newer, while 1, 0 or no
    // version goes on to the checks below. `version` is written only in the newer case.
    if (stated.isDouble() && stated.toDouble() > kFileVersion) {
        version = stated.toDouble();
        return FileDefaultsStore::Layout::newer;
    }
    if (!stated.isUndefined() && !stated.isDouble())
        return FileDefaultsStore::Layout::foreign;
    const QJsonValue values = root.value(QStringLiteral("values"));
    if (!values.isUndefined() && !values.isObject())
        return FileDefaultsStore::Layout::foreign;
    // An extra member makes the file foreign because writeChanges() writes only these two: saving
    // over it would drop the member, so its bytes are kept aside first. An empty object passes as
    // ours.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != u"version" && it.key() != u"values")
            return FileDefaultsStore::Layout::foreign;
    }
    return FileDefaultsStore::Layout::ours;
}

namespace {

QString keptName(const QString &path, int number)
{
    return path + QStringLiteral(".unreadable") + (number == 1 ? QString() : QStringLiteral(".%1").arg(number));
}

// Where the bytes of a file we cannot take as it is are kept: the first free one of
// "<file>.unreadable", ".unreadable.2" …, or the copy that holds exactly these bytes already
// (a file kept at an earlier launch is not kept twice). `copied` says whether a copy was made
// now. Nothing when no copy could be made; no copy is ever written over.
std::optional<QString> keepBytes(const QString &path, const QByteArray &bytes, bool &copied)
{
    copied = false;
    constexpr int kMostCopies = 1000;
    for (int number = 1; number <= kMostCopies; ++number) {
        const QString name = keptName(path, number);
        const QByteArray native = QFile::encodeName(name);
        // O_EXCL makes finding a free name and claiming it one step, so two processes cannot pick
        // the same one.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // Any other error, such as a missing permission or a full disk, would meet the next
            // number as well, so the search ends here.
            if (errno != EEXIST)
                return std::nullopt;
            QFile existing(name);
            // The size is compared first, so a copy of another length is not read at all.
            if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return name;
            continue;
        }
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        // Forced to disk before success is reported, since the caller goes on to replace the
        // original.
        const bool whole = written == bytes.size() && ::fsync(fd) == 0;
        // close() comes first in the condition so that it runs in the failure case too and the
        // descriptor is not left open.
        if (::close(fd) != 0 || !whole) {
            ::unlink(native.constData()); // only what was made here
            return std::nullopt;
        }
        copied = true;
        return name;
    }
    return std::nullopt;
}

// Tells the person, on the GUI thread: the store may be anywhere, the alert service is
// the application's.
void tellPerson(const QString &title, const QString &message)
{
    AlertService &alerts = AlertService::shared();
    // Title and message are captured by value: the call is queued and runs after this function has
    // returned.
    QMetaObject::invokeMethod(&alerts, [&alerts, title, message] {
        Alert alert;
        alert.style = Alert::Style::Warning;
        alert.title = title;
        alert.message = message;
        alerts.show(alert, nullptr, {});
    }, Qt::QueuedConnection);
}

// After a failed save the next try waits longer each time, up to half a minute.
std::chrono::milliseconds retryDelay(int failures)
{
    // The first failure waits one interval, the second two, the third four; from the seventh on it
    // is 64 intervals, unless the half minute is reached before. Bounding the exponent also keeps
    // the shift in range however long the disk refuses.
    const int doublings = std::min(failures - 1, 6);
    return std::min(FileDefaultsStore::kWriteInterval * (1 << std::max(doublings, 0)),
                    std::chrono::milliseconds(30000));
}

} // namespace

FileDefaultsStore::FileDefaultsStore(const QString &filePath, QObject *parent,
                                     std::chrono::milliseconds writeInterval)
    : DefaultsStore(parent), m_filePath(filePath), m_writeInterval(writeInterval)
{
    {
        QMutexLocker file(&m_fileMutex);
        // Taken before the read. If another process replaces the file in between, the stamp is the
        // old one and the next notification causes a new read; taken afterwards, it would hide
        // that change.
        m_knownStamp = stampOfFile();
        const Contents contents = readFile();
        // Set without m_mutex, which works only because the worker does not run yet. A file in a
        // foreign or newer layout is not dealt with here but at the first write.
        m_values = contents.values;
        m_diskKnown = contents.values;
        // Copied here, at start, rather than by the first change on the GUI thread.
        m_diskKnown.detach();
    }
    watch();
    // Started last: the worker uses the maps, the stamp and the file path from its first round on.
    m_worker = QThread::create([this] { runWorker(); });
    m_worker->setObjectName(QStringLiteral("defaults writer"));
    m_worker->start();
}

FileDefaultsStore::~FileDefaultsStore()
{
    // Has to come before m_stopping is set, because the worker does the writing and leaves its
    // loop once it sees the flag.
    flush();
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
        // Working from memory was said once already.
        if (!m_pending.isEmpty() && !m_memoryOnly)
            qCWarning(lcPlatform) << "settings changes not saved to" << m_filePath << m_pending.keys();
    }
    // The worker uses this object's members, so it must have ended before they are destroyed.
    m_worker->wait();
    delete m_worker;
    // Updates still unanswered get false, so no holder of their future waits for a result that can
    // no longer come.
    answerWaiters(std::numeric_limits<quint64>::max(), false);
}

// Reads the file into decoded values, raw entries it cannot decode, and a verdict on the layout. A
// missing or empty file counts as no settings, not as a failure; `failed` means the content is
// unknown, and then nothing may be written over it. Called with m_fileMutex held.
FileDefaultsStore::Contents FileDefaultsStore::readFile() const
{
    Contents contents;
    QFile file(m_filePath);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.failed = true;
        return contents;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        contents.failed = true;
        return contents;
    }
    if (bytes.isEmpty())
        return contents;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = document.object();
    contents.layout = error.error != QJsonParseError::NoError || !document.isObject() ? Layout::foreign
                                                                                      : layoutOf(root, contents.version);
    // The raw bytes are carried only where keepAside() will need them.
    if (contents.layout != Layout::ours)
        contents.bytes = bytes;
    // Values in our own form are read from any layout that has them; the rest stays aside.
    const QJsonObject values = root.value(QStringLiteral("values")).toObject();
    // An entry that does not decode goes to `opaque`, and writeChanges() puts it back as it was
    // unless this process changes that key.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto decoded = decode(it.value()))
            contents.values.insert(it.key(), *decoded);
        else
            contents.opaque.insert(it.key(), it.value());
    }
    return contents;
}

FileDefaultsStore::FileStamp FileDefaultsStore::stampOfFile() const
{
    struct stat status {};
    if (::stat(QFile::encodeName(m_filePath).constData(), &status) != 0)
        return {};
    // A save by rename gives the file a new inode, so two saves of the same size within one clock
    // tick still differ while both files exist. The time is one number of nanoseconds: 2 s and 5
    // ns make 2000000005.
    return {quint64(status.st_dev), quint64(status.st_ino), quint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

QFuture<bool> FileDefaultsStore::persistUpdate(const QString &key, const std::optional<QVariant> &value, const Change &change)
{
    // Called with m_mutex held, so the numbers follow the order of the changes in memory. They
    // later decide what a write covered and whether a value from disk is out of date.
    const quint64 sequence = ++m_sequence;
    const bool wasIdle = m_pending.isEmpty();
    auto pending = m_pending.find(key);
    // An update on an untouched key is kept as a function to replay. With 3 in memory and 10 on
    // disk, two updates that add 1 save 12, not 5. After a pending plain set of 5, an update that
    // adds 1 becomes a plain set of 6, because the set replaces whatever the disk holds.
    if (pending == m_pending.end())
        m_pending.insert(key, PendingChange{value, sequence, {change}});
    else if (pending->updates.isEmpty())
        *pending = PendingChange{value, sequence, {}}; // replacing the value already: still replacing
    else {
        pending->value = value;
        pending->sequence = sequence;
        pending->updates.append(change);
    }
    m_lastLocalChange.insert(key, sequence);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    // The change was noted above and stays visible in memory, but no write will follow, so the
    // answer is false at once. Finishing the promise under the lock runs no foreign code: nobody
    // has the future yet.
    if (m_memoryOnly) {
        promise->addResult(false);
        promise->finish();
        return answer;
    }
    m_waiters.append(UpdateWaiter{key, sequence, promise});
    if (wasIdle)
        m_wake.wakeAll();
    return answer;
}

// Settles the updates that a write covered. For a whole write those are all numbered up to `upTo`;
// for a write of single keys, only updates of these keys up to the sequence written, so an update
// of another key with a lower number keeps waiting. An answer of false after a failed write does
// not withdraw the change: it stays pending and is tried again.
void FileDefaultsStore::answerWaiters(quint64 upTo, bool saved, const QHash<QString, PendingChange> *keysAlone)
{
    // Outside the store's lock: a continuation may read or change the store.
    QList<std::shared_ptr<QPromise<bool>>> answered;
    {
        QMutexLocker lock(&m_mutex);
        const auto carried = [&](const UpdateWaiter &waiter) {
            if (!keysAlone)
                return waiter.sequence <= upTo;
            const auto written = keysAlone->constFind(waiter.key);
            return written != keysAlone->cend() && waiter.sequence <= written->sequence;
        };
        for (auto it = m_waiters.begin(); it != m_waiters.end();) {
            if (carried(*it)) {
                // The promise is moved to a local list and its entry erased under the lock, so
                // each one is finished once.
                answered.append(it->promise);
                it = m_waiters.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::shared_ptr<QPromise<bool>> &promise : answered) {
        promise->addResult(saved);
        promise->finish();
    }
}

void FileDefaultsStore::persist(const QString &key, const std::optional<QVariant> &value)
{
    const quint64 sequence = ++m_sequence;
    const bool wasIdle = m_pending.isEmpty();
    // Replaces an earlier entry for the key, its list of updates included: a plain value overrides
    // them. Their waiters stay and are answered by the write that carries this newer sequence.
    m_pending.insert(key, PendingChange{value, sequence, {}});
    m_lastLocalChange.insert(key, sequence);
    // A worker with changes in hand already waits for their write time: waking it for every
    // further change would only cost the caller a context switch.
    if (wasIdle)
        m_wake.wakeAll();
}

bool FileDefaultsStore::flush()
{
    QMutexLocker lock(&m_mutex);
    // Fixed at the start: changes noted while this call waits do not extend what it asks for.
    const quint64 wanted = m_sequence;
    if (m_savedUpTo >= wanted || m_pending.isEmpty())
        return true;
    // There are pending changes, and in this mode none of them reaches the disk.
    if (m_memoryOnly)
        return false;
    m_flushWanted = std::max(m_flushWanted, wanted);
    m_wake.wakeAll();
    const quint64 failedBefore = m_failedSaves;
    while (m_savedUpTo < wanted && !m_memoryOnly && !(m_failedSaves > failedBefore && m_failedUpTo >= wanted))
        m_saved.wait(&m_mutex);
    return m_savedUpTo >= wanted;
}

bool FileDefaultsStore::flushKeys(const QStringList &keys)
{
    QMutexLocker lock(&m_mutex);
    QHash<QString, quint64> wanted;
    for (const QString &key : keys) {
        // A key without a pending change has nothing left to write and is not waited for.
        if (const auto pending = m_pending.constFind(key); pending != m_pending.cend())
            wanted.insert(key, pending->sequence);
    }
    if (wanted.isEmpty())
        return true;
    if (m_memoryOnly)
        return false;
    // Several callers may ask for the same key; the highest sequence wanted stands for all of
    // them.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        m_keysWanted.insert(it.key(), std::max(m_keysWanted.value(it.key()), it.value()));
    m_wake.wakeAll();
    // Compared with the count from before the wait, so an earlier failure does not end this call.
    const quint64 failedBefore = m_failedSaves;
    const auto saved = [&] {
        const SavedMarks marks{m_savedUpTo, m_keysSavedUpTo};
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (marks.of(it.key()) < it.value())
                return false;
        }
        return true;
    };
    // Any write that fails meanwhile answers: the disk refuses, and the change stays pending.
    while (!saved() && !m_memoryOnly && m_failedSaves == failedBefore)
        m_saved.wait(&m_mutex);
    return saved();
}

FileDefaultsStore::SavedMarks FileDefaultsStore::savedMarks() const
{
    return SavedMarks{m_savedUpTo, m_keysSavedUpTo};
}

// Each round does one thing: read outside changes, sleep, or write one batch. The state is looked
// at afresh under m_mutex after each wait, because a wake-up does not say what happened. Disk
// access and answers to callers happen with m_mutex released, so the store stays usable during a
// slow write.
void FileDefaultsStore::runWorker()
{
    using Clock = std::chrono::steady_clock;
    QMutexLocker lock(&m_mutex);
    while (!m_stopping) {
        if (m_reloadWanted) {
            m_reloadWanted = false;
            // readExternalChanges() takes m_fileMutex and then m_mutex, so m_mutex must be free
            // here.
            lock.unlock();
            SavedMarks saved;
            const Changes external = readExternalChanges(saved);
            deliverExternalChanges(external, saved);
            lock.relock();
            continue;
        }
        // In memory-only mode the pending changes stay in the map for good, so without the second
        // test the loop would keep trying to write them.
        if (m_pending.isEmpty() || m_memoryOnly) {
            m_wake.wait(&m_mutex);
            continue;
        }
        const Clock::time_point now = Clock::now();
        // A change that comes after a quiet spell is written at once, while later ones collect.
        // With an interval of 1000 ms, a change 200 ms after the last write began waits the
        // remaining 800 ms.
        const bool whole = m_flushWanted != 0 || now >= m_nextWriteAt;
        if (!whole && m_keysWanted.isEmpty()) {
            // Rounded up: with 0.4 ms left, cutting off would give a wait of 0 and the loop would
            // spin until the time is reached.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_nextWriteAt - now);
            m_wake.wait(&m_mutex, QDeadlineTimer(wait.count()));
            continue;
        }

        // Everything noted so far goes into one write, or before its time the changes of the
        // keys a flush asked for, alone; what is noted meanwhile waits for the next.
        QHash<QString, PendingChange> changes;
        if (whole) {
            changes = m_pending;
        } else {
            for (auto it = m_keysWanted.cbegin(); it != m_keysWanted.cend(); ++it) {
                if (const auto pending = m_pending.constFind(it.key()); pending != m_pending.cend())
                    changes.insert(it.key(), *pending);
            }
            if (changes.isEmpty()) {
                m_keysWanted.clear(); // written meanwhile
                m_saved.wakeAll();
                continue;
            }
        }
        // Read under the same lock as the copy of the changes, so the number and the batch
        // describe the same moment.
        const quint64 upTo = m_sequence;
        lock.unlock();
        // Taken only after m_mutex was released, since readExternalChanges() takes the two in the
        // order file, then memory. The opposite order here could leave both threads waiting for
        // each other.
        QMutexLocker file(&m_fileMutex);
        Changes external;
        const WriteOutcome outcome = writeChanges(changes, external);
        // m_fileMutex is still held, so a reader of the file cannot see the new content together
        // with the old saved marks.
        lock.relock();
        if (outcome == WriteOutcome::memoryOnly) {
            m_memoryOnly = true; // for the rest of the run; the changes stay in memory
            m_flushWanted = 0;
            m_keysWanted.clear();
            m_saved.wakeAll();
            lock.unlock();
            file.unlock();
            // No later write will settle these updates, so all waiters are answered, whatever
            // their number.
            answerWaiters(std::numeric_limits<quint64>::max(), false);
            lock.relock();
            continue;
        }
        if (outcome == WriteOutcome::saved) {
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                auto current = m_pending.find(it.key());
                if (current == m_pending.end())
                    continue;
                // An equal sequence means the key was not touched during the write. Otherwise the
                // entry stays: if the write carried one update and two more came meanwhile, the
                // list has three, the first is taken off and two remain for the next write.
                if (current->sequence == it->sequence)
                    m_pending.erase(current);
                else if (!current->updates.isEmpty() && !it->updates.isEmpty())
                    // Updates made during the write follow the ones it carried; those must not
                    // be applied to the disk a second time.
                    current->updates.remove(0, std::min(it->updates.size(), current->updates.size()));
            }
            if (whole) {
                // A whole write covers each change up to this number, so the marks of single keys
                // add nothing more and are cleared.
                m_savedUpTo = upTo;
                m_keysSavedUpTo.clear();
                // Keys written alone keep the batch's time: the others still wait for it.
                m_nextWriteAt = now + m_writeInterval;
            } else {
                // Only the marks of these keys move. Raising m_savedUpTo would declare changes of
                // other keys saved that are still pending.
                for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                    m_keysSavedUpTo.insert(it.key(), it->sequence);
            }
            m_failures = 0;
        } else {
            // m_failures counts failures in a row and sets the delay; m_failedSaves only grows, so
            // that a waiting flush can tell a new failure from an old one.
            ++m_failures;
            ++m_failedSaves;
            if (whole)
                m_failedUpTo = upTo;
            // Counted from the end of the attempt, so a slow failing write does not use up its own
            // delay.
            m_nextWriteAt = Clock::now() + retryDelay(m_failures);
            qCWarning(lcPlatform) << "settings not saved to" << m_filePath << "; trying again in"
                                  << retryDelay(m_failures).count() << "ms";
        }
        if (whole && m_flushWanted <= upTo)
            m_flushWanted = 0; // answered, either way
        // Requests answered by this attempt go, failed ones included, or a refusing disk would be
        // tried again without any delay. Requests with a higher number came in during the write
        // and stay.
        m_keysWanted.removeIf([upTo](QHash<QString, quint64>::iterator wanted) { return wanted.value() <= upTo; });
        m_saved.wakeAll();
        const SavedMarks saved = savedMarks();
        lock.unlock();
        file.unlock();
        // Delivered after a failed write too: takeExternalChanges() has already moved m_diskKnown
        // on, so these differences would not be found a second time.
        deliverExternalChanges(external, saved);
        answerWaiters(upTo, outcome == WriteOutcome::saved, whole ? nullptr : &changes);
        lock.relock();
    }
}

// Compares the disk with what it was last known to hold, not with memory. If a=1, b=2 were known
// and the disk has a=1, c=3, the result is c=3 and b removed. Keys in `ours` are left out because
// the caller is about to write them. Needs m_fileMutex.
FileDefaultsStore::Changes FileDefaultsStore::takeExternalChanges(const QVariantMap &disk,
                                                                  const QHash<QString, PendingChange> &ours)
{
    Changes changes;
    for (auto it = disk.cbegin(); it != disk.cend(); ++it) {
        if (ours.contains(it.key()))
            continue;
        auto known = m_diskKnown.constFind(it.key());
        if (known == m_diskKnown.cend() || known->typeId() != it->typeId() || *known != *it)
            changes.insert(it.key(), *it);
    }
    for (auto it = m_diskKnown.cbegin(); it != m_diskKnown.cend(); ++it) {
        if (!ours.contains(it.key()) && !disk.contains(it.key()))
            changes.insert(it.key(), std::nullopt);
    }
    m_diskKnown = disk;
    return changes;
}

// The result says whether the caller may go on, not whether a copy exists. For a newer layout it
// is true even without a copy, since writeChanges() then leaves the file alone.
bool FileDefaultsStore::keepAside(const Contents &disk)
{
    bool copied = false;
    const std::optional<QString> kept = keepBytes(m_filePath, disk.bytes, copied);
    const QString keptFile = kept ? QFileInfo(*kept).fileName() : QString();
    if (disk.layout == Layout::newer) {
        qCWarning(lcPlatform).noquote() << "settings file" << m_filePath << "was written by a newer version"
                                        << disk.version << (copied ? "; kept a copy as" : kept ? "; a copy is kept as" : "; could not keep a copy")
                                        << keptFile << "; this run's settings changes stay in memory and are not saved";
        tellPerson(QCoreApplication::translate("FileDefaultsStore", "Settings changes won’t be saved"),
                 QCoreApplication::translate("FileDefaultsStore",
                                             "Your settings were saved by a newer version of Wrenfold. They are left as they are, "
                                             "and changes you make now last only until you quit."));
        return true;
    }
    if (!kept) {
        qCWarning(lcPlatform) << "settings file" << m_filePath << "is not in a layout this version reads and could not be kept aside; not writing over it";
        // The write counts as failed, so the changes stay pending and the copy is tried again with
        // the next attempt.
        return false;
    }
    // When an identical copy was there already, the person has been told before and nothing is
    // shown again.
    if (copied) {
        qCWarning(lcPlatform).noquote() << "settings file" << m_filePath << "is not in a layout this version reads; kept its bytes as"
                                        << *kept << "before writing a new one";
        tellPerson(QCoreApplication::translate("FileDefaultsStore", "Your settings file couldn’t be read"),
                 QCoreApplication::translate("FileDefaultsStore", "A copy of it was kept as “%1” in the same folder, and new settings are saved from now on.")
                     .arg(keptFile));
    }
    return true;
}

// One read-merge-write cycle under the lock file, run by the worker with m_fileMutex held.
// `external` receives what other processes changed, and it may be filled even if the write then
// fails.
FileDefaultsStore::WriteOutcome FileDefaultsStore::writeChanges(const QHash<QString, PendingChange> &changes, Changes &external)
{
    FileLock lock(m_filePath + QStringLiteral(".lock"));

    // Merge onto what is on disk now: the other process may have written other keys.
    Contents disk = readFile();
    if (disk.failed) {
        qCWarning(lcPlatform) << "cannot read settings file" << m_filePath << "; not writing over it";
        return WriteOutcome::failed;
    }
    if (disk.layout != Layout::ours && !keepAside(disk))
        return WriteOutcome::failed;
    // A newer version's file is never written over by this one.
    if (disk.layout == Layout::newer)
        return WriteOutcome::memoryOnly;
    // Before the merge, while disk.values still shows only what was on disk.
    external = takeExternalChanges(disk.values, changes);
    QVariantMap merged = disk.values;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        std::optional<QVariant> value = it->value;
        if (!it->updates.isEmpty()) {
            // The same changes again, on what is on disk now: another process's writes to the
            // key since we read it stay.
            QVariant current = merged.value(it.key());
            // Replayed in the order they were made, each on the result of the one before. This
            // runs on the worker thread.
            for (const Change &change : it->updates)
                current = change ? change(current) : QVariant();
            value = current.isValid() ? normalized(current) : std::nullopt;
            // What this process holds becomes what the disk holds, unless it changed again.
            external.insert(it.key(), value);
        }
        if (value)
            merged.insert(it.key(), *value);
        else
            merged.remove(it.key());
        // Without this, an undecodable old entry would come back into the file after its key was
        // removed here.
        disk.opaque.remove(it.key());
    }

    // The undecodable entries come first, so entries from the merge would win if a key were in
    // both.
    QJsonObject values = disk.opaque;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        values.insert(it.key(), encode(it.value()));
    const QJsonObject root{{QStringLiteral("version"), kFileVersion}, {QStringLiteral("values"), values}};

    // The content goes to a temporary file that commit() renames over the old one. A process that
    // reads meanwhile sees the old file or the new one whole, and a failed save leaves the old
    // one.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform) << "cannot write settings file" << m_filePath << file.errorString();
        return WriteOutcome::failed;
    }
    // Set before any content is written, so the settings are readable by their owner only from the
    // start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // An earlier write error makes commit() fail as well, so it is enough to check here.
    if (!file.commit()) {
        qCWarning(lcPlatform) << "cannot write settings file" << m_filePath << file.errorString();
        return WriteOutcome::failed;
    }
    // Includes our own changes, so the next comparison does not report them as coming from
    // outside.
    m_diskKnown = merged;
    m_knownStamp = stampOfFile(); // still under the lock file: no other writer came between
    return WriteOutcome::saved;
}

FileDefaultsStore::Changes FileDefaultsStore::readExternalChanges(SavedMarks &saved)
{
    QMutexLocker file(&m_fileMutex);
    {
        QMutexLocker lock(&m_mutex);
        // Read with m_fileMutex held: the worker finishes a write and raises the marks under it,
        // so these marks fit the content read below.
        saved = savedMarks();
    }
    // Our own writes wake the watcher too; a file we wrote last needs no reading.
    const FileStamp stamp = stampOfFile();
    if (stamp == m_knownStamp && stamp.modifiedNs >= 0)
        return {};
    const Contents contents = readFile();
    if (contents.layout != Layout::ours || contents.failed)
        return {}; // keep what we have; the next write keeps the bytes aside
    // The stamp from before the read, and only after a usable read: a file that could not be taken
    // is looked at again at the next notification.
    m_knownStamp = stamp;
    // No keys are left out here; adoptExternalChanges() settles conflicts with local changes by
    // their sequence numbers.
    return takeExternalChanges(contents.values, {});
}

void FileDefaultsStore::deliverExternalChanges(const Changes &changes, const SavedMarks &saved)
{
    if (changes.isEmpty())
        return;
    // Queued, so that the map changes and the signals come on the store's thread instead of the
    // worker's.
    QMetaObject::invokeMethod(this, [this, changes, saved] { adoptExternalChanges(changes, saved); },
                              Qt::QueuedConnection);
}

// Puts outside values into the map without calling persist(): they came from the file, and writing
// them back could undo a newer change by another process. If the last local change of a key has
// number 9 and the marks say 7, the value read is out of date and skipped; with a mark of 9 it is
// taken.
void FileDefaultsStore::adoptExternalChanges(const Changes &changes, const SavedMarks &saved)
{
    QStringList changedKeys;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // A change made here after what the file held when it was read wins: it is on its
            // way to the file.
            if (m_lastLocalChange.value(it.key()) > saved.of(it.key()))
                continue;
            auto current = m_values.find(it.key());
            if (!it->has_value()) {
                if (current != m_values.end()) {
                    m_values.erase(current);
                    changedKeys.append(it.key());
                }
            } else if (current == m_values.end() || current->typeId() != (*it)->typeId() || *current != **it) {
                m_values.insert(it.key(), **it);
                changedKeys.append(it.key());
            }
        }
    }
    // After the lock is released, as in set(), and only for keys whose value or type really
    // changed.
    for (const QString &key : std::as_const(changedKeys))
        Q_EMIT valueChanged(key);
}

// Does on the calling thread what the worker otherwise does after a notification: the changes are
// in place and announced when it returns.
void FileDefaultsStore::reload()
{
    SavedMarks saved;
    const Changes changes = readExternalChanges(saved);
    adoptExternalChanges(changes, saved);
}

void FileDefaultsStore::watch()
{
    m_watcher = new QFileSystemWatcher(this);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    // Each notification starts the timer anew, so a burst of them, as one save causes in folder
    // and file, leads to a single read 50 ms after the last.
    m_reloadTimer->setInterval(50);
    // The reading is the worker's, off the store's thread.
    connect(m_reloadTimer, &QTimer::timeout, this, [this] {
        QMutexLocker lock(&m_mutex);
        // A flag, not a count: several requests before the worker gets to them are met by one
        // read.
        m_reloadWanted = true;
        m_wake.wakeAll();
    });
    const QFileInfo info(m_filePath);
    // The file is replaced by a rename on every write, so the folder is what stays watched.
    m_watcher->addPath(info.absolutePath());
    if (info.exists())
        m_watcher->addPath(m_filePath);
    auto schedule = [this] {
        // The watcher drops a file that was removed or replaced, so after a rename the new file
        // has to be added again.
        if (QFileInfo::exists(m_filePath) && !m_watcher->files().contains(m_filePath))
            m_watcher->addPath(m_filePath);
        m_reloadTimer->start();
    };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, schedule);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, schedule);
}

} // namespace wf::platform
