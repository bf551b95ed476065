/*
 * Chooses the probe the process uses and supplies the base answers for a system without synced
 * drives.
 */
#include "CloudProbe.h"

#include <atomic>

#include <sys/stat.h>

namespace wf::platform {

namespace {
std::atomic<CloudProbe *> g_override{nullptr};
}

CloudProbe::~CloudProbe() = default;

CloudProbe &CloudProbe::shared()
{
    // Looked up on each call, so setShared() takes effect at the next shared(); a reference handed
    // out earlier still points to the previous probe, which must outlive its users.
    if (CloudProbe *probe = g_override.load())
        return *probe;
    static CloudProbe system;
    return system;
}

void CloudProbe::setShared(CloudProbe *probe)
{
    g_override.store(probe);
}

std::optional<CloudValues> CloudProbe::cloudValues(const QByteArray &path) const
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    CloudValues values;
    // A definite "no", unlike the other values, which stay empty. lstat() succeeds on a dangling
    // link too, so that also gets this answer.
    values.isUbiquitous = false;
    return values;
}

std::optional<bool> CloudProbe::isDataless(const QByteArray &) const
{
    return std::nullopt;
}

bool CloudProbe::tracksCloudItems() const
{
    return false;
}

QString CloudProbe::mobileDocumentsPath() const
{
    return {};
}

bool CloudProbe::supportsEviction() const
{
    return false;
}

bool CloudProbe::startDownloading(const QByteArray &)
{
    return false;
}

bool CloudProbe::evict(const QByteArray &)
{
    return false;
}

std::optional<quint64> CloudProbe::addProgressSubscriber(const QByteArray &, PublishingHandler)
{
    return std::nullopt;
}

void CloudProbe::removeProgressSubscriber(quint64)
{
}

} // namespace wf::platform
