/*
 * Keeps the git status of the items in each refreshed folder and draws it as a dot on their icons.
 * refresh() runs statuses() on the utility pool, which asks git and has parsePorcelain() reduce
 * the answer to one status per direct child; back in the coroutine, store() saves that map under
 * the folder's path and announces a new version. status() only looks things up in those maps, so a
 * folder never refreshed has no statuses. Separately, gitExecutable() finds the program once and
 * remembers it, and repositoryRoot() walks up the folders without running git.
 */
#include "terminal/GitStatusService.h"

#include "terminal/GitWorkingTree.h"

#include "model/SystemColors.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ThemeService.h"

#include <QtGui/QPainter>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

// Off unless the setting was stored as true.
bool badgesOn()
{
    return platform::DefaultsStore::shared()
        .boolValue(QStringLiteral("Wrenfold.settings.devtools.gitBadges"))
        .value_or(false);
}

bool isExecutableFile(const QByteArray &path)
{
    // stat() follows links, so a link to a program counts; the regular file test rules out
    // folders, which often carry the execute bit as well.
    struct stat st{};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.constData(), X_OK) == 0;
}

std::optional<QString> lookUpGit()
{
    // The fixed places win over PATH, whatever its order.
    for (const char *path : {"/usr/local/bin/git", "/usr/bin/git"}) {
        if (isExecutableFile(path))
            return QString::fromLatin1(path);
    }
    const QByteArray searchPath = qgetenv("PATH");
    for (const QByteArray &folder : searchPath.split(':')) {
        // An empty or relative entry would name a git of whatever folder the app runs in.
        if (!folder.startsWith('/'))
            continue;
        const QByteArray candidate = folder + "/git";
        if (isExecutableFile(candidate))
            return platform::pathFromNative(candidate);
    }
    return std::nullopt;
}

struct GitLookup {
    std::mutex mutex;
    // Kept apart from `found` so that a search that found nothing is remembered too and not
    // repeated at every call.
    bool looked = false;
    std::optional<QString> found;
    // Separate from `replacement`, because a test may replace git with none at all.
    bool replaced = false;
    std::optional<QString> replacement;
};

GitLookup &gitLookup()
{
    static GitLookup lookup;
    return lookup;
}

GitStatusService::Status strongest(std::optional<GitStatusService::Status> earlier, GitStatusService::Status status)
{
    // Relies on the order in which Status declares its values: the greater one wins. Reordering
    // them changes which badge a folder shows.
    return earlier && *earlier > status ? *earlier : status;
}

} // namespace

GitStatusService &GitStatusService::shared()
{
    static GitStatusService service;
    return service;
}

QCoro::Task<> GitStatusService::refresh(QUrl folder)
{
    // Recorded before any check, so calls made while badges are off are counted too.
    m_refreshCalls.append(folder);
    if (!badgesOn())
        co_return;
    const std::optional<QString> path = platform::localPath(folder);
    if (!path)
        co_return;
    const QString key = *path;
    // A folder has an entry here exactly while a run for it is going on. Three calls during one
    // run set the same flag and lead to a single further run, which sees the changes that prompted
    // them.
    if (const auto run = m_runs.find(key); run != m_runs.end()) {
        // Collapses into the run queued behind the one in flight.
        run->queued = true;
        co_return;
    }
    m_runs.insert(key, Run{});
    for (;;) {
        // The lambda captures the key alone, so the pool's thread touches none of the service's
        // members.
        QFuture<EntryMap> running =
            platform::ThreadPools::run(platform::ThreadPools::utility(), [key] { return statuses(key); });
        // Waits without asking for a value; a future that ended with no result is then stored as
        // an empty map instead of being read.
        co_await QFuture<void>(running);
        store(key, running.resultCount() > 0 ? running.result() : EntryMap());
        // Looked up afresh, since refreshes of other folders may have changed m_runs during the
        // wait. The entry is still there: only the run that inserted it erases it.
        const auto run = m_runs.find(key);
        if (!run->queued || !badgesOn()) {
            m_runs.erase(run);
            co_return;
        }
        // Cleared before the next run starts, so that a call arriving during that run queues
        // another one.
        run->queued = false;
    }
}

// Replaces the folder's whole map, so items that became clean lose their status, and a failed run
// empties it. The version goes up before the signal, for handlers that read it.
void GitStatusService::store(const QString &folder, EntryMap map)
{
    m_byDirectory.insert(folder, std::move(map));
    ++m_version;
    Q_EMIT versionChanged();
}

GitStatusService::EntryMap GitStatusService::statuses(const QString &folder)
{
    if (!gitExecutable())
        return {};
    // The prefix runs no program of the repository, so it needs no guards and runs beside the
    // query of the repository's filters.
    const QList<std::optional<QByteArray>> first = GitWorkingTree::runGitTogether(
        {GitWorkingTree::filterListArguments(),
         {QStringLiteral("rev-parse"), QStringLiteral("--show-prefix")}},
        folder);
    // The outputs come in the order of the commands: the filters first, then the prefix.
    const QList<QByteArray> guards = GitWorkingTree::filterGuardsFrom(first[0]);
    const std::optional<QByteArray> &prefix = first[1];
    // rev-parse fails outside a repository, which ends the work here with no statuses.
    if (!prefix)
        return {};
    // Submodules are not entered: their own configuration would run their own filters.
    const std::optional<QByteArray> output = GitWorkingTree::runGit(
        {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"), QStringLiteral("--ignored"),
         QStringLiteral("--ignore-submodules=dirty"), QStringLiteral("--"), QStringLiteral(".")},
        folder, guards);
    if (!output)
        return {};
    // Only the line break goes: a folder's name may start or end with a space.
    QByteArray folderPrefix = *prefix;
    // In "src/ui" of the repository git prints "src/ui/" and a line break; at its root only the
    // line break, which leaves an empty prefix that every path starts with.
    while (folderPrefix.endsWith('\n') || folderPrefix.endsWith('\r'))
        folderPrefix.chop(1);
    return parsePorcelain(*output, folderPrefix);
}

GitStatusService::EntryMap GitStatusService::parsePorcelain(const QByteArray &output, const QByteArray &prefix)
{
    EntryMap map;
    const QList<QByteArray> records = output.split('\0');
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QByteArray &record = records[i];
        // Also drops the empty piece that follows the last NUL.
        if (record.size() < 3 || record[1] != ' ')
            continue;
        // Fields before the path: ordinary 8, renamed or copied 9 (its original path is the
        // next record), unmerged 10, untracked and ignored 1.
        int fields = 0;
        Status status = Status::modified;
        switch (record[0]) {
        case '1': fields = 8; break;
        case '2':
            fields = 9;
            // Steps over the original path, which could otherwise be taken for a record of its
            // own. `record` still refers to the entry it was bound to.
            ++i;
            break;
        case 'u':
            fields = 10;
            status = Status::conflicted;
            break;
        case '?':
            fields = 1;
            status = Status::untracked;
            break;
        case '!':
            fields = 1;
            status = Status::ignored;
            break;
        default: continue;
        }
        qsizetype at = 0;
        // Moves `at` just past the given number of spaces. For "? a b.txt" that is one, so `at` is
        // 2 and the path "a b.txt" keeps its own space. A record with too few fields leaves `at`
        // at -1.
        for (int field = 0; field < fields && at >= 0; ++field) {
            at = record.indexOf(' ', at);
            if (at >= 0)
                ++at;
        }
        if (at <= 0 || at >= record.size())
            continue;
        const QByteArrayView path = QByteArrayView(record).sliced(at);
        if (!path.startsWith(prefix))
            continue;
        QByteArrayView rest = path.sliced(prefix.size());
        while (rest.startsWith('/'))
            rest = rest.sliced(1);
        // Only the first component below the folder counts: with the prefix "src/", a change to
        // "src/ui/a.cpp" marks "ui". A path equal to the prefix names the folder itself and leaves
        // no name.
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView name = slash < 0 ? rest : rest.first(slash);
        if (name.isEmpty())
            continue;
        const QString key = platform::pathFromNative(name.toByteArray());
        const auto earlier = map.constFind(key);
        // Several changes below one subfolder meet in the same key, and the strongest is kept,
        // whichever comes first.
        map.insert(key, strongest(earlier == map.cend() ? std::nullopt : std::optional(*earlier), status));
    }
    return map;
}

std::optional<QString> GitStatusService::gitExecutable()
{
    GitLookup &lookup = gitLookup();
    // Held during the search as well, so pool threads asking at the same time wait for one search
    // instead of each doing their own.
    std::lock_guard lock(lookup.mutex);
    if (lookup.replaced)
        return lookup.replacement;
    if (!lookup.looked) {
        lookup.found = lookUpGit();
        lookup.looked = true;
    }
    return lookup.found;
}

void GitStatusService::setGitExecutableForTesting(std::optional<QString> path)
{
    GitLookup &lookup = gitLookup();
    std::lock_guard lock(lookup.mutex);
    // An empty `path` makes the app behave as if git were not installed.
    lookup.replaced = true;
    lookup.replacement = std::move(path);
}

void GitStatusService::restoreGitExecutableForTesting()
{
    GitLookup &lookup = gitLookup();
    std::lock_guard lock(lookup.mutex);
    // The result of an earlier real search is kept and used again.
    lookup.replaced = false;
    lookup.replacement.reset();
}

std::optional<QUrl> GitStatusService::repositoryRoot(const QUrl &folder)
{
    const std::optional<QString> path = platform::localPath(folder);
    if (!path)
        return std::nullopt;
    QString candidate = platform::canonicalPath(*path);
    for (;;) {
        // Any kind of entry counts, since linked worktrees and submodules have a ".git" file
        // instead of a folder. The check comes before the test for "/", so the file system's root
        // can be a repository too.
        if (platform::existsWithoutFollowingLinks(platform::appendingPathComponent(candidate, QStringLiteral(".git"))))
            return platform::fileUrl(candidate);
        if (candidate == QLatin1String("/"))
            return std::nullopt;
        candidate = platform::deletingLastPathComponent(candidate);
    }
}

std::optional<GitStatusService::Status> GitStatusService::status(const QUrl &url) const
{
    if (!url.isLocalFile())
        return std::nullopt;
    // Statuses set by a test come first and do not depend on the badge setting.
    if (!m_testingStatuses.isEmpty()) {
        if (const auto found = m_testingStatuses.constFind(url); found != m_testingStatuses.cend())
            return *found;
    }
    if (m_byDirectory.isEmpty() || !badgesOn())
        return std::nullopt;
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    // An item is found through its parent: "/r/src/ui" is looked up as "ui" in the map of
    // "/r/src".
    const auto folder = m_byDirectory.constFind(platform::deletingLastPathComponent(*path));
    if (folder == m_byDirectory.cend())
        return std::nullopt;
    if (const auto found = folder->constFind(platform::lastPathComponent(*path)); found != folder->cend())
        return *found;
    return std::nullopt;
}

QImage GitStatusService::badgedIcon(const QImage &image, Status status)
{
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    // From here on sizes are in logical units: 32 pixels at a ratio of 2 are 16. A null image has
    // width 0 and is returned as it is.
    const double width = image.width() / ratio;
    if (width <= 1)
        return image;
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const QColor rim = theme ? theme->window : SystemColors::window.in(scheme);
    QColor dot;
    switch (status) {
    case Status::ignored: dot = SystemColors::gray.in(scheme); break;
    case Status::untracked: dot = SystemColors::green.in(scheme); break;
    case Status::modified: dot = SystemColors::orange.in(scheme); break;
    case Status::conflicted: dot = SystemColors::red.in(scheme); break;
    }
    // Gives a copy with an alpha channel to paint on. With the ratio set on it, the painter takes
    // logical units too.
    QImage badged = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    badged.setDevicePixelRatio(ratio);
    const double height = image.height() / ratio;
    // A width of 16 gives a disc of 7.36, a width of 8 the minimum of 5, as 3.68 would be too
    // small.
    const double diameter = std::max(0.46 * width, 5.0);
    const QRectF disc(width - diameter, height - diameter, diameter, diameter);
    QPainter painter(&badged);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    // The whole disc is filled in the window's colour first; the dot, inset by 1.2 on each side,
    // leaves a ring of it that sets the badge off from the icon.
    painter.drawEllipse(disc);
    painter.setBrush(dot);
    painter.drawEllipse(disc.adjusted(1.2, 1.2, -1.2, -1.2));
    painter.end();
    return badged;
}

void GitStatusService::setStatusForTesting(const QUrl &url, std::optional<Status> status)
{
    if (status)
        m_testingStatuses.insert(url, *status);
    else
        m_testingStatuses.remove(url);
    ++m_version;
    Q_EMIT versionChanged();
}

void GitStatusService::clearForTesting()
{
    // Forgets what store() saved; statuses set through setStatusForTesting() stay.
    m_byDirectory.clear();
    ++m_version;
    Q_EMIT versionChanged();
}

} // namespace wf
