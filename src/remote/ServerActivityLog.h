#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
}

/// What the app is doing with its servers: connecting, signing in, listing, reconnecting,
/// searching. Every line belongs to one server (its session key) and is shown under the name
/// given with it; the bottom island shows the server that logged last. The log also holds the
/// island's state: a phase under way (busy), shown, expanded, and the hide `linger` after the
/// last phase ended. Nothing is kept across launches.
///
/// GUI thread only, but for the post…() functions, which any thread may call. Each property
/// has one change signal, emitted only when its value changed.
class ServerActivityLog : public QObject
{
    Q_OBJECT
public:
    /// One line of a server's log, equal over all four fields.
    struct Line {
        QUuid id;       ///< fresh for every line
        QDateTime time; ///< when the line reached the log on the GUI thread
        QString text;   ///< as the writer gave it: outside text, shown through displaySafeText()
        bool isError = false;
        friend bool operator==(const Line &, const Line &) = default;
    };
    /// The lines kept per server; older ones go.
    static constexpr int kMaxLines = 200;
    /// How long the island stays after the last phase ended.
    static constexpr std::chrono::seconds linger{4};

    /// A log of its own (tests); the process's is shared(). The hide waits on `time`; a line's
    /// time is read from `wallClock`.
    explicit ServerActivityLog(std::shared_ptr<platform::TimeSource> time,
                               std::function<QDateTime()> wallClock = &QDateTime::currentDateTime,
                               QObject *parent = nullptr);
    ~ServerActivityLog() override;

    /// The process's log, made on first use on the GUI thread's side whoever asks first.
    static ServerActivityLog &shared();

    /// Every server's lines, oldest first. A key once there stays (Clear empties its list).
    const QHash<QString, QList<Line>> &lines() const { return m_lines; }
    /// The server of the line appended last; none before the first line, never reset.
    const std::optional<QString> &currentKey() const { return m_currentKey; }
    /// The name given with the line appended last.
    const QString &currentName() const { return m_currentName; }
    /// The lines of the current server: empty before the first line.
    QList<Line> currentLines() const;
    /// A phase opened by begin() and not yet closed by an end() of any server.
    bool isBusy() const { return m_busy; }
    /// The island shows the server part.
    bool isVisible() const { return m_visible; }
    /// The island shows the card with the whole log rather than the capsule.
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    /// Opens a phase with its line, shows the island and keeps it shown; a muted key changes
    /// nothing.
    void begin(const QString &key, const QString &name, const QString &text);
    /// Closes the phase with its line and hides the island `linger` later unless a phase opened
    /// meanwhile or the card is expanded. A muted key changes nothing unless the line is an error.
    void end(const QString &key, const QString &name, const QString &text, bool isError);
    /// A line that neither opens nor closes a phase (a reconnect): it shows the island and leaves
    /// the pending hide as it is. A muted key changes nothing.
    void note(const QString &key, const QString &name, const QString &text);
    /// While a key is muted (once for each mute() not yet unmuted), its lines are not added.
    void mute(const QString &key);
    /// Takes back one mute(); a key that is not muted is left alone.
    void unmute(const QString &key);
    bool isMuted(const QString &key) const { return m_muted.contains(key); }
    /// Cancels the pending hide, collapses and hides the island at once.
    void dismiss();
    /// The card's Clear: the current server's lines become empty; with no current server,
    /// every server's do.
    void clearCurrentLines();

    /// begin(), end() and note() from any thread: each queues one call to the GUI thread, and
    /// the lines appear in the order the calls arrive there.
    static void postBegin(const QString &key, const QString &name, const QString &text);
    static void postEnd(const QString &key, const QString &name, const QString &text, bool isError);
    static void postNote(const QString &key, const QString &name, const QString &text);

    /// The clocks of the shared log (tests).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    void setWallClockForTesting(std::function<QDateTime()> wallClock);
    /// Back to the state of a new log, the pending hide cancelled (tests).
    void clearForTesting();

Q_SIGNALS:
    void linesChanged();
    void currentKeyChanged();
    void currentNameChanged();
    void isBusyChanged();
    void isVisibleChanged();
    void isExpandedChanged();

private:
    void append(const QString &key, const QString &name, const QString &text, bool isError);
    void setBusy(bool busy);
    void setVisible(bool visible);
    void cancelHide();
    void armHide();

    std::shared_ptr<platform::TimeSource> m_time;
    std::function<QDateTime()> m_wallClock;
    QHash<QString, QList<Line>> m_lines;
    std::optional<QString> m_currentKey;
    QString m_currentName;
    bool m_busy = false;
    bool m_visible = false;
    bool m_expanded = false;
    QHash<QString, int> m_muted; ///< positive counts only
    std::optional<platform::CancelToken> m_hide;
};

/// A line's time as the log shows and copies it: "HH:mm:ss" in local time.
QString serverLogTimeText(const QDateTime &time);
/// A line as the person reads it: its time, two spaces and its text made safe to show.
QString serverLogLineText(const ServerActivityLog::Line &line);
/// What Copy puts on the clipboard: every line as serverLogLineText(), joined by "\n" with none
/// after the last; errors are not marked.
QString serverLogPlainText(const QList<ServerActivityLog::Line> &lines);

} // namespace wf
