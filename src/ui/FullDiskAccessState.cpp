#include "ui/FullDiskAccessState.h"

#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>

#include <cerrno>
#include <unistd.h>

namespace wf {

namespace {

// The probe runs on a pool thread, so the test overrides are read under a lock.
QMutex &overrideLock()
{
    static QMutex lock;
    return lock;
}

FullDiskAccessState::Probe &probeOverride()
{
    static FullDiskAccessState::Probe probe;
    return probe;
}

std::optional<QStringList> &pathsOverride()
{
    static std::optional<QStringList> paths;
    return paths;
}

int &privacySettingsOpened()
{
    static int count = 0;
    return count;
}

} // namespace

FullDiskAccessState &FullDiskAccessState::shared()
{
    static FullDiskAccessState *state = new FullDiskAccessState(platform::DefaultsStore::shared());
    return *state;
}

FullDiskAccessState::FullDiskAccessState(platform::DefaultsStore &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    refresh();
    // A person who turned access on in the desktop's settings sees it on coming back.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refresh();
        });
    }
}

void FullDiskAccessState::setGrantedForTesting(bool granted)
{
    applyProbe(granted);
}

void FullDiskAccessState::applyProbe(bool granted)
{
    if (granted == m_isGranted)
        return;
    m_isGranted = granted;
    Q_EMIT isGrantedChanged();
}

void FullDiskAccessState::setDismissedThisSession(bool dismissed)
{
    if (dismissed == m_dismissedThisSession)
        return;
    m_dismissedThisSession = dismissed;
    if (dismissed)
        m_defaults.setInt(kDismissalsKey, dismissalCount() + 1);
    Q_EMIT dismissedThisSessionChanged();
}

void FullDiskAccessState::setOpenedSettings(bool opened)
{
    if (opened == m_openedSettings)
        return;
    m_openedSettings = opened;
    Q_EMIT openedSettingsChanged();
}

qint64 FullDiskAccessState::dismissalCount() const
{
    return m_defaults.intValue(kDismissalsKey).value_or(0);
}

bool FullDiskAccessState::shouldShowNotice() const
{
    return !m_isGranted && dismissalCount() < 2 && !m_dismissedThisSession;
}

void FullDiskAccessState::refresh()
{
    // Overlapping probes each apply their own answer: the last to finish wins. The context
    // object drops the answer of a state that no longer exists.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [] { return canOpenAny(probePaths()); }),
        this, [this](bool granted) { applyProbe(granted); });
}

QStringList FullDiskAccessState::probePaths()
{
    const QMutexLocker locker(&overrideLock());
    return pathsOverride().value_or(QStringList{});
}

bool FullDiskAccessState::canOpenAny(const QStringList &paths)
{
    Probe probe;
    {
        const QMutexLocker locker(&overrideLock());
        probe = probeOverride();
    }
    if (probe)
        return probe(paths);
    for (const QString &path : paths) {
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            continue;
        const std::expected<int, int> fd = platform::FileSystemCalls::shared().openForReading(*native);
        if (fd) {
            ::close(*fd);
            return true;
        }
        if (fd.error() == EPERM || fd.error() == EACCES)
            return false;
        // Anything else, most often a path that does not exist here, proves nothing.
    }
    return true;
}

void FullDiskAccessState::openPrivacySettings()
{
    ++privacySettingsOpened();
}

void FullDiskAccessState::setProbeForTesting(Probe probe)
{
    const QMutexLocker locker(&overrideLock());
    probeOverride() = std::move(probe);
}

void FullDiskAccessState::setProbePathsForTesting(std::optional<QStringList> paths)
{
    const QMutexLocker locker(&overrideLock());
    pathsOverride() = std::move(paths);
}

int FullDiskAccessState::privacySettingsOpenedForTesting()
{
    return privacySettingsOpened();
}

} // namespace wf
