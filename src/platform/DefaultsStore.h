#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <optional>

class QFileSystemWatcher;
class QTimer;

namespace wf::platform {

/// The typed settings store behind every "Wrenfold.…" key.
///
/// A value is one of eight types, kept apart: bool, int (64-bit), double, string, data,
/// date, array and dictionary (whose elements are again such values). Asking for a value
/// as another type than the one stored gives nothing, exactly as if the key were absent:
/// an int 1 is not the bool true, a double 2.0 is not the int 2.
///
/// Any thread. valueChanged() is emitted once per key whose value changed: by set() and
/// remove() on the calling thread, and on the store's thread when another process changed
/// the file.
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

    /// The value in normalized form, or nothing when it has no storable type. Pure.
    static std::optional<QVariant> normalized(const QVariant &value);
    static std::optional<Type> typeOfNormalized(const QVariant &value);

Q_SIGNALS:
    void valueChanged(const QString &key);

protected:
    explicit DefaultsStore(QObject *parent = nullptr);
    /// Saves one change; called with the store's lock released, in call order per thread.
    virtual void persist(const QString &key, const std::optional<QVariant> &value) { }
    /// Replaces every value with what another process wrote and announces the differences.
    void adoptExternalValues(const QVariantMap &values);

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
/// Every change is written at once and atomically, merged under a lock file with what the
/// other process wrote meanwhile. Changes made by another process are noticed by watching
/// the folder and announced per key. A file that no longer decodes is kept once as
/// "<file>.unreadable" before anything new is written.
class FileDefaultsStore final : public DefaultsStore
{
    Q_OBJECT
public:
    explicit FileDefaultsStore(const QString &filePath, QObject *parent = nullptr);
    ~FileDefaultsStore() override;

    QString filePath() const { return m_filePath; }
    /// Reads the file again now and announces what changed (normally done by the watcher).
    void reload();

protected:
    void persist(const QString &key, const std::optional<QVariant> &value) override;

private:
    struct Contents {
        QVariantMap values;
        QJsonObject opaque; // entries this build cannot decode, kept as they were
        bool unreadable = false;
    };
    Contents readFile() const;
    void watch();

    QString m_filePath;
    QMutex m_fileMutex; // one writer of this process at a time
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reloadTimer = nullptr;
};

} // namespace wf::platform
