#include "FolderUsage.h"

#include "model/BulkDirectoryReader.h"
#include "model/ISO8601.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace wf {

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");

struct Bookmark {
    QString href;
    QDateTime lastUsed;
    QList<QDateTime> useDates; ///< the `modified` dates of its applications
};

QDateTime parseDate(QStringView text)
{
    return parseISO8601(text).value_or(QDateTime());
}

/// Reads one <bookmark> element, the reader standing on its start.
Bookmark readBookmark(QXmlStreamReader &xml)
{
    Bookmark bookmark;
    const QXmlStreamAttributes attributes = xml.attributes();
    bookmark.href = attributes.value(QLatin1String("href")).toString();
    bookmark.lastUsed = parseDate(attributes.value(QLatin1String("visited")));
    if (!bookmark.lastUsed.isValid())
        bookmark.lastUsed = parseDate(attributes.value(QLatin1String("modified")));
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"application" && xml.namespaceUri() == kBookmarkNamespace) {
                const QDateTime used = parseDate(xml.attributes().value(QLatin1String("modified")));
                if (used.isValid())
                    bookmark.useDates.append(used);
            }
        }
    }
    return bookmark;
}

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
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/recently-used.xbel"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    qsizetype results = 0;
    while (results < FolderUsage::kMaxResults && !xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"bookmark"
            || !xml.namespaceUri().isEmpty())
            continue;
        const Bookmark bookmark = readBookmark(xml);
        if (xml.hasError())
            break; // a bookmark cut short is not trusted; the ones before it stand
        const QUrl url(bookmark.href);
        if (!url.isLocalFile() || !bookmark.lastUsed.isValid() || bookmark.lastUsed < since)
            continue;
        // The href is another program's text: "/a/b/../../etc" must not count as inside "/a".
        const QString path = platform::localPathOrEmpty(url);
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
