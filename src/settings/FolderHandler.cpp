#include "settings/FolderHandler.h"

#include "platform/DefaultsStore.h"
#include "platform/FileManagerActivation.h"
#include "platform/Log.h"
#include "platform/MimeApplications.h"
#include "platform/MimeAppsList.h"
#include "platform/ThreadPools.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusReply>

#include <mutex>

namespace wf {

namespace {

WF_DEFINE_LOG(lcFolderHandler, "folderhandler")

const QString kFolderType = QStringLiteral("inode/directory");

/// The first installed, usable application other than ours that opens folders.
std::optional<QString> nextOpener()
{
    const QString own = platform::MimeApplications::ownDesktopId();
    for (const platform::DesktopApplication &app : platform::MimeApplications::shared().applications(kFolderType)) {
        if (app.desktopId != own)
            return app.desktopId;
    }
    return std::nullopt;
}

const QString kFileManagerName = QStringLiteral("org.freedesktop.FileManager1");

struct TestHooks {
    std::mutex lock;
    QString executable;
    std::optional<QDBusConnection> bus;
};

TestHooks &hooks()
{
    static TestHooks instance;
    return instance;
}

QDBusConnection bus()
{
    std::lock_guard guard(hooks().lock);
    return hooks().bus ? *hooks().bus : QDBusConnection::sessionBus();
}

/// The bus name is free (a request starts our activation file) or held by this process.
bool fileManagerNameIsFreeOrOurs()
{
    QDBusConnection connection = bus();
    if (!connection.isConnected() || !connection.interface())
        return false;
    const QDBusReply<QString> owner = connection.interface()->serviceOwner(kFileManagerName);
    if (!owner.isValid())
        return true; // nobody holds it
    return owner.value() == connection.baseService();
}

} // namespace

FolderHandler &FolderHandler::shared()
{
    static FolderHandler instance;
    return instance;
}

bool FolderHandler::opensFolders() const
{
    const std::optional<platform::DesktopApplication> app = platform::MimeApplications::shared().defaultApplication(kFolderType);
    return app && app->desktopId == platform::MimeApplications::ownDesktopId();
}

bool FolderHandler::hasOtherOpener() const
{
    return nextOpener().has_value();
}

bool FolderHandler::isInstalled() const
{
    return platform::MimeApplications::shared().application(platform::MimeApplications::ownDesktopId()).has_value();
}

bool FolderHandler::isFileViewer() const
{
    if (platform::FileManagerActivation::namedExecutable() != executable())
        return false;
    return fileManagerNameIsFreeOrOurs();
}

bool FolderHandler::wish()
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(kWishKey)).value_or(false);
}

QCoro::Task<bool> FolderHandler::setDefault(bool wants)
{
    platform::DefaultsStore::shared().setBool(QString::fromLatin1(kWishKey), wants);
    struct Outcome {
        bool now = false;
        bool fileViewer = false;
    };
    const QString program = executable();
    // Named before the await: GCC 12 destroys a lambda made inside a co_await expression twice.
    const auto work = [wants, program] {
        if (wants && !FolderHandler::shared().isInstalled()) {
            qCInfo(lcFolderHandler) << "not made the folder opener: the desktop entry is not installed";
            return Outcome{}; // the wish cannot be met: it is forgotten
        }
        const QString own = platform::MimeApplications::ownDesktopId();
        const QString listPath = platform::MimeAppsList::userListPath();
        if (!listPath.isEmpty()) {
            const QByteArray before = platform::MimeAppsList::read(listPath);
            const QByteArray after = wants ? platform::MimeAppsList::withDefault(before, kFolderType, own, platform::MimeAppsList::KeepOthers::yes)
                                           : platform::MimeAppsList::withoutDefault(before, kFolderType, own);
            if (after != before) {
                if (const std::optional<QString> failure = platform::MimeAppsList::write(listPath, after))
                    qCWarning(lcFolderHandler).noquote() << "could not write" << listPath << ":" << *failure;
            }
            platform::MimeApplications::shared().reload();
            // Without a line of ours the lookup may still find us first among the applications
            // that claim folders: the next of them becomes the person's choice.
            const std::optional<QString> next = wants ? std::nullopt : nextOpener();
            if (next && FolderHandler::shared().opensFolders()) {
                const QByteArray handed = platform::MimeAppsList::withDefault(after, kFolderType, *next);
                if (const std::optional<QString> failure = platform::MimeAppsList::write(listPath, handed))
                    qCWarning(lcFolderHandler).noquote() << "could not write" << listPath << ":" << *failure;
            }
        }
        if (wants) {
            if (const std::optional<QString> failure = platform::FileManagerActivation::write(program))
                qCWarning(lcFolderHandler).noquote() << "could not write" << platform::FileManagerActivation::filePath() << ":" << *failure;
        } else {
            platform::FileManagerActivation::removeIfNaming(program);
        }
        platform::MimeApplications::shared().reload();
        Outcome result;
        result.now = FolderHandler::shared().opensFolders();
        result.fileViewer = FolderHandler::shared().isFileViewer();
        return result;
    };
    QFuture<Outcome> working = platform::ThreadPools::run(platform::ThreadPools::utility(), work);
    const Outcome outcome = co_await working;
    if (outcome.now != wants && !outcome.fileViewer)
        platform::DefaultsStore::shared().setBool(QString::fromLatin1(kWishKey), false);
    co_return outcome.now == wants;
}

QFuture<void> FolderHandler::restoreAtLaunch()
{
    if (!wish())
        return QtFuture::makeReadyFuture();
    const QString program = executable();
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [program] {
        const std::optional<QString> named = platform::FileManagerActivation::namedExecutable();
        if (!named || *named == program || QFileInfo::exists(*named))
            return;
        if (const std::optional<QString> failure = platform::FileManagerActivation::write(program))
            qCWarning(lcFolderHandler).noquote() << "could not point the activation file at" << program << ":" << *failure;
        else
            qCInfo(lcFolderHandler).noquote() << "the activation file named" << *named << "which is gone; it names" << program << "now";
    });
}

QString FolderHandler::executable()
{
    {
        std::lock_guard guard(hooks().lock);
        if (!hooks().executable.isEmpty())
            return hooks().executable;
    }
    return QCoreApplication::applicationFilePath();
}

void FolderHandler::setExecutableForTesting(const QString &path)
{
    std::lock_guard guard(hooks().lock);
    hooks().executable = path;
}

void FolderHandler::setBusForTesting(const std::optional<QDBusConnection> &connection)
{
    std::lock_guard guard(hooks().lock);
    hooks().bus = connection;
}

} // namespace wf
