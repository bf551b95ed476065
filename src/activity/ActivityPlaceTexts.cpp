#include "activity/ActivityPlaceTexts.h"

#include "model/locations/LocationNames.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VolumeRoot.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QStandardPaths>

#include <mutex>

#include <unistd.h>

namespace wf {

namespace {

class PlaceTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityPlaceTexts)

public:
    static QString aFolder()
    {
        //: Activity: where, when it is not known
        return tr("a folder");
    }
    static QString home() { return tr("Home"); }
    static QString trash() { return tr("Trash"); }
};

constexpr int kMostDisplayNames = 2000;
const QString kSeparator = QStringLiteral(" \u203A ");

struct DisplayNames {
    std::mutex lock;
    QHash<QString, QString> names;
};

DisplayNames &displayNames()
{
    static DisplayNames cache;
    return cache;
}

QString computedDisplayName(const QString &path)
{
    if (path == u"/")
        return QStringLiteral("/");
    return activityDisplaySafe(platform::displayText(localizedName(platform::fileUrl(path))));
}

bool isMediaRoot(const QString &path)
{
    return mediaRoots().contains(path);
}

/// The host of a URL text that has one, for the server and place texts.
std::optional<QString> hostOf(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url.host();
}

} // namespace

QString activityDisplaySafe(const QString &text)
{
    return platform::displaySafeText(text);
}

QString activityIsolated(const QString &name)
{
    return QChar(0x2068) + activityDisplaySafe(name) + QChar(0x2069);
}

QString activityAccessibleText(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

QString activityHomePath()
{
    // The texts are drawn at every repaint of a list: the home folder is looked up once.
    static const QString home = platform::canonicalPath(QDir::homePath());
    return home;
}

bool activityIsInTrash(const QString &path)
{
    static const QString homeTrash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
    static const QString ownTrash = QStringLiteral("/.Trash-") + QString::number(::getuid());
    const QString canonical = platform::canonicalPath(path);
    if (platform::isSameOrInside(canonical, homeTrash))
        return true;
    // A ".Trash" or ".Trash-<uid>" component anywhere.
    const auto hasComponent = [&canonical](const QString &component) {
        for (qsizetype at = canonical.indexOf(component); at >= 0; at = canonical.indexOf(component, at + 1)) {
            const qsizetype end = at + component.size();
            if (end == canonical.size() || canonical.at(end) == u'/')
                return true;
        }
        return false;
    };
    return hasComponent(QStringLiteral("/.Trash")) || hasComponent(ownTrash);
}

QString activityPlaceText(const std::optional<QString> &place)
{
    if (!place || place->isEmpty())
        return PlaceTexts::aFolder();
    if (place->startsWith(QLatin1Char('/'))) {
        const QString path = platform::canonicalPath(*place);
        const QString home = activityHomePath();
        if (path == home)
            return PlaceTexts::home();
        if (activityIsInTrash(path))
            return PlaceTexts::trash();
        const QString parent = platform::deletingLastPathComponent(path);
        if (path == u"/" || parent == home || parent == u"/" || isMediaRoot(parent))
            return activityDisplayName(path);
        return activityDisplayName(parent) + kSeparator + activityDisplayName(path);
    }
    // A server's place with no host to show reads as its text, never as nothing.
    return activityDisplaySafe(hostOf(*place).value_or(*place));
}

QString activityServerName(const std::optional<QString> &text)
{
    if (!text)
        return {};
    return activityDisplaySafe(hostOf(*text).value_or(*text));
}

QString activityDisplayName(const QString &path)
{
    DisplayNames &cache = displayNames();
    // The look-up runs under the lock, so that one path is named once however many ask.
    const std::lock_guard guard(cache.lock);
    if (const auto found = cache.names.constFind(path); found != cache.names.cend())
        return *found;
    const QString name = computedDisplayName(path);
    if (cache.names.size() > kMostDisplayNames)
        cache.names.clear();
    cache.names.insert(path, name);
    return name;
}

void clearActivityDisplayNamesForTesting()
{
    DisplayNames &cache = displayNames();
    const std::lock_guard guard(cache.lock);
    cache.names.clear();
}

int activityDisplayNameCountForTesting()
{
    DisplayNames &cache = displayNames();
    const std::lock_guard guard(cache.lock);
    return int(cache.names.size());
}

std::optional<QString> activitySessionFolder(const QList<ActivityEntry> &steps)
{
    std::optional<QStringList> common;
    const auto take = [&common](const std::optional<QString> &path) {
        if (!path || !path->startsWith(QLatin1Char('/')) || activityIsInTrash(*path))
            return;
        const QStringList components =
            platform::deletingLastPathComponent(platform::canonicalPath(*path)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!common) {
            common = components;
            return;
        }
        qsizetype shared = 0;
        while (shared < common->size() && shared < components.size() && common->at(shared) == components.at(shared))
            ++shared;
        common->resize(shared);
    };
    for (const ActivityEntry &step : steps) {
        for (const ActivityItem &item : step.items) {
            take(item.from);
            take(item.to);
        }
    }
    if (!common)
        return std::nullopt;
    const QString folder = QLatin1Char('/') + common->join(QLatin1Char('/'));
    const QString home = activityHomePath();
    if (folder == u"/" || folder == home || platform::isSameOrInside(home, folder))
        return std::nullopt;
    return folder;
}

std::pair<QString, QString> activitySessionTitle(const QList<ActivityEntry> &steps)
{
    qint64 total = 0;
    for (const ActivityEntry &step : steps)
        total += step.items.size();
    //: Activity: how many files a Claude session changed; plural-aware
    const QString changes = platform::countedText("ActivityPlaceTexts", "%n changes", "1 change", total);
    const std::optional<QString> folder = activitySessionFolder(steps);
    if (!folder)
        //: Activity: a Claude session over several places
        return {PlaceTexts::tr("Claude made changes"), changes};
    if (platform::deletingLastPathComponent(*folder) == activityHomePath())
        //: Activity: a Claude session in a folder of the home, as your Desktop
        return {PlaceTexts::tr("Claude organized your %1").arg(activityDisplayName(*folder)), changes};
    //: Activity: a Claude session in one folder, as Documents › Invoices
    return {PlaceTexts::tr("Claude organized %1").arg(activityPlaceText(*folder)), changes};
}

QString activityBreadcrumb(const QString &path)
{
    const QString canonical = platform::canonicalPath(path);
    const QString home = activityHomePath();
    QStringList parts;
    QString rest = canonical;
    // The home folder itself or what lies below it: "/home/al2" is no part of "/home/al".
    if (platform::isSameOrInside(canonical, home) && home != u"/") {
        parts.append(PlaceTexts::home());
        rest = canonical.mid(home.size());
    } else {
        for (const QString &root : mediaRoots()) {
            if (platform::isSameOrInside(canonical, root) && canonical != root) {
                rest = canonical.mid(root.size());
                break;
            }
        }
    }
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(activityDisplaySafe(platform::displayText(part)));
    return parts.join(kSeparator);
}

} // namespace wf
