/*
 * Keeps one in-memory log of lines per server key, together with the state of the island that
 * shows them. Other threads enter through the post functions, which queue a call to the shared log
 * on the application's thread. There begin(), end() and note() filter muted keys, store the line
 * through append() and then change the busy and visible flags. An end() also starts a delayed
 * hide, which a later begin(), end() or dismiss() cancels through the token in m_hide.
 */
#include "remote/ServerActivityLog.h"

#include "platform/Delay.h"
#include "platform/SafeNames.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

/// Waits `linger` and hides the island, unless the wait was cancelled, the log went, a phase
/// opened meanwhile or the person reads the card.
QCoro::Task<> hideAfterLinger(QPointer<ServerActivityLog> log, std::shared_ptr<platform::TimeSource> time,
                              platform::CancelToken token, std::function<void()> hide)
{
    // The parameters are taken by value because the coroutine outlives the call that started it;
    // references would dangle once it suspends here.
    QCoro::Task<> pause = platform::delay(std::move(time), ServerActivityLog::linger);
    co_await std::move(pause);
    // The null test comes first, since the later ones dereference the log. It also guards `hide`,
    // whose lambda holds a plain pointer to the same log.
    if (!log || token.isCancelled() || log->isBusy() || log->isExpanded())
        co_return;
    hide();
}

/// Runs `work` with the shared log on the GUI thread, however busy the caller is.
void postToLog(std::function<void(ServerActivityLog &)> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the line is dropped.
    if (!app)
        return;
    // A queued call returns at once and runs later, even when the caller is already on the GUI
    // thread. shared() is called inside the lambda, so the log is only touched there.
    QMetaObject::invokeMethod(app, [work = std::move(work)] { work(ServerActivityLog::shared()); }, Qt::QueuedConnection);
}

} // namespace

ServerActivityLog::ServerActivityLog(std::shared_ptr<platform::TimeSource> time, std::function<QDateTime()> wallClock,
                                     QObject *parent)
    : QObject(parent)
    , m_time(std::move(time))
    , m_wallClock(std::move(wallClock))
{
}

ServerActivityLog::~ServerActivityLog()
{
    cancelHide();
}

ServerActivityLog &ServerActivityLog::shared()
{
    // Initialisation of a local static runs once even if several threads arrive together. The log
    // is never deleted, so the reference stays valid until the process ends.
    static ServerActivityLog *log = [] {
        auto *made = new ServerActivityLog(platform::TimeSource::system());
        // Whoever asks first, the log and its hide timers belong to the GUI thread.
        if (QCoreApplication *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *log;
}

QList<ServerActivityLog::Line> ServerActivityLog::currentLines() const
{
    return m_currentKey ? m_lines.value(*m_currentKey) : QList<Line>();
}

void ServerActivityLog::setExpanded(bool expanded)
{
    // The new value is stored before the signal goes out, so a slot reading isExpanded() sees it;
    // setting the same value again emits nothing.
    if (std::exchange(m_expanded, expanded) != expanded)
        Q_EMIT isExpandedChanged();
}

void ServerActivityLog::setBusy(bool busy)
{
    if (std::exchange(m_busy, busy) != busy)
        Q_EMIT isBusyChanged();
}

void ServerActivityLog::setVisible(bool visible)
{
    if (std::exchange(m_visible, visible) != visible)
        Q_EMIT isVisibleChanged();
}

void ServerActivityLog::append(const QString &key, const QString &name, const QString &text, bool isError)
{
    QList<Line> &kept = m_lines[key];
    kept.append(Line{QUuid::createUuid(), m_wallClock(), text, isError});
    // Trims from the front, where the oldest lines are: with 200 kept, the next append makes 201
    // and one is removed.
    if (kept.size() > kMaxLines)
        kept.remove(0, kept.size() - kMaxLines);
    // Observers of any of the three find all three set already.
    const bool keyChanged = m_currentKey != key;
    // Both comparisons must happen before the assignments below, which would make them always
    // equal. An unset key differs from every string, so the first line always signals a key
    // change.
    const bool nameChanged = m_currentName != name;
    m_currentKey = key;
    m_currentName = name;
    Q_EMIT linesChanged();
    if (keyChanged)
        Q_EMIT currentKeyChanged();
    if (nameChanged)
        Q_EMIT currentNameChanged();
}

void ServerActivityLog::begin(const QString &key, const QString &name, const QString &text)
{
    if (isMuted(key))
        return;
    append(key, name, text, false);
    // Busy is a flag, not a count: after begin() for two servers, the first end() for either
    // clears it.
    setBusy(true);
    cancelHide();
    setVisible(true);
}

void ServerActivityLog::end(const QString &key, const QString &name, const QString &text, bool isError)
{
    // A muted server's failure still reaches the person.
    if (isMuted(key) && !isError)
        return;
    append(key, name, text, isError);
    setBusy(false);
    setVisible(true);
    // armHide() replaces the token, so the old wait must be cancelled first. With ends at 0 s and
    // 3 s, the earlier wait would otherwise hide the island at 4 s instead of 7 s.
    cancelHide();
    armHide();
}

void ServerActivityLog::note(const QString &key, const QString &name, const QString &text)
{
    if (isMuted(key))
        return;
    append(key, name, text, false);
    setVisible(true);
}

void ServerActivityLog::mute(const QString &key)
{
    ++m_muted[key];
}

void ServerActivityLog::unmute(const QString &key)
{
    const auto found = m_muted.find(key);
    if (found == m_muted.end())
        return;
    // The last mute removes the entry rather than leaving zero, because isMuted() only asks
    // whether the key is present. Two mutes go 2, 1, then gone.
    if (*found < 2)
        m_muted.erase(found);
    else
        --*found;
}

void ServerActivityLog::dismiss()
{
    cancelHide();
    setExpanded(false);
    setVisible(false);
}

void ServerActivityLog::clearCurrentLines()
{
    bool changed = false;
    if (m_currentKey) {
        const auto found = m_lines.find(*m_currentKey);
        if (found != m_lines.end() && !found->isEmpty()) {
            found->clear();
            changed = true;
        }
    } else {
        for (QList<Line> &kept : m_lines) {
            // Read before the clear, or the list would always look empty and no signal would
            // follow.
            changed = changed || !kept.isEmpty();
            kept.clear();
        }
    }
    if (changed)
        Q_EMIT linesChanged();
}

void ServerActivityLog::cancelHide()
{
    if (m_hide)
        m_hide->cancel();
}

void ServerActivityLog::armHide()
{
    m_hide = platform::CancelToken();
    // The task starts running at the call and goes on after the returned object is discarded; the
    // token is what stops it from hiding.
    hideAfterLinger(this, m_time, *m_hide, [this] { setVisible(false); });
}

void ServerActivityLog::postBegin(const QString &key, const QString &name, const QString &text)
{
    postToLog([key, name, text](ServerActivityLog &log) { log.begin(key, name, text); });
}

void ServerActivityLog::postEnd(const QString &key, const QString &name, const QString &text, bool isError)
{
    postToLog([key, name, text, isError](ServerActivityLog &log) { log.end(key, name, text, isError); });
}

void ServerActivityLog::postNote(const QString &key, const QString &name, const QString &text)
{
    postToLog([key, name, text](ServerActivityLog &log) { log.note(key, name, text); });
}

void ServerActivityLog::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    // A wait already under way keeps the source it was given; only later hides use this one.
    m_time = std::move(time);
}

void ServerActivityLog::setWallClockForTesting(std::function<QDateTime()> wallClock)
{
    m_wallClock = std::move(wallClock);
}

void ServerActivityLog::clearForTesting()
{
    cancelHide();
    m_hide.reset();
    m_muted.clear();
    if (!m_lines.isEmpty()) {
        m_lines.clear();
        Q_EMIT linesChanged();
    }
    if (m_currentKey) {
        m_currentKey.reset();
        Q_EMIT currentKeyChanged();
    }
    if (!m_currentName.isEmpty()) {
        m_currentName.clear();
        Q_EMIT currentNameChanged();
    }
    setBusy(false);
    setExpanded(false);
    setVisible(false);
}

QString serverLogTimeText(const QDateTime &time)
{
    return time.toLocalTime().time().toString(QStringLiteral("HH:mm:ss"));
}

QString serverLogLineText(const ServerActivityLog::Line &line)
{
    // Text is stored as it came and made safe only here, so whatever shows or copies a line should
    // go through this function.
    return serverLogTimeText(line.time) + QStringLiteral("  ") + platform::displaySafeText(line.text);
}

QString serverLogPlainText(const QList<ServerActivityLog::Line> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const ServerActivityLog::Line &line : lines)
        texts.append(serverLogLineText(line));
    return texts.join(QLatin1Char('\n'));
}

} // namespace wf
