// The cloud folders as the assistant sees them: list_clouds, download_from_cloud and
// remove_cloud_download. On Linux the cloud probe finds nothing that lives only in the cloud,
// so a download has nothing to bring down and a local copy cannot be freed.

#include "app/CoworkViewTools.h"

#include "connector/CoworkPaths.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QFuture>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

QCoro::Task<CoworkResult> listClouds(CoworkArguments, CoworkCall)
{
    // No synced drive of the kind whose folder sits in the home folder exists on Linux; the
    // providers' folders are all there is.
    CloudProvidersService &providers = CloudProvidersService::shared();
    providers.refresh();
    CoworkValue::Array rows;
    for (const CloudProvidersService::Domain &domain : providers.domains()) {
        rows.append(CoworkValue(CoworkValue::Object{
            {QStringLiteral("name"), domain.displayName},
            {QStringLiteral("path"), platform::displayText(platform::urlPath(domain.url))},
        }));
    }
    co_return CoworkValue(std::move(rows));
}

/// The paths under `paths`, every one inside the cloud-storage folder; all are tested before
/// the caller starts anything.
QCoro::Task<CoworkExpected<QList<CoworkPath>>> cloudPaths(CoworkArguments arguments)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), false);
    CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return paths;
    const QString root = CloudProvidersService::cloudStorageRoot() + QLatin1Char('/');
    for (const CoworkPath &path : *paths) {
        // Provider folders outside the root are listed by list_clouds, but not acted on.
        if (!path.path.startsWith(root)) {
            const QString name = platform::displayText(platform::lastPathComponent(path.path));
            co_return std::unexpected(CoworkError{name + QStringLiteral(" is not in a cloud folder.")});
        }
    }
    co_return paths;
}

QCoro::Task<CoworkResult> downloadFromCloud(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> checking = cloudPaths(std::move(arguments));
    const CoworkExpected<QList<CoworkPath>> paths = co_await checking;
    if (!paths)
        co_return std::unexpected(paths.error());
    // A provider's folder may be a network mount: which items are folders is read off the GUI
    // thread. One that cannot be read counts as a file.
    QFuture<QList<bool>> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [paths = *paths] {
        QList<bool> folders;
        for (const CoworkPath &path : paths) {
            const std::optional<QByteArray> native = platform::nativePath(path.path);
            struct stat status {};
            folders.append(native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode));
        }
        return folders;
    });
    const QList<bool> folders = co_await reading;
    ICloudStatusService &cloud = ICloudStatusService::shared();
    for (qsizetype i = 0; i < paths->size(); ++i)
        cloud.download(platform::fileUrl(paths->at(i).path), folders.value(i));
    // Nothing was brought down, so the activity history records nothing.
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("started"), qint64(paths->size())},
        {QStringLiteral("note"), QStringLiteral("These files are already on this computer.")},
    });
}

QCoro::Task<CoworkResult> removeCloudDownload(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> checking = cloudPaths(std::move(arguments));
    const CoworkExpected<QList<CoworkPath>> paths = co_await checking;
    if (!paths)
        co_return std::unexpected(paths.error());
    // Linux has no way to leave a file in its folder with its data only in the cloud: saying
    // that something was freed would report a failure as success.
    co_return std::unexpected(CoworkError{QStringLiteral("Wrenfold cannot free downloads on this computer.")});
}

} // namespace

void CoworkViewTools::installCloudTools()
{
    CoworkTools::install(QStringLiteral("list_clouds"), &listClouds);
    CoworkTools::install(QStringLiteral("download_from_cloud"), &downloadFromCloud);
    CoworkTools::install(QStringLiteral("remove_cloud_download"), &removeCloudDownload);
}

} // namespace wf
