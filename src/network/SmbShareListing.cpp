#include "network/SmbShareListing.h"

#include "network/BonjourBrowser.h"
#include "network/BonjourResolver.h"

namespace wf::SmbShareListing {
namespace {

bool isPlainAscii(const QString &name)
{
    return std::ranges::all_of(name, [](QChar c) { return c.unicode() < 0x80 && c != u' '; });
}

QString withPort(const QString &host, const HostPort &original)
{
    if (!original.port)
        return host;
    const QString bracketed = host.contains(u':') ? u'[' + host + u']' : host;
    return bracketed + u':' + QString::number(*original.port);
}

} // namespace

QCoro::Task<QString> resolveSMBHost(QString name, BonjourBrowser *browser)
{
    BonjourBrowser &discovery = browser ? *browser : BonjourBrowser::shared();
    const HostPort split = SmbTools::splitHostPort(name);
    if (const std::optional<QString> known = discovery.resolvedHost(split.host); known && !known->isEmpty())
        co_return withPort(*known, split);
    if (isPlainAscii(split.host))
        co_return name;
    const QString type = QStringLiteral("_smb._tcp.");
    const QString domain = QStringLiteral("local.");
    QCoro::Task<std::optional<Resolved>> resolving = BonjourResolver::resolve(split.host, type, domain);
    const std::optional<Resolved> resolved = co_await std::move(resolving);
    co_return resolved ? withPort(resolved->hostName, split) : name;
}

QCoro::Task<std::optional<QList<NetworkShare>>> listSMBShares(QString host, QString user, QString password,
                                                              BonjourBrowser *browser)
{
    BonjourBrowser &discovery = browser ? *browser : BonjourBrowser::shared();
    const QString shown = SmbTools::splitHostPort(host).host;
    const QString address = discovery.resolvedAddress(shown).value_or(QString());
    QCoro::Task<QString> resolving = resolveSMBHost(host, &discovery);
    const QString target = co_await std::move(resolving);
    QCoro::Task<std::optional<QList<NetworkShare>>> listing = SmbTools::listSMBShares(target, user, password, address);
    co_return co_await std::move(listing);
}

} // namespace wf::SmbShareListing
