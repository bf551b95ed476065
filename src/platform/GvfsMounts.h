#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>

#include <atomic>
#include <expected>
#include <optional>

class QDBusMessage;
class QDBusArgument;

namespace wf::platform {

/// The shares GVfs has mounted, from its mount tracker on the session bus.
///
/// GVfs serves every share below one FUSE mount, so the kernel's table shows only that root;
/// this list names the folder of each share inside it. Read with ListMounts2 once GVfs is on
/// the bus, then kept by its Mounted and Unmounted signals. GVfs is never started just to list:
/// without an owner of its bus name there is nothing, and when the owner goes every mount goes
/// with it. The FUSE folders are never read here, so a stuck gvfsd-fuse cannot hold anyone up.
///
/// The values come from another process and are checked by accept() before anyone uses them.
/// A QObject of the thread that made it; mounts() may be read on any thread.
class GvfsMounts : public QObject
{
    Q_OBJECT
public:
    /// One mount as the tracker describes it, undecoded.
    struct Mount {
        QString id;             ///< the tracker's owner name and object path: what Unmounted names
        QString displayName;
        QByteArray fuseFolder;  ///< the folder below the FUSE root; may be empty
        QString type;           ///< the spec's "type": "smb-share", "dav", "sftp", …
        QByteArray mountPrefix; ///< the spec's own prefix
        QMap<QString, QByteArray> spec; ///< the spec's other keys ("server", "share", "port", …)

        friend bool operator==(const Mount &, const Mount &) = default;
    };

    /// A mount that passed accept(): where its files are and where they come from.
    struct Row {
        QString mountPoint; ///< the FUSE folder, as a path
        QString type;       ///< the spec's type
        QString source;     ///< "//user@server:port/share", "https://user@host:port/prefix", "sftp://host"
        QString name;       ///< the share's name ("public"), else the tracker's display name

        friend bool operator==(const Row &, const Row &) = default;
    };

    enum class Fault {
        unsafeValue,   ///< NUL, a control character or "/" in server, host, share, user or port
        tooLong,       ///< a value of more than 255 bytes
        noFolder,      ///< an empty or relative FUSE folder
        outsideRoot,   ///< a FUSE folder not directly inside a gvfsd-fuse mount point
        unsafeName,    ///< a FUSE folder whose last component is no safe name ("..", "")
    };
    static QString faultName(Fault fault);

    /// The row of a raw mount, or why it is refused. `fuseRoots` are the normalized mount
    /// points of the table's "fuse.gvfsd-fuse" entries. Pure.
    static std::expected<Row, Fault> check(const Mount &raw, const QStringList &fuseRoots);
    /// check() without the reason.
    static std::optional<Row> accept(const Mount &raw, const QStringList &fuseRoots);

    /// Follows GVfs on `bus` from the next turn of this thread's event loop.
    explicit GvfsMounts(const QDBusConnection &bus, QObject *parent = nullptr);
    ~GvfsMounts() override;

    /// The process's list, on the session bus, living on the GUI thread whoever asks first.
    /// Nothing (and never a bus) without an application object.
    static GvfsMounts *shared();

    /// The mounts last heard of, in the tracker's order. Any thread.
    QList<Mount> mounts() const;
    /// Counts every change of mounts(): a reader that saw this number has seen the list.
    quint64 generation() const { return m_generation.load(); }

    /// Replaces the list (and announces it when it differs). Any thread.
    void setMountsForTesting(const QList<Mount> &mounts);

    /// Whether GVfs owns its bus name, as last heard.
    bool hasDaemon() const { return m_hasDaemon.load(); }

Q_SIGNALS:
    /// The list changed. Emitted on this object's thread.
    void mountsChanged();

private Q_SLOTS:
    void onMounted(const QDBusMessage &message);
    void onUnmounted(const QDBusMessage &message);
    void onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    void start();
    void list();
    void replace(const QList<Mount> &mounts);
    bool fromDaemon(const QDBusMessage &message) const;
    static std::optional<Mount> readMount(const QDBusArgument &argument);

    QDBusConnection m_bus;
    QString m_owner; ///< the unique name that owns the tracker's name; this thread only
    quint64 m_listCall = 0;
    std::atomic<bool> m_hasDaemon{false};

    mutable QMutex m_mutex;
    QList<Mount> m_mounts;
    std::atomic<quint64> m_generation{0};
};

} // namespace wf::platform
