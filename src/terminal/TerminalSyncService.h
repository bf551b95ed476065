#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

namespace wf {

class AppState;

/// Makes an outside terminal follow a window's folder. GUI thread only.
// TODO(stand-in): nothing talks to a terminal yet; link() and unlink() only set `linked` and
// record their calls.
class TerminalSyncService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool linked READ linked NOTIFY linkedChanged)

public:
    /// The setting that switches terminal linking on; off when absent.
    static constexpr char kSettingKey[] = "Wrenfold.settings.devtools.terminalSync";

    /// One call of link() (with the window it was given) or unlink().
    struct Call {
        enum class Kind { link, unlink };
        Kind kind = Kind::link;
        const AppState *window = nullptr; ///< for link() only; compared, never dereferenced
        friend bool operator==(const Call &, const Call &) = default;
    };

    static TerminalSyncService &shared();

    /// Whether a window is being followed.
    bool linked() const { return m_linked; }

    /// Starts following the active tab's folder of `window`.
    void link(const AppState *window);
    /// Stops following.
    void unlink();

    const QList<Call> &calls() const { return m_calls; }
    void resetForTesting();

Q_SIGNALS:
    void linkedChanged(bool linked);

private:
    void setLinked(bool linked);

    bool m_linked = false;
    QList<Call> m_calls;
};

} // namespace wf
