#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtCore/QWaitCondition>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
template<typename T>
class QPromise;
class QThread;
class QTimer;

namespace wf::platform {

/// The typed settings store behind every "Wrenfold.…" key.
///
/// A value is one of eight types, kept apart: bool, int (64-bit), double, string, data,
/// date, array and dictionary (whose elements are again such values). Asking for a value
/// as another type than the one stored gives nothing, exactly as if the key were absent:
/// an int 1 is not the bool true, a double 2.0 is not the int 2.
///
/// Any thread. Reading and writing a value touch memory only (O(log n) in the number of keys,
/// plus the size of the value); saving is the store's own business. valueChanged() is emitted
/// once per key whose value changed: by set() and remove() on the calling thread, and on the
/// store's thread when another process changed the file.
class DefaultsStore : public QObject
{
    Q_OBJECT
public:
    enum class Type { Bool, Int, Double, String, Data, Date, Array, Dictionary };

    ~DefaultsStore() override;

    /// The process's store: the file store in the configuration folder, or the store a test
    /// installed with setShared().
    static DefaultsStore &shared();
    /// Replaces the process's store (not owned); nullptr goes back to the file store.
    static void setShared(DefaultsStore *store);

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> intValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    std::optional<QDateTime> dateValue(const QString &key) const;
    std::optional<QVariantList> arrayValue(const QString &key) const;
    std::optional<QVariantMap> dictionaryValue(const QString &key) const;

    /// The stored value in its normalized QVariant form (bool, qlonglong, double, QString,
    /// QByteArray, QDateTime in UTC, QVariantList, QVariantMap), or an invalid QVariant.
    QVariant value(const QString &key) const;
    std::optional<Type> typeOf(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    /// Stores a value. Returns false (and stores nothing) for a value of no storable type,
    /// such as a QUrl, a non-finite double, an invalid date, or a list holding one.
    bool set(const QString &key, const QVariant &value);
    void setBool(const QString &key, bool value) { set(key, value); }
    void setInt(const QString &key, qint64 value) { set(key, QVariant::fromValue<qlonglong>(value)); }
    void setDouble(const QString &key, double value) { set(key, value); }
    void setString(const QString &key, const QString &value) { set(key, value); }
    void setData(const QString &key, const QByteArray &value) { set(key, value); }
    void setDate(const QString &key, const QDateTime &value) { set(key, value); }
    void remove(const QString &key);

    /// A change of one key computed from its current value: the value (invalid when the key
    /// is absent) in, the new value out (invalid removes the key). It must be a pure function
    /// of its argument, safe on any thread: it may run more than once, on other values.
    using Change = std::function<QVariant(const QVariant &current)>;

    /// Changes one key without losing what another process wrote to it meanwhile. `change` is
    /// applied at once to this process's value; the file store applies it again, under the
    /// file's lock, to the value on disk when it writes, so that two processes each adding a
    /// record to one list keep both records (a set() of the same key written later replaces
    /// it). The future completes once the change is on disk: true, or false when that write
    /// failed (the change stays pending and is tried again with the next save) or the store
    /// works from memory only. The memory store completes it at once with true. A change
    /// giving a value of no storable type changes nothing and answers false.
    QFuture<bool> update(const QString &key, Change change);

    /// Reads what another process saved now rather than when the folder watch tells (the file
    /// store's reload()); the memory store has nothing to read.
    virtual void reloadNow() { }

    /// Blocks until every change made so far is saved, trying a pending save at once. False
    /// when the save failed (it is retried later). Called at quit; the memory store has
    /// nothing to save.
    virtual bool flush() { return true; }
    /// Blocks until the changes made so far to `keys` are saved, writing them now in one atomic
    /// replacement of the file, without the other keys' changes, which keep waiting for their
    /// batched write. For a save the person asked for, which must survive a crash right after.
    /// False when that write failed (it is retried later); the memory store has nothing to save.
    virtual bool flushKeys(const QStringList &/*keys*/) { return true; }

    /// The value in normalized form, or nothing when it has no storable type. Pure.
    static std::optional<QVariant> normalized(const QVariant &value);
    static std::optional<Type> typeOfNormalized(const QVariant &value);

Q_SIGNALS:
    void valueChanged(const QString &key);

protected:
    explicit DefaultsStore(QObject *parent = nullptr);
    /// Notes one change for saving, also when the value did not change; called with m_mutex
    /// held, in the order the changes were made, so it must neither block nor call back into
    /// the store.
    virtual void persist(const QString &key, const std::optional<QVariant> &value) { }
    /// Notes one update() for saving, as persist() does; the answer completes once it is on
    /// disk. The default has nothing to save and answers true.
    virtual QFuture<bool> persistUpdate(const QString &key, const std::optional<QVariant> &value, const Change &change);

    mutable QMutex m_mutex;
    QVariantMap m_values;
};

/// A store that keeps values in memory only, for tests.
class MemoryDefaultsStore final : public DefaultsStore
{
    Q_OBJECT
public:
    explicit MemoryDefaultsStore(QObject *parent = nullptr) : DefaultsStore(parent) { }
};

/// The store kept in one JSON file, shared by the app and its background agent.
///
/// Values live in memory; a worker thread of the store saves the changes, at most one write
/// per kWriteInterval, merged under a lock file with what the other process wrote meanwhile
/// and replaced atomically. A save that fails is logged and retried; flush() says whether
/// everything is on disk. Changes made by another process are noticed by watching the folder
/// and announced per key on the store's thread; a key changed here and not yet saved keeps
/// this process's value. A file that exists but cannot be read is never written over.
///
/// The file this version writes is {"version":1,"values":{…}}. A file in any other layout (not
/// JSON, not an object, other members at the top) is kept once, byte for byte, as
/// "<file>.unreadable" (".unreadable.2" … when that is taken) before the first write over it;
/// a file whose "version" is newer is kept the same way and never written over: the store then
/// works from memory for the rest of the run. Either is logged in one line and told to the
/// person once through the alert service. A file already kept with the same bytes is not kept
/// again.
class FileDefaultsStore final : public DefaultsStore
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWriteInterval{500};

    /// Reads the file once, on the calling thread. `writeInterval` is the least time between
    /// two writes (tests lengthen it to hold changes back until flush()).
    explicit FileDefaultsStore(const QString &filePath, QObject *parent = nullptr,
                               std::chrono::milliseconds writeInterval = kWriteInterval);
    /// Flushes, then stops the worker.
    ~FileDefaultsStore() override;

    QString filePath() const { return m_filePath; }
    /// Reads the file again now, on the calling thread, and announces what another process
    /// changed (normally done by the worker when the watcher sees the folder change).
    void reload();
    void reloadNow() override { reload(); }
    bool flush() override;
    bool flushKeys(const QStringList &keys) override;

protected:
    void persist(const QString &key, const std::optional<QVariant> &value) override;
    QFuture<bool> persistUpdate(const QString &key, const std::optional<QVariant> &value, const Change &change) override;

private:
    using Changes = QHash<QString, std::optional<QVariant>>;
    enum class Layout {
        ours,    // absent, empty, or the layout this version writes
        foreign, // not JSON, not an object, or an object of another layout
        newer,   // written by a newer version
    };
    struct Contents {
        QVariantMap values;
        QJsonObject opaque; // entries this build cannot decode, kept as they were
        Layout layout = Layout::ours;
        double version = 0; // the "version" of a newer file
        QByteArray bytes;   // a file not in our layout, to keep before anything is written
        bool failed = false; // there, but could not be read
    };
    enum class WriteOutcome { saved, failed, memoryOnly };
    struct PendingChange {
        std::optional<QVariant> value;
        quint64 sequence = 0;
        /// Updates to apply to the value on disk, oldest first; empty when the change replaces
        /// the value (a set() or remove(), or an update() after one not yet written).
        QList<Change> updates;
    };
    /// An update() waiting for the write that carries it.
    struct UpdateWaiter {
        QString key;
        quint64 sequence = 0;
        std::shared_ptr<QPromise<bool>> promise;
    };
    /// Answers the waiters of changes up to `upTo`; of a write of some keys alone, only those
    /// of the changes it carried.
    void answerWaiters(quint64 upTo, bool saved, const QHash<QString, PendingChange> *keysAlone = nullptr);
    /// How far each key's changes are on disk: every key's up to `all`, and some keys, written
    /// alone since, further.
    struct SavedMarks {
        quint64 all = 0;
        QHash<QString, quint64> keys;
        quint64 of(const QString &key) const { return std::max(all, keys.value(key)); }
    };
    SavedMarks savedMarks() const;
    struct FileStamp {
        quint64 device = 0, inode = 0, size = 0;
        qint64 modifiedNs = -1;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };

    static Layout layoutOf(const QJsonObject &root, double &version);
    Contents readFile() const;
    FileStamp stampOfFile() const;
    void watch();
    void runWorker();
    WriteOutcome writeChanges(const QHash<QString, PendingChange> &changes, Changes &external);
    bool keepAside(const Contents &disk);
    Changes readExternalChanges(SavedMarks &saved);
    Changes takeExternalChanges(const QVariantMap &disk, const QHash<QString, PendingChange> &ours);
    void deliverExternalChanges(const Changes &changes, const SavedMarks &saved);
    void adoptExternalChanges(const Changes &changes, const SavedMarks &saved);

    const QString m_filePath;
    const std::chrono::milliseconds m_writeInterval;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reloadTimer = nullptr;

    // Guarded by m_mutex. Every local change gets the next sequence number; a save that
    // succeeds has everything up to m_savedUpTo on disk.
    QHash<QString, PendingChange> m_pending;
    QHash<QString, quint64> m_lastLocalChange;
    QList<UpdateWaiter> m_waiters;
    quint64 m_sequence = 0;
    quint64 m_savedUpTo = 0;
    quint64 m_failedUpTo = 0;    // the newest change covered by the last save that failed
    quint64 m_failedSaves = 0;
    quint64 m_flushWanted = 0;   // a flush waits for this change: save now
    // flushKeys() waits for these keys' changes up to the number: they are written now, alone.
    QHash<QString, quint64> m_keysWanted;
    // Keys written alone since the last write of everything, with their newest change on disk.
    QHash<QString, quint64> m_keysSavedUpTo;
    bool m_reloadWanted = false;
    bool m_stopping = false;
    bool m_memoryOnly = false;   // a newer version's file is there: nothing is written this run
    int m_failures = 0;          // saves failed in a row
    std::chrono::steady_clock::time_point m_nextWriteAt{};
    QWaitCondition m_wake;       // the worker has something to do
    QWaitCondition m_saved;      // a save ended

    // Guarded by m_fileMutex, which is taken before m_mutex when both are held: what the file
    // held when this process last read or wrote it, so that another process's changes show.
    QMutex m_fileMutex;
    QVariantMap m_diskKnown;
    FileStamp m_knownStamp;

    QThread *m_worker = nullptr;
};

} // namespace wf::platform
