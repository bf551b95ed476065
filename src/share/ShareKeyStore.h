#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace wf {

class ShareLinkKey;

/// What this computer keeps of each link it made: the link's key, the payload's name and the
/// link's password, in the desktop's keyring (platform::SecretStore): one item per link,
/// service "app.wrenfold.sharekeys", account the share's id, the entry's JSON as the secret.
/// A link made on another computer has no entry here.
///
/// Reads never wait on the keyring: entry() and key() answer from a table in memory, from any
/// thread. load() fills it with one keyring call, at the first use that needs it (never at
/// launch, so a locked keyring's prompt never greets a start). Changes reach the table at once
/// and the keyring after; without a keyring they last for this run only and nothing is written
/// anywhere. entriesChanged() is emitted on the GUI thread.
class ShareKeyStore : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kService = "app.wrenfold.sharekeys";

    /// One link's secrets.
    struct Entry {
        /// The raw key; 32 bytes when this app made the link.
        std::optional<QByteArray> key;
        /// The payload's name as chosen when the link was made.
        QString name;
        std::optional<QString> password;

        /// "key" as padded standard Base64, "name" always, "password" when set.
        QJsonObject toJson() const;
        static Decoded<Entry> fromJson(const QJsonValue &json, const JsonContext &context = {});

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    /// The shared store, made on first use (from any thread; it lives on the GUI thread).
    static ShareKeyStore &shared();

    /// "Wrenfold share link <id>", the item's label in the person's keyring manager.
    static QString label(const QString &id);

    /// The entry of a link; none for an id the table does not hold (before load(), every id
    /// not changed in this run). Any thread.
    std::optional<Entry> entry(const QString &id) const;
    /// The link's key: only for an entry whose key is exactly 32 bytes. Any thread.
    std::optional<ShareLinkKey> key(const QString &id) const;

    /// Whether load() has filled the table. Any thread.
    bool isLoaded() const;
    /// Reads every item of the service in one keyring call, once per process; true when the
    /// table is loaded. A failed load is tried again by the next call. What this run changed
    /// meanwhile stays as it was changed. GUI thread.
    QFuture<bool> load();

    /// Keeps `entry` for `id`: in the table at once, in the keyring after. The future answers
    /// whether the keyring took it. GUI thread.
    QFuture<bool> save(const Entry &entry, const QString &id);
    /// Replaces only the link's password (none: no password), keeping its key and name; an id
    /// without an entry gets one without a key, named `fallbackName`. Before the table is
    /// loaded the keyring is read first, so that a stored key is never written over; when it
    /// cannot be read the change holds for this run only and the future answers false. GUI
    /// thread.
    QFuture<bool> setPassword(const std::optional<QString> &password, const QString &id, const QString &fallbackName);
    /// Forgets the link: the table records a known absence at once and the keyring item goes.
    /// The future answers whether the keyring answered. GUI thread.
    QFuture<bool> remove(const QString &id);

    /// The keyring operations; each default goes through platform::SecretStore.
    using LoadAll = std::function<QFuture<std::optional<QHash<QString, QByteArray>>>()>;
    using Write = std::function<QFuture<bool>(const QString &id, const QString &label, const QByteArray &secret)>;
    using Remove = std::function<QFuture<bool>(const QString &id)>;
    /// Replaces them (an empty function: the default again), before the first load.
    void setOperationsForTesting(LoadAll loadAll, Write write, Remove remove);
    /// Empties the table as at a new launch.
    void resetForTesting();

Q_SIGNALS:
    /// After a load and after every change.
    void entriesChanged();

private:
    ShareKeyStore();
    void announce();
    /// Stores the changed entry in the table and hands its JSON to the keyring.
    QFuture<bool> store(const Entry &entry, const QString &id);
    Entry withPassword(const std::optional<QString> &password, const QString &id, const QString &fallbackName) const;

    mutable QMutex m_mutex;
    /// An id mapped to none is a known absence.
    QHash<QString, std::optional<Entry>> m_table;
    bool m_loaded = false;
    std::optional<QFuture<bool>> m_loading;
    LoadAll m_loadAll;
    Write m_write;
    Remove m_remove;
};

} // namespace wf
