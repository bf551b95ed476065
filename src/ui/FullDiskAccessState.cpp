#include "ui/FullDiskAccessState.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <unistd.h>

namespace wf {

namespace {

FullDiskAccessState::Probe &probeOverride()
{
    static FullDiskAccessState::Probe probe;
    return probe;
}

int &privacySettingsOpened()
{
    static int count = 0;
    return count;
}

} // namespace

FullDiskAccessState &FullDiskAccessState::shared()
{
    static FullDiskAccessState *state = new FullDiskAccessState;
    return *state;
}

void FullDiskAccessState::setGrantedForTesting(bool granted)
{
    if (granted == m_isGranted)
        return;
    m_isGranted = granted;
    Q_EMIT isGrantedChanged();
}

QStringList FullDiskAccessState::probePaths()
{
    return {};
}

bool FullDiskAccessState::canOpenAny(const QStringList &paths)
{
    if (const Probe &probe = probeOverride())
        return probe(paths);
    if (paths.isEmpty())
        return true;
    for (const QString &path : paths) {
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            continue;
        const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

void FullDiskAccessState::openPrivacySettings()
{
    ++privacySettingsOpened();
}

void FullDiskAccessState::setProbeForTesting(Probe probe)
{
    probeOverride() = std::move(probe);
}

int FullDiskAccessState::privacySettingsOpenedForTesting()
{
    return privacySettingsOpened();
}

} // namespace wf
