#include "FolderUsage.h"

#include "model/BulkDirectoryReader.h"
#include "model/RecentlyUsedList.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

#include <algorithm>
#include <vector>

namespace wf {

namespace {

/// Whether `path` (canonical) is the folder or lies below it.
bool isAtOrBelow(const QString &path, const QString &folder)
{
    if (folder == u"/")
        return path.startsWith(u'/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

void addOpenings(FolderUsage &usage, const QString &folder, const QDateTime &since)
{
    const RecentlyUsedList::Bookmarks bookmarks = RecentlyUsedList::read();
    qsizetype results = 0;
    for (const RecentlyUsedList::Bookmark &bookmark : *bookmarks) {
        if (results >= FolderUsage::kMaxResults)
            break;
        if (!bookmark.lastUsed.isValid() || bookmark.lastUsed < since)
            continue;
        // The href is another program's text: "/a/b/../../etc" must not count as inside "/a".
        const QString path = platform::localPathOrEmpty(bookmark.url);
        if (!isAtOrBelow(path, folder))
            continue;
        ++results;
        usage.openDates.append(bookmark.lastUsed);
        for (const QDateTime &used : bookmark.useDates) {
            if (used >= since)
                usage.openDates.append(used);
        }
        // Only a strictly later date takes over the name.
        if (!usage.lastOpened || bookmark.lastUsed > *usage.lastOpened) {
            usage.lastOpened = bookmark.lastUsed;
            usage.lastOpenedName = lastComponent(path);
        }
    }
}

void addEdits(FolderUsage &usage, const QString &folder, const QDateTime &since, const QDateTime &until,
              const QTimeZone &zone)
{
    using Reader = BulkDirectoryReader;
    const Reader::Time start = Reader::fromDateTime(since);
    std::optional<Reader::Time> latest;
    std::vector<Reader::Time> pastCap;
    qsizetype seen = 0;

    Reader reader;
    const auto walked = reader.walk(folder, Reader::WalkOptions{.skipHidden = true}, [&](const Reader::Entry &entry) {
        ++seen;
        if (entry.type == Reader::Type::Regular && entry.modified && *entry.modified >= start) {
            const Reader::Time modified = *entry.modified;
            latest = latest ? std::max(*latest, modified) : modified;
            if (usage.editDates.size() < FolderUsage::kMaxResults)
                usage.editDates.append(Reader::toDateTime(modified));
            else
                pastCap.push_back(modified);
        }
        return seen < FolderUsage::kMaxWalkEntries;
    });
    if (!walked)
        return;
    if (latest)
        usage.lastChanged = Reader::toDateTime(*latest);
    if (usage.editDates.size() < FolderUsage::kMaxResults)
        return;

    // Past the cap, every day of the period with a further edit gets one entry, its start,
    // unless an edit of that day is listed already.
    auto dayOf = [&](const QDateTime &dateTime) { return dateTime.toTimeZone(zone).date(); };
    QSet<QDate> listed;
    for (const QDateTime &edit : std::as_const(usage.editDates))
        listed.insert(dayOf(edit));
    std::vector<QDate> days;
    days.reserve(pastCap.size());
    for (const Reader::Time &edit : pastCap)
        days.push_back(dayOf(Reader::toDateTime(edit)));
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    // Every edit here is on or after the start, so no day precedes the start's day.
    for (const QDate &day : days) {
        const QDateTime dayStart = day.startOfDay(zone);
        if (dayStart <= until && !listed.contains(day))
            usage.editDates.append(dayStart);
    }
}

} // namespace

FolderUsage::FolderUsage(const QUrl &folder, const QDateTime &since, const QDateTime &until, const QTimeZone &zone)
{
    if (!folder.isLocalFile())
        return;
    const QString path = platform::localPathOrEmpty(folder);
    addOpenings(*this, path, since);
    addEdits(*this, path, since, until, zone);
}

} // namespace wf
