#include "operations/TransferLedger.h"

#include "platform/Paths.h"
#include "remote/RemoteEditService.h"

namespace wf {

TransferLedger::TransferLedger(TemporaryURLMaker makeTemporaryURL)
    : m_makeTemporaryURL(makeTemporaryURL ? std::move(makeTemporaryURL) : TemporaryURLMaker(&RemoteEditService::temporaryURL))
{
}

TransferLedger::~TransferLedger()
{
    // The plan is gone: nobody can take a lease any more, so no mutex.
    for (const Partial &partial : std::as_const(m_partials))
        RemoteEditService::removeTemporaryCopy(partial.url);
}

QString TransferLedger::downloadKey(const QUrl &remote)
{
    return remote.toString(QUrl::FullyEncoded);
}

QString TransferLedger::uploadKey(const QString &remoteFolderPath, const QString &name)
{
    return QStringLiteral("upload:") + platform::appendingPathComponent(remoteFolderPath, name);
}

bool TransferLedger::isFinished(const QString &key) const
{
    const std::lock_guard lock(m_mutex);
    return m_finished.contains(key);
}

void TransferLedger::markFinished(const QString &key, std::optional<qint64> size, std::optional<QDateTime> date)
{
    const std::lock_guard lock(m_mutex);
    m_finished.insert(key, FinishedStamp{size, std::move(date)});
    m_uploadTemporaries.remove(key);
}

std::optional<TransferLedger::FinishedStamp> TransferLedger::finishedStamp(const QString &key) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_finished.constFind(key);
    if (found == m_finished.cend())
        return std::nullopt;
    return *found;
}

bool TransferLedger::beginUpload(const QString &key)
{
    const std::lock_guard lock(m_mutex);
    if (m_startedUploads.contains(key))
        return false;
    m_startedUploads.insert(key);
    return true;
}

void TransferLedger::noteUploadTemporary(const QString &key, const UploadTemporary &temporary)
{
    const std::lock_guard lock(m_mutex);
    if (!m_finished.contains(key))
        m_uploadTemporaries.insert(key, temporary);
}

QList<TransferLedger::UploadTemporary> TransferLedger::takeUploadTemporaries()
{
    const std::lock_guard lock(m_mutex);
    QList<UploadTemporary> taken = m_uploadTemporaries.values();
    m_uploadTemporaries.clear();
    return taken;
}

TransferLedger::PartialLease TransferLedger::makeLease(const QString &key, const Partial &partial)
{
    PartialLease lease;
    lease.m_ledger = this;
    lease.m_key = key;
    lease.m_url = partial.url;
    lease.m_rememberedDate = partial.remoteDate;
    return lease;
}

std::expected<TransferLedger::PartialLease, platform::PosixError>
TransferLedger::partialURL(const QUrl &remote, std::optional<qint64> remoteSize, std::optional<QDateTime> remoteDate)
{
    const QString key = downloadKey(remote);
    std::unique_lock lock(m_mutex);
    m_leaseReleased.wait(lock, [&] { return !m_leased.contains(key); });
    if (const auto found = m_partials.constFind(key); found != m_partials.cend()) {
        m_leased.insert(key);
        return makeLease(key, *found);
    }
    // Held while the folder is made, so that no other task makes a second one for this file.
    m_leased.insert(key);
    lock.unlock();
    std::expected<QUrl, platform::PosixError> made = m_makeTemporaryURL(platform::urlPath(remote));
    lock.lock();
    if (!made) {
        m_leased.remove(key);
        lock.unlock();
        m_leaseReleased.notify_all();
        return std::unexpected(made.error());
    }
    if (const auto found = m_partials.constFind(key); found != m_partials.cend()) {
        const Partial kept = *found;
        lock.unlock();
        RemoteEditService::removeTemporaryCopy(*made);
        return makeLease(key, kept);
    }
    const Partial partial{*made, remoteSize, std::move(remoteDate)};
    m_partials.insert(key, partial);
    return makeLease(key, partial);
}

void TransferLedger::forgetPartial(const QUrl &remote)
{
    const std::lock_guard lock(m_mutex);
    m_partials.remove(downloadKey(remote));
}

QList<QUrl> TransferLedger::takePartials(const QUrl &remote)
{
    const QString key = downloadKey(remote);
    const QString below = key.endsWith(u'/') ? key : key + u'/';
    QList<QUrl> taken;
    const std::lock_guard lock(m_mutex);
    for (auto it = m_partials.begin(); it != m_partials.end();) {
        if ((it.key() == key || it.key().startsWith(below)) && !m_leased.contains(it.key())) {
            taken.append(it->url);
            it = m_partials.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

QList<QUrl> TransferLedger::takeAllPartials()
{
    QList<QUrl> taken;
    const std::lock_guard lock(m_mutex);
    for (auto it = m_partials.begin(); it != m_partials.end();) {
        if (!m_leased.contains(it.key())) {
            taken.append(it->url);
            it = m_partials.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void TransferLedger::releaseLease(const QString &key)
{
    {
        const std::lock_guard lock(m_mutex);
        m_leased.remove(key);
    }
    m_leaseReleased.notify_all();
}

qint64 TransferLedger::resumeOffset(qint64 partialSize, bool supportsResume, qint64 remoteSizeNow,
                                    const std::optional<QDateTime> &remoteDateNow, const std::optional<QDateTime> &remembered)
{
    if (!supportsResume || partialSize <= 0 || partialSize > remoteSizeNow)
        return 0;
    if (remoteDateNow && remoteDateNow != remembered)
        return 0;
    return partialSize;
}

QSet<QString> TransferLedger::finishedForTesting() const
{
    const std::lock_guard lock(m_mutex);
    const QList<QString> keys = m_finished.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

QHash<QString, QUrl> TransferLedger::partialsForTesting() const
{
    const std::lock_guard lock(m_mutex);
    QHash<QString, QUrl> partials;
    for (auto it = m_partials.cbegin(); it != m_partials.cend(); ++it)
        partials.insert(it.key(), it->url);
    return partials;
}

// ---- PartialLease ------------------------------------------------------------------------------

TransferLedger::PartialLease::PartialLease(PartialLease &&other) noexcept
    : m_ledger(std::exchange(other.m_ledger, nullptr))
    , m_key(std::move(other.m_key))
    , m_url(std::move(other.m_url))
    , m_rememberedDate(std::move(other.m_rememberedDate))
{
}

TransferLedger::PartialLease &TransferLedger::PartialLease::operator=(PartialLease &&other) noexcept
{
    if (this != &other) {
        release();
        m_ledger = std::exchange(other.m_ledger, nullptr);
        m_key = std::move(other.m_key);
        m_url = std::move(other.m_url);
        m_rememberedDate = std::move(other.m_rememberedDate);
    }
    return *this;
}

qint64 TransferLedger::PartialLease::resumeOffset(qint64 partialSize, bool supportsResume, qint64 remoteSizeNow,
                                                  const std::optional<QDateTime> &remoteDateNow) const
{
    return TransferLedger::resumeOffset(partialSize, supportsResume, remoteSizeNow, remoteDateNow, m_rememberedDate);
}

void TransferLedger::PartialLease::release()
{
    if (TransferLedger *ledger = std::exchange(m_ledger, nullptr))
        ledger->releaseLease(m_key);
}

} // namespace wf
