#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;
class QDBusMessage;

namespace wf::platform {

class FolderWatch;

/// Notices between the app's processes of one user (the app, its background agent, a second
/// app process): a name and an optional text object, nothing more. GUI thread.
///
/// With a session bus a notice is the broadcast signal `Posted(s name, s object)` of the
/// interface "com.fenwickery.wrenfold.Notices" on the path "/com/fenwickery/wrenfold/Notices";
/// every process receives every process's notices, its own included. Without a bus a notice
/// is the file "<runtimeDir()>/notices/<name>", replaced atomically with the object's text and
/// watched through inotify; a process hears its own notices there too. Handlers tell their own
/// notices apart by the object (the activity notice carries the poster's process id).
///
/// The bus is the one DBUS_SESSION_BUS_ADDRESS names when the notices are first used.
class DistributedNotices : public QObject
{
    Q_OBJECT
public:
    /// Called with the notice's object: nothing when the notice had none, or one that is not text.
    using Handler = std::function<void(std::optional<QString> object)>;

    static inline const QString kInterface = QStringLiteral("com.fenwickery.wrenfold.Notices");
    static inline const QString kPath = QStringLiteral("/com/fenwickery/wrenfold/Notices");

    static DistributedNotices &shared();

    /// Sends a notice to every process that observes `name`, this one included. Never waits
    /// for the others.
    void post(const QString &name, const QString &object);
    /// Calls `handler` on the GUI thread for each notice of `name` while `context` lives.
    void observe(const QString &name, QObject *context, Handler handler);

    /// Sends the notices of `name` through `file` (replaced atomically) as well as over the
    /// bus when there is one, and listens to both, so that a process started without the bus
    /// still hears them. A notice may then arrive twice: its object should tell it apart (the
    /// rules notices carry the poster's process id and a serial). Call before the first post()
    /// or observe() of that name.
    void alsoThroughFile(const QString &name, const QString &file);

    /// Whether notices travel over a session bus (else through files).
    bool usesBus();
    /// The file that carries notices of `name` without a bus.
    static QString noticeFile(const QString &name);

    /// Forgets the bus, the watch and every observer, so that the next use reads the address
    /// again (tests).
    void resetForTesting();

private Q_SLOTS:
    void onPosted(const QDBusMessage &message);

private:
    DistributedNotices();
    ~DistributedNotices() override;
    void connectTransport();
    void deliver(const QString &name, const std::optional<QString> &object);
    void readChangedFiles();
    /// The file that carries notices of `name` here: the one alsoThroughFile() gave, else
    /// noticeFile().
    QString fileFor(const QString &name) const;
    /// Watches the folder of `file` (once per folder).
    void watchFolderOf(const QString &file);
    void writeNoticeFile(const QString &name, const QString &object);

    struct Observer {
        QString name;
        QPointer<QObject> context;
        Handler handler;
    };
    /// What identifies one replacement of a notice file.
    struct FileStamp {
        quint64 inode = 0;
        qint64 changedNs = 0;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };

    bool m_connected = false;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<FolderWatch> m_watch;
    QHash<QString, QString> m_files;                           ///< name → file, both ways
    QHash<QString, std::shared_ptr<FolderWatch>> m_fileWatches; ///< folder → watch
    QList<Observer> m_observers;
    QHash<QString, FileStamp> m_seen;
};

} // namespace wf::platform
