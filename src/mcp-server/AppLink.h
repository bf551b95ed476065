#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <expected>
#include <optional>

namespace wf {

/// wrenfold-mcp's end of the app's connector socket: one connection, kept across calls, one
/// request line out and one reply line back per tool call. When nobody answers, it starts the
/// app beside it once per run. Blocking, one thread; while it waits it watches the assistant's
/// end of standard output and ends the process when the assistant is gone.
///
/// The process refuses tracing (it is not "dumpable"), which also hides from its own user the
/// /proc entries the app reads to tell which program connects. So it is dumpable from just
/// before each connect until the first reply on that connection, by which time the app has
/// looked; the app refuses a peer it finds traced then, or at any request after.
class AppLink
{
public:
    /// Why a call got no reply.
    enum class Failure {
        notAnswering,     ///< no connection, or the request could not go out
        stoppedAnswering, ///< the request went out whole and no reply came: it may have run
        tooLarge,         ///< the request line is longer than the app takes
    };

    /// The app's limit on an unfinished line; a longer request would be dropped with the
    /// connection.
    static constexpr qsizetype kMaxRequest = 1'048'576;
    static constexpr int kLaunchTries = 40;
    static constexpr int kLaunchPauseMs = 250;

    /// `socketPath` is the app's socket; `watched` the descriptor whose hang-up ends the
    /// process (standard output).
    explicit AppLink(QString socketPath, int watched = 1);

    /// Sends one call and returns the app's reply object.
    std::expected<QJsonObject, Failure> request(const QString &tool, const QJsonObject &arguments);

    bool triedLaunch() const { return m_triedLaunch; }
    bool connected() const { return m_fd >= 0; }

    /// The request line of one attempt, without its line feed.
    static QByteArray requestLine(const QString &id, const QString &tool, const QJsonObject &arguments);

private:
    /// One connect attempt: the new descriptor, or -1.
    int connectOnce();
    /// Whether the app has ended the connection (its end of output seen). Does not block.
    bool peerClosed() const;
    bool ensureConnected();
    /// Starts `app --background` detached from us; whether it started.
    bool launch(const QString &app);
    /// Writes the whole line; false when a write failed.
    bool sendAll(const QByteArray &line);
    std::optional<QJsonObject> readReply();
    void disconnect();
    /// Waits up to `ms` for the watched descriptor to hang up; ends the process when it does.
    void pauseWatching(int ms) const;
    [[noreturn]] static void assistantGone();

    /// Lets the app read our /proc entries (see the class), or hides them again.
    static void setInspectable(bool inspectable);

    QString m_socketPath;
    int m_watched;
    int m_fd = -1;
    bool m_awaitingFirstReply = false;
    QByteArray m_pending;
    bool m_triedLaunch = false;
};

} // namespace wf
