#include "operations/CrossAppPaste.h"

#include "operations/FileOperations.h"
#include "operations/FileOperationsLog.h"
#include "operations/RenameToFreeName.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

namespace wf::crossapp {

namespace {

double secondsSince(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

bool existsAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

/// The pause before a retry on the real clock, cut short by a cancel.
void pauseUnlessCancelled(std::chrono::milliseconds pause, PasteCancel &cancel)
{
    constexpr std::chrono::milliseconds step{50};
    const auto end = std::chrono::steady_clock::now() + pause;
    while (!cancel.isCancelled() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(step);
}

bool copyWithCopier(const QString &source, const QString &destination, bool isFolder, const ChunkedCopier::Hooks &hooks)
{
    const std::expected<ChunkedCopier::Result, CopyError> copied =
        isFolder ? ChunkedCopier::copyFolder(source, destination, false, hooks)
                 : ChunkedCopier::copy(source, destination, false, hooks);
    if (copied)
        return true;
    // Only an unreadable source is the serving program's refusal; a cancel or a failed write
    // happened after the source was opened.
    return copied.error().kind != CopyError::Kind::sourceUnreadable;
}

} // namespace

QString notHandedOverText()
{
    return QCoreApplication::translate("wf::FileOperations",
                                       "The source app didn't hand this over. Copy it again there and paste once more.");
}

std::optional<QString> sourceAppName(const QList<QUrl> &urls)
{
    const QString apps = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.var/app")) + u'/';
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.startsWith(apps))
            continue;
        const QString rest = path.mid(apps.size());
        const qsizetype slash = rest.indexOf(u'/');
        if (slash <= 0)
            continue;
        const QString id = rest.left(slash);
        // The id comes from a path another program chose: it must name one desktop entry.
        if (!platform::isSafeChildName(id))
            return std::nullopt;
        const std::optional<platform::DesktopApplication> app =
            platform::MimeApplications::shared().application(id + QStringLiteral(".desktop"));
        if (app && !app->name.isEmpty())
            return app->name;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> makeStagingFolder(const QString &folder)
{
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.wrenfold-paste-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return QFile::decodeName(pattern);
}

int materialize(const QString &source, const QString &destination, PasteCancel &cancel, PendingGrowth &growth,
                const MaterializeHooks &hooks)
{
    const QString name = QFileInfo(source).fileName();
    const QByteArray logName = name.toUtf8();
    struct stat status {};
    const bool exists = ::stat(QFile::encodeName(source).constData(), &status) == 0;
    const bool isFolder = exists && S_ISDIR(status.st_mode);
    const long long size = exists ? static_cast<long long>(status.st_size) : -1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double age = exists ? secondsSince(QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec), now) : -1.0;
    qCInfo(lcPaste, "materialize %s: size=%lld mtimeAge=%.*fs dir=%d", logName.constData(), size, 0, age,
           int(isFolder));

    const QDateTime start = QDateTime::currentDateTimeUtc();
    growth.lastGrowth.setDate(start);

    int tries = 0;
    while (!cancel.isCancelled() && tries < kMaxTries) {
        if (existsAt(destination))
            break;
        ++tries;
        if (tries > 1) {
            qCInfo(lcPaste, "materialize %s: retry #%ld", logName.constData(), long(tries));
            if (hooks.pause)
                hooks.pause(kRetryPause, cancel);
            else
                pauseUnlessCancelled(kRetryPause, cancel);
            if (cancel.isCancelled())
                break;
        }

        // The source counts as opened when the copier first stops between steps: on a lazy
        // FUSE file that is after the serving program let the open through.
        std::optional<QDateTime> granted;
        ChunkedCopier::Hooks copierHooks;
        copierHooks.cancel = cancel.token;
        copierHooks.pausePoint = [&granted] {
            if (!granted)
                granted = QDateTime::currentDateTimeUtc();
        };
        copierHooks.copyProgress = [&growth](qint64 bytes) {
            if (bytes <= 0)
                return;
            growth.bytes.fetch_add(bytes);
            growth.lastGrowth.setDate(QDateTime::currentDateTimeUtc());
        };
        const bool opened = hooks.copy ? hooks.copy(source, destination, isFolder, copierHooks)
                                       : copyWithCopier(source, destination, isFolder, copierHooks);
        const QDateTime grantedAt = granted.value_or(QDateTime::currentDateTimeUtc());
        qCInfo(lcTransferTail, "%s: coordination granted %.*fs after start, %.*fs after progress plateaued%s",
               logName.constData(), 1, secondsSince(start, grantedAt), 1,
               std::max(0.0, secondsSince(growth.lastGrowth.date(), grantedAt)), opened ? "" : " (error)");
        if (opened && !cancel.isCancelled() && existsAt(destination))
            qCInfo(lcTransferTail, "%s: snapshot placed in %.*fs", logName.constData(), 1,
                   secondsSince(grantedAt, QDateTime::currentDateTimeUtc()));
    }
    return tries;
}

void copyPlaceholders(const QList<QString> &placeholders, const QList<qint64> &sizes, const QString &staging,
                      PasteCancel &cancel, PendingGrowth &growth, const std::function<void(const ItemReport &)> &report,
                      const MaterializeHooks &hooks)
{
    for (int index = 0; index < placeholders.size(); ++index) {
        if (cancel.isCancelled())
            return;
        report({index, ItemReport::Kind::copying, std::nullopt, {}});
        const QString name = QFileInfo(placeholders[index]).fileName();
        QString destination = staging + u'/' + name;
        // Two items of one name (from two folders) must not share a place: the second would
        // count as delivered without being copied, and be lost.
        if (existsAt(destination)) {
            const std::expected<QUrl, platform::PosixError> free = FileOperations::uniqueDestination(
                name, platform::fileUrl(staging), platform::fileUrl(placeholders[index]));
            if (free)
                destination = free->toLocalFile();
        }
        materialize(placeholders[index], destination, cancel, growth, hooks);
        if (cancel.isCancelled())
            return;
        if (existsAt(destination)) {
            const qint64 size = index < sizes.size() ? sizes[index] : 0;
            report({index, ItemReport::Kind::completed, size > 0 ? std::optional<qint64>(size) : std::nullopt, {}});
        } else {
            report({index, ItemReport::Kind::failed, std::nullopt, notHandedOverText()});
        }
    }
}

QList<QString> land(const QString &staging, const QString &folder)
{
    QList<QString> landed;
    const QStringList entries =
        QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        const std::expected<QString, platform::PosixError> moved =
            renameBackBeside(staging + u'/' + entry, folder + u'/' + entry);
        if (moved)
            landed.append(*moved);
    }
    return landed;
}

} // namespace wf::crossapp
