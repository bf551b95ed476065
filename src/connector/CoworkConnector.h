#pragma once

#include "connector/CoworkPeer.h"

#include <QCoro/QCoroTask>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

namespace wf {

/// The app's end of the assistant's connector: a Unix socket in the private run-time folder
/// ("cowork.sock", mode 0600) on which wrenfold-mcp connects and sends tool calls, one JSON
/// line each. While "Let Claude use Wrenfold" is on it listens; each connection is checked
/// (CoworkPeer), approved by the person (CoworkApproval), then served: its requests strictly in
/// turn, while other connections' tools may run when one waits. Everything runs on the GUI
/// thread but the peer check, which reads /proc on the utility pool.
class CoworkConnector : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool listening READ isListening NOTIFY listeningChanged)
    Q_PROPERTY(QStringList recent READ recent NOTIFY recentChanged)
public:
    static constexpr char kSettingKey[] = "Wrenfold.settings.devtools.coworkConnector";
    static constexpr qsizetype kRecentCount = 20;

    static CoworkConnector &shared();
    /// A connector of its own (tests: a second listener at the same path).
    explicit CoworkConnector(QObject *parent = nullptr);
    ~CoworkConnector() override;

    /// Starts or stops the connector as its setting says; switching off also forgets every
    /// answer of this run. GUI thread.
    void syncWithSetting();
    /// Opens the socket. Does nothing while listening.
    void start();
    /// Closes the socket, removes its file, closes every connection (a tool in progress
    /// finishes; its reply is dropped) and answers every waiting approval no.
    void stop();

    /// Whether the connector's socket is open for wrenfold-mcp.
    bool isListening() const { return m_listenSocket >= 0 || m_fakeListening; }
    /// The tool names of the last requests run, newest first.
    QStringList recent() const { return m_recent; }
    int connectionCount() const;

    /// The socket path and its mode (tests); an empty path goes back to
    /// connectorSocketPath() and 0600.
    void setSocketPathForTesting(const QString &path, mode_t mode = 0600);
    QString socketPath() const;
    /// Runs instead of syncWithSetting() (the settings page's tests).
    static void setSyncHookForTesting(std::function<void()> hook);
    void setListeningForTesting(bool listening);

    /// The one reply a refused peer gets before the connection closes.
    static QByteArray refusalLine(const QString &message);

Q_SIGNALS:
    void listeningChanged(bool listening);
    void recentChanged();

private:
    void acceptPending();
    QCoro::Task<> serve(QPointer<QLocalSocket> socket, quint64 generation);
    void refuse(QLocalSocket *socket, const QString &message);
    void noteRecent(const QString &tool);
    bool stillServing(const QPointer<QLocalSocket> &socket, quint64 generation) const;

    int m_listenSocket = -1;
    bool m_fakeListening = false;
    QSocketNotifier *m_notifier = nullptr;
    QString m_testPath;
    mode_t m_mode = 0600;
    quint64 m_generation = 0;
    std::vector<QPointer<QLocalSocket>> m_connections;
    QStringList m_recent;
};

} // namespace wf
