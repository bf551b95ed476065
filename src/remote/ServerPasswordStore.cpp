#include "remote/ServerPasswordStore.h"

#include "platform/GuardedContinuation.h"
#include "platform/SecretStore.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QStringDecoder>

#include <memory>

namespace wf {
namespace {

QString service()
{
    return QString::fromLatin1(ServerPasswordStore::kService);
}

std::optional<QString> decoded(const std::optional<QByteArray> &data)
{
    if (!data)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*data);
    // A secret another tool stored in another encoding is no password of ours.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ServerPasswordStore &ServerPasswordStore::shared()
{
    static ServerPasswordStore *store = new ServerPasswordStore;
    return *store;
}

QString ServerPasswordStore::label(const QString &serverID)
{
    return QStringLiteral("Wrenfold server password for %1").arg(serverID);
}

QFuture<std::optional<QString>> ServerPasswordStore::password(const QString &serverID) const
{
    // Decoded on the secret store's thread: nothing to bring back to the GUI thread.
    return platform::SecretStore::shared().read(service(), serverID).then([](const std::optional<QByteArray> &data) { return decoded(data); });
}

QFuture<bool> ServerPasswordStore::save(const QString &password, const QString &serverID)
{
    platform::SecretStore &secrets = platform::SecretStore::shared();
    QFuture<bool> written = secrets.write(service(), serverID, label(serverID), password.toUtf8());
    // The caller's future ends once the person has been told; the application object outlives
    // every write, and the notice is due whether or not the caller still waits.
    auto told = std::make_shared<QPromise<bool>>();
    told->start();
    QFuture<bool> answer = told->future();
    platform::whenFinished(written, QCoreApplication::instance(), [this, told](bool stored) {
        if (stored) {
            told->addResult(true);
            told->finish();
            return;
        }
        // Asked only now: the store's calls run in order, so this answers for the write's moment.
        QFuture<bool> runs = platform::SecretStore::shared().available();
        platform::whenFinished(runs, QCoreApplication::instance(), [this, told](bool keyringRuns) {
            m_canSave = keyringRuns;
            tellNotStored(keyringRuns);
            told->addResult(false);
            told->finish();
        });
    });
    return answer;
}

QFuture<bool> ServerPasswordStore::learnWhetherItCanSave()
{
    QFuture<bool> runs = platform::SecretStore::shared().available();
    auto learned = std::make_shared<QPromise<bool>>();
    learned->start();
    QFuture<bool> answer = learned->future();
    platform::whenFinished(runs, QCoreApplication::instance(), [this, learned](bool keyringRuns) {
        m_canSave = keyringRuns;
        learned->addResult(keyringRuns);
        learned->finish();
    });
    return answer;
}

QFuture<void> ServerPasswordStore::remove(const QString &serverID)
{
    return platform::SecretStore::shared().remove(service(), serverID);
}

void ServerPasswordStore::tellNotStored(bool keyringRuns)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("key.fill");
    notice.autoDismiss = 12;
    if (!keyringRuns) {
        // Every save of the run fails the same way: once is enough.
        if (std::exchange(m_toldNoKeyring, true))
            return;
        notice.title = QCoreApplication::translate("ServerPasswordStore", "Server passwords aren’t saved",
                                                   "Island notice: no desktop keyring runs");
        notice.subtitle = QCoreApplication::translate(
            "ServerPasswordStore",
            "No keyring is running, so Wrenfold uses passwords for this connection only. Start GNOME Keyring or KWallet to save them.",
            "Island notice: no desktop keyring runs");
    } else {
        notice.title = QCoreApplication::translate("ServerPasswordStore", "Couldn’t save the password in your keyring",
                                                   "Island notice: the desktop keyring refused to store a server password");
        notice.subtitle = QCoreApplication::translate("ServerPasswordStore", "You’ll be asked for it the next time you connect.",
                                                      "Island notice: the desktop keyring refused to store a server password");
    }
    IslandNoticeService::shared().show(notice);
}

} // namespace wf
