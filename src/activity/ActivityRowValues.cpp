/*
 * Supplies what the cells of an activity row show: icons for places and items, the text of a
 * changed value, and the width of the time column. Results that seldom change are kept in function
 * statics, the width once per locale. prewarmActivityIcons() asks for item icons ahead of the
 * rows, through the same function they use.
 */
#include "activity/ActivityRowValues.h"

#include "model/icons/FileIcons.h"
#include "model/locations/VolumeRoot.h"
#include "platform/ContentTypes.h"
#include "platform/LocalizedDate.h"
#include "ui/ThemeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QSet>

#include <mutex>

namespace wf {

namespace {

class RowValueTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityRowValues)
};

/// Whether a date pattern writes a day period: an "a" outside its quoted literals.
bool hasDayPeriod(const QString &pattern)
{
    // Each quote flips the state: "h:mm a" has a day period, "H 'a' mm" has none.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'a')
            return true;
    }
    return false;
}

} // namespace

IconImage activityPlaceIcon(const QString &path)
{
    const std::optional<VolumeRoot> volume = volumeRoot(path);
    // Only the root of a volume gets the drive; a path inside it gets the folder.
    if (volume && volume->path == path) {
        // The theme's full-colour drive, beside the full-colour folder: symbols are silhouettes.
        static const IconImage drive = IconImage::fromTheme(QStringLiteral("drive-removable-media")).value_or(IconImage());
        return drive;
    }
    // Made once: a later change of theme keeps the folder already shown.
    static const IconImage folder = ThemeService::tintedFolderIcon();
    return folder;
}

IconImage activityItemIcon(const QString &name, std::optional<bool> isFolder)
{
    const QStringView extension = platform::ContentTypes::pathExtension(name);
    // With the kind unknown, a missing extension means a folder: "Makefile" gets the folder icon,
    // unless the caller passes false.
    if (isFolder.value_or(extension.isEmpty()))
        return FileIcons::icon(std::nullopt, true);
    if (!extension.isEmpty())
        return FileIcons::icon(platform::ContentTypes::typeForFilenameExtension(extension), false);
    return FileIcons::icon(std::nullopt, false);
}

QString activityChangeValueText(const std::optional<QString> &value, ActivityKind kind)
{
    // Absent and empty differ: no value is a dash, an empty tag list says so in words. Tags are
    // stored one per line, so "red\nblue" reads "red, blue".
    if (!value)
        return QStringLiteral("—");
    if (kind == ActivityKind::lock) {
        if (*value == u"locked")
            //: Activity files table: the file was or became locked
            return RowValueTexts::tr("Locked");
        //: Activity files table: the file was or became unlocked
        return RowValueTexts::tr("Unlocked");
    }
    if (value->isEmpty())
        //: Activity files table: the file had or has no tags
        return RowValueTexts::tr("No tags");
    return value->split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(", "));
}

namespace {
std::mutex g_observerLock;
std::function<void(const QString &)> g_warmUpObserver;
} // namespace

void setIconWarmUpObserverForTesting(std::function<void(const QString &extension)> observer)
{
    const std::lock_guard guard(g_observerLock);
    g_warmUpObserver = std::move(observer);
}

void prewarmActivityIcons(const QList<ActivityEntry> &entries)
{
    std::function<void(const QString &)> observer;
    {
        // Copied under the lock but called outside it, so an observer may replace itself without a
        // deadlock.
        const std::lock_guard guard(g_observerLock);
        observer = g_warmUpObserver;
    }
    QSet<QString> seen;
    for (const ActivityEntry &entry : entries) {
        // Caps the work for huge entries: of 5,000 items, the first 50 are looked at.
        const qsizetype count = std::min<qsizetype>(entry.items.size(), 50);
        for (qsizetype i = 0; i < count; ++i) {
            const QString &name = entry.items.at(i).name;
            // Lower case makes "JPG" and "jpg" one lookup. Names without an extension share the
            // empty key.
            const QString extension = platform::ContentTypes::pathExtension(name).toString().toLower();
            if (seen.contains(extension))
                continue;
            seen.insert(extension);
            (void)activityItemIcon(name, std::nullopt);
            if (observer)
                observer(extension);
        }
    }
}

int activityTimeColumnWidth()
{
    static std::mutex lock;
    static QHash<QString, int> widths;
    // Part of the key, so a changed default locale gets its own width.
    const QString locale = QLocale().name();
    const std::lock_guard guard(lock);
    if (const auto found = widths.constFind(locale); found != widths.cend())
        return *found;
    // Without a pattern the text is empty, and the narrower width applies.
    const int width = hasDayPeriod(platform::bestDatePattern(u"j").value_or(QString())) ? 58 : 38;
    widths.insert(locale, width);
    return width;
}

} // namespace wf
