#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <functional>

namespace wf {

/// A folder's rules lock, held until the handle goes (it unlocks and closes its descriptor).
/// Move-only. The kernel drops it too when the process ends, so a pass that dies never blocks
/// its folder.
class RulesLock
{
public:
    RulesLock(RulesLock &&other) noexcept;
    RulesLock &operator=(RulesLock &&other) noexcept;
    RulesLock(const RulesLock &) = delete;
    RulesLock &operator=(const RulesLock &) = delete;
    ~RulesLock();

    int descriptor() const { return m_fd; }

private:
    friend class BackgroundTidy;
    explicit RulesLock(int fd) : m_fd(fd) { }
    int m_fd = -1;
};

/// What the app and the background tidy agent share to keep apart and in step: a lock file per
/// folder, taken without waiting before a pass (the agent's pass exclusively, the app's
/// passes shared), and two notices that the rules or their history changed on disk.
class BackgroundTidy
{
public:
    /// Which shared record changed.
    enum class Change { rules, history };
    /// Why lock() holds nothing: the lock file could not be opened or made, or another holder
    /// has it in a mode that excludes ours.
    enum class LockFailure { noLockFile, busy };

    /// "com.fenwickery.wrenfold.folderRules.rules" and "….history".
    static QString notificationName(Change change);
    static QString rulesChangedNotice() { return notificationName(Change::rules); }
    static QString historyChangedNotice() { return notificationName(Change::history); }

    /// Tells every process that observes `change` (this one included) that it is on disk. The
    /// notice carries this process's id and a serial rising in this process; it goes over the
    /// session bus when there is one and always through the file "RulesNotices/<rules|history>"
    /// in the data folder as well, so that an agent started without a bus still hears the app.
    /// Post only once the change is on disk: the other process reloads on it. GUI thread.
    static void post(Change change);

    /// Calls `handler` on the GUI thread for every notice of `change`, with `fromSelf` true for
    /// this process's own. A notice without a usable process id counts as another process's;
    /// one heard both over the bus and through its file is handled once. For the rest of the
    /// process's life (or until resetForTesting()). GUI thread.
    using Handler = std::function<void(bool fromSelf)>;
    static void observe(Change change, Handler handler);
    /// The same by notice name; a name that is neither notice is never delivered.
    static void observe(const QString &name, Handler handler);

    /// Registers the agent to start at login while a rule needs it, and unregisters it
    /// otherwise.
    // TODO(stand-in): the login registration comes with the background tidy agent; until then
    // the call is recorded.
    static void updateRegistration();

    /// Tells the person, from the agent, what a pass did in `folder` (one line per rule).
    // TODO(stand-in): the agent's desktop notifications come with the background tidy agent;
    // until then the call is recorded.
    static void notifyTidied(const QUrl &folder, const QStringList &lines);
    /// Tells the person, from the agent, that rules were paused because they kept acting on
    /// each other's results.
    // TODO(stand-in): as notifyTidied().
    static void notifyStopped(const QUrl &folder, const QString &title, const QString &body);

    /// "RulesLocks" in the data folder: the same path in the app and in the agent (never the
    /// run-time folder, which a process started without XDG_RUNTIME_DIR would place elsewhere).
    static QString locksFolder();
    /// FNV-1a 64 of `bytes`, in lowercase hexadecimal without leading zeros. Pure.
    static QString pathHash(const QByteArray &bytes);
    /// The lock file of a folder: the hash of its canonical path's bytes, then ".lock".
    static QString lockFilePath(const QUrl &folder);
    /// Takes a folder's lock without waiting: exclusive for the agent's pass, shared for the
    /// app's. The lock folder is made on every attempt; the lock file is made with mode 0600,
    /// never through a link planted in its place, never written and never removed. Shared locks
    /// coexist; an exclusive one excludes and is excluded. Blocks on the data folder only.
    static std::expected<RulesLock, LockFailure> lock(const QUrl &folder, bool exclusive);

    /// Delivers a notice to the handlers observing it, as if a process had posted it (tests).
    static void postForTesting(const QString &name, bool postedByThisProcess);
    /// Drops every handler (tests).
    static void resetForTesting();
    /// How many notices were heard a second time (over the other way) and not handled again.
    static int repeatsDroppedForTesting();
};

} // namespace wf
