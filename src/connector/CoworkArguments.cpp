#include "connector/CoworkArguments.h"

#include "connector/CoworkPaths.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

bool isFolderFollowingLinks(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

/// The folder's checks shared by every place a change writes into.
CoworkExpected<QString> realWritableFolder(const QString &folder)
{
    const QString named = platform::canonicalPath(folder);
    const QString name = CoworkArgumentRules::nameOf(named);
    if (!isFolderFollowingLinks(named))
        return std::unexpected(CoworkError{name + QStringLiteral(" is not a folder.")});
    const QString real = platform::resolvingSymlinks(named);
    if (CoworkPaths::isInTrash(named) || CoworkPaths::isInTrash(real))
        return std::unexpected(CoworkError{name + QStringLiteral(" is in the Trash.")});
    return real;
}

} // namespace

QString CoworkTarget::path() const { return platform::appendingPathComponent(folder, name); }

QString CoworkTarget::realLocation() const { return platform::appendingPathComponent(realFolder, name); }

bool CoworkArgumentRules::has(const CoworkArguments &arguments, const QString &key) { return arguments.contains(key); }

QStringList CoworkArgumentRules::listArgument(const CoworkArguments &arguments, const QString &key)
{
    const auto found = arguments.constFind(key);
    return found == arguments.cend() ? QStringList() : found->strings();
}

CoworkExpected<QList<CoworkTarget>> CoworkArgumentRules::targetsInNow(const QString &folder, const QStringList &names)
{
    const CoworkExpected<QString> real = realWritableFolder(folder);
    if (!real)
        return std::unexpected(real.error());
    QList<CoworkTarget> targets;
    targets.reserve(names.size());
    for (const QString &name : names) {
        CoworkTarget target{platform::canonicalPath(folder), *real, name, std::nullopt};
        // The folder itself may be a root (the home folder): what is written lies inside it.
        if (!CoworkPaths::isInsideAllowedRoots(target.realLocation()))
            return std::unexpected(CoworkPaths::outsideFailure(nameOf(target.folder)));
        target.sensitive = CoworkPaths::sensitivePlace(target.realLocation());
        targets.append(std::move(target));
    }
    return targets;
}

QCoro::Task<CoworkExpected<QList<CoworkTarget>>> CoworkArgumentRules::targetsIn(QString folder, QStringList names)
{
    QFuture<CoworkExpected<QList<CoworkTarget>>> resolving =
        QtConcurrent::run(platform::ThreadPools::userInitiated(), [folder, names] { return targetsInNow(folder, names); });
    CoworkExpected<QList<CoworkTarget>> targets = co_await resolving;
    co_return targets;
}

CoworkExpected<CoworkTarget> CoworkArgumentRules::folderTargetNow(const QString &folder)
{
    const CoworkExpected<QString> real = realWritableFolder(folder);
    if (!real)
        return std::unexpected(real.error());
    CoworkTarget target{platform::canonicalPath(folder), *real, QString(), std::nullopt};
    // Any entry will do for the roots: every entry of the folder lies as deep.
    if (!CoworkPaths::isInsideAllowedRoots(platform::appendingPathComponent(*real, QStringLiteral("entry"))))
        return std::unexpected(CoworkPaths::outsideFailure(nameOf(target.folder)));
    target.sensitive = CoworkPaths::sensitivePlace(*real);
    const QString zdotdir = qEnvironmentVariable("ZDOTDIR");
    const bool startFiles = *real == platform::resolvingSymlinks(platform::homeFolderPath())
                            || (zdotdir.startsWith(QLatin1Char('/')) && *real == platform::resolvingSymlinks(platform::canonicalPath(zdotdir)));
    if (!target.sensitive && startFiles)
        target.sensitive = CoworkPlaceKind::shell;
    return target;
}

CoworkChange CoworkArgumentRules::change(QString sentence, QStringList items,
                                         const QList<std::pair<QString, std::optional<CoworkPlaceKind>>> &writes)
{
    CoworkChange change;
    change.sentence = std::move(sentence);
    change.items = std::move(items);
    for (const auto &[path, sensitive] : writes) {
        change.writes.append(path);
        if (!sensitive)
            continue;
        const CoworkSensitivePlace place{path, *sensitive};
        if (!change.sensitive.contains(place))
            change.sensitive.append(place);
    }
    return change;
}

QList<std::pair<QString, std::optional<CoworkPlaceKind>>> CoworkArgumentRules::writesOf(const QList<CoworkPath> &paths)
{
    QList<std::pair<QString, std::optional<CoworkPlaceKind>>> writes;
    for (const CoworkPath &path : paths)
        writes.append({path.realLocation, path.sensitive});
    return writes;
}

QList<std::pair<QString, std::optional<CoworkPlaceKind>>> CoworkArgumentRules::writesOf(const QList<CoworkTarget> &targets)
{
    QList<std::pair<QString, std::optional<CoworkPlaceKind>>> writes;
    for (const CoworkTarget &target : targets)
        writes.append({target.realLocation(), target.sensitive});
    return writes;
}

QStringList CoworkArgumentRules::namedPaths(const QList<CoworkPath> &paths)
{
    QStringList out;
    for (const CoworkPath &path : paths)
        out.append(path.path);
    return out;
}

QStringList CoworkArgumentRules::realLocations(const QList<CoworkPath> &paths)
{
    QStringList out;
    for (const CoworkPath &path : paths)
        out.append(path.realLocation);
    return out;
}

QCoro::Task<CoworkExpected<void>> CoworkArgumentRules::stillAsApproved(QStringList realLocations, QStringList folders)
{
    QFuture<CoworkExpected<void>> looking = QtConcurrent::run(platform::ThreadPools::userInitiated(), [realLocations, folders]() -> CoworkExpected<void> {
        QStringList checked = folders;
        for (const QString &location : realLocations)
            checked.append(platform::deletingLastPathComponent(location));
        for (const QString &folder : std::as_const(checked)) {
            if (platform::resolvingSymlinks(folder) != folder)
                return std::unexpected(CoworkError{nameOf(folder) + QStringLiteral(" changed while the person was asked, so nothing was changed.")});
        }
        return {};
    });
    CoworkExpected<void> still = co_await looking;
    co_return still;
}

QString CoworkArgumentRules::nameOf(const QString &path) { return platform::displayText(platform::lastPathComponent(path)); }

} // namespace wf
