#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace wf {

/// The record of what the server panes are doing, which the bottom island shows while it is
/// visible. GUI thread.
// TODO(stand-in): the remote operations' activity; it is never visible unless a test says so.
class ServerActivityLog : public QObject
{
    Q_OBJECT
public:
    /// The process's log, made on first use.
    static ServerActivityLog &shared();

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    /// One line of the log.
    struct Line {
        QString key;  ///< the server's session key
        QString name; ///< the server's name as shown
        QString text;
        bool isError = false;
        bool closes = false; ///< the line that ends a busy phase
        friend bool operator==(const Line &, const Line &) = default;
    };
    /// Opens a busy phase for a server: its line, unless the key is muted.
    // TODO(stand-in): the busy state, the view of the lines and the hiding after a linger.
    void begin(const QString &key, const QString &name, const QString &text);
    /// Closes the busy phase with its last line, unless the key is muted.
    void end(const QString &key, const QString &name, const QString &text, bool isError);
    /// One line about a server that neither opens nor closes a busy phase (a reconnect), unless
    /// the key is muted.
    void note(const QString &key, const QString &name, const QString &text);
    /// While a key is muted (once for each mute() not yet unmuted), its lines are not added.
    void mute(const QString &key);
    void unmute(const QString &key);
    bool isMuted(const QString &key) const { return m_muted.value(key) > 0; }
    /// The lines in the order they were added.
    const QList<Line> &lines() const { return m_lines; }
    void clearForTesting();

Q_SIGNALS:
    void isVisibleChanged();

private:
    void add(Line line);

    bool m_visible = false;
    QList<Line> m_lines;
    QHash<QString, int> m_muted;
};

} // namespace wf
