#include "devices/DeviceImport.h"

#include "platform/Collation.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/LocalizedDate.h"
#include "platform/Paths.h"
#include "platform/PlaceLookup.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>

#include <algorithm>

namespace wf::DeviceImport {

namespace {

QString text(const char *source, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("DeviceImport", source, comment, n);
}

// Every offset of a time zone is a multiple of 15 minutes, so all moments of one such step
// from the reference date share their day and month.
constexpr qint64 kReferenceSecs = 978307200; // 2001-01-01 00:00 UTC
constexpr qint64 kStepSecs = 900;
constexpr qint64 kTripGapSecs = 172800;

qint64 stepOf(const QDateTime &date)
{
    const qint64 secs = date.toSecsSinceEpoch() - kReferenceSecs;
    return secs >= 0 ? secs / kStepSecs : -((-secs + kStepSecs - 1) / kStepSecs);
}

QString stemOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.first(dot)).toLower();
}

std::optional<QDateTime> dateOf(const FileItem &item)
{
    if (item.createdDate && item.createdDate->isValid())
        return item.createdDate;
    if (item.modifiedDate && item.modifiedDate->isValid())
        return item.modifiedDate;
    return std::nullopt;
}

struct DayParts {
    int year = 0, month = 0, day = 0;
    bool valid = false;
};

DayParts partsOf(const QDateTime &date, const Calendar &calendar)
{
    const QDate local = date.toTimeZone(calendar.zone).date();
    const QCalendar::YearMonthDay parts = calendar.calendar.partsFromDate(local);
    if (!parts.isValid())
        return {};
    return {parts.year, parts.month, parts.day, true};
}

QByteArray icuLocale(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QByteArray("en") : locale.name().toLatin1();
}

QString formatted(const QDateTime &date, const char *skeleton, const Calendar &calendar, const QLocale &locale)
{
    const QByteArray zone = calendar.zone.id();
    QString result = platform::localizedDate(date.toMSecsSinceEpoch(), QString::fromLatin1(skeleton), zone,
                                             icuLocale(locale))
                         .value_or(date.toTimeZone(calendar.zone).date().toString(Qt::ISODate));
    result.replace(u'/', u'-');
    result.replace(u':', u'-');
    return result;
}

QString photosName() { return text("Photos", "Import New: the folder of photos when sorting by kind"); }
QString videosName() { return text("Videos", "Import New: the folder of videos when sorting by kind"); }
QString screenshotsName() { return text("Screenshots", "Import New: the folder of screenshots when sorting by kind"); }

} // namespace

QString rawValue(Grouping grouping)
{
    switch (grouping) {
    case Grouping::none: return QStringLiteral("none");
    case Grouping::day: return QStringLiteral("day");
    case Grouping::month: return QStringLiteral("month");
    case Grouping::trip: return QStringLiteral("trip");
    case Grouping::place: return QStringLiteral("place");
    case Grouping::kind: return QStringLiteral("kind");
    }
    return QStringLiteral("none");
}

Grouping groupingFromRaw(const QString &raw)
{
    for (Grouping grouping : allGroupings())
        if (rawValue(grouping) == raw)
            return grouping;
    return Grouping::none;
}

QList<Grouping> allGroupings()
{
    return {Grouping::none, Grouping::day, Grouping::month, Grouping::trip, Grouping::place, Grouping::kind};
}

QString menuTitle(Grouping grouping)
{
    switch (grouping) {
    case Grouping::none: return text("No Folders", "Import menu: import into the folder itself");
    case Grouping::day: return text("By Day", "Import menu: one folder per day");
    case Grouping::month: return text("By Month", "Import menu: one folder per month");
    case Grouping::trip: return text("By Trip", "Import menu: one folder per run of days with photos");
    case Grouping::place: return text("By Place", "Import menu: one folder per city or country");
    case Grouping::kind: return text("By Kind", "Import menu: folders Photos, Videos and Screenshots");
    }
    return {};
}

QString previewCaption(Grouping grouping)
{
    switch (grouping) {
    case Grouping::none: return {};
    case Grouping::day: return text("New folders by day, as set in the Import menu", "Import New preview caption");
    case Grouping::month: return text("New folders by month, as set in the Import menu", "Import New preview caption");
    case Grouping::trip: return text("New folders by trip, as set in the Import menu", "Import New preview caption");
    case Grouping::place: return text("New folders by place, as set in the Import menu", "Import New preview caption");
    case Grouping::kind: return text("New folders by kind, as set in the Import menu", "Import New preview caption");
    }
    return {};
}

QString settingsDetail(Grouping grouping, const QString &folderPath)
{
    const char *comment = "Settings: where a remembered device imports to; %1 is the folder";
    switch (grouping) {
    case Grouping::none: return text("Imports new photos into %1", comment).arg(folderPath);
    case Grouping::day: return text("Imports new photos into %1, in a folder for each day", comment).arg(folderPath);
    case Grouping::month: return text("Imports new photos into %1, in a folder for each month", comment).arg(folderPath);
    case Grouping::trip: return text("Imports new photos into %1, in a folder for each trip", comment).arg(folderPath);
    case Grouping::place: return text("Imports new photos into %1, in folders by place", comment).arg(folderPath);
    case Grouping::kind: return text("Imports new photos into %1, in folders by kind", comment).arg(folderPath);
    }
    return {};
}

bool isAvailable(Grouping grouping, const platform::PlaceLookup &lookup)
{
    return grouping != Grouping::place || lookup.namesPlaces();
}

QString unavailableReason(Grouping grouping, const platform::PlaceLookup &lookup)
{
    if (isAvailable(grouping, lookup))
        return {};
    return text("Place names aren’t available: Wrenfold has no table of places on this computer.",
                "Import menu: the tooltip of By Place when no place can be named");
}

QString folderKey(const QString &udid) { return QStringLiteral("Wrenfold.deviceImport.folder.") + udid.toLower(); }
QString nameKey(const QString &udid) { return QStringLiteral("Wrenfold.deviceImport.name.") + udid.toLower(); }
QString classKey(const QString &udid) { return QStringLiteral("Wrenfold.deviceImport.class.") + udid.toLower(); }
QString groupingKey(const QString &udid) { return QStringLiteral("Wrenfold.deviceImport.grouping.") + udid.toLower(); }

namespace {

// What the settings say of a device, read on the GUI thread before its folder is checked.
struct StoredDevice {
    Remembered record;
    std::optional<QString> path;
};

StoredDevice stored(const QString &udid, platform::DefaultsStore &defaults)
{
    StoredDevice device;
    device.record.udid = udid;
    device.path = defaults.stringValue(folderKey(udid));
    device.record.name = defaults.stringValue(nameKey(udid)).value_or(QStringLiteral("iPhone"));
    device.record.deviceClass = MobileDevice::classFromText(defaults.stringValue(classKey(udid)).value_or(QString()))
                                    .value_or(MobileDevice::Class::iPhone);
    device.record.grouping = grouping(udid, defaults);
    return device;
}

std::optional<QUrl> existingFolder(const std::optional<QString> &path)
{
    if (!path || path->isEmpty() || !isExistingFolderNow(*path))
        return std::nullopt;
    return platform::fileUrl(*path);
}

QStringList storedDevices(platform::DefaultsStore &defaults)
{
    QStringList udids;
    for (const QVariant &value : defaults.arrayValue(QString::fromLatin1(kDevicesKey)).value_or(QVariantList()))
        if (value.typeId() == QMetaType::QString)
            udids.append(value.toString());
    return udids;
}

} // namespace

QFuture<std::optional<QUrl>> rememberedFolder(const QString &udid, platform::DefaultsStore &defaults)
{
    const std::optional<QString> path = defaults.stringValue(folderKey(udid));
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path] { return existingFolder(path); });
}

QFuture<std::optional<Remembered>> remembered(const QString &udid, platform::DefaultsStore &defaults)
{
    const StoredDevice device = stored(udid, defaults);
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [device]() -> std::optional<Remembered> {
        const std::optional<QUrl> folder = existingFolder(device.path);
        if (!folder)
            return std::nullopt;
        Remembered record = device.record;
        record.folder = *folder;
        return record;
    });
}

QFuture<QList<Remembered>> remembered(platform::DefaultsStore &defaults)
{
    QList<StoredDevice> devices;
    for (const QString &udid : storedDevices(defaults))
        devices.append(stored(udid, defaults));
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [devices] {
        QList<Remembered> records;
        for (const StoredDevice &device : devices) {
            if (const std::optional<QUrl> folder = existingFolder(device.path)) {
                Remembered record = device.record;
                record.folder = *folder;
                records.append(record);
            }
        }
        return records;
    });
}

Grouping grouping(const QString &udid, platform::DefaultsStore &defaults)
{
    return groupingFromRaw(defaults.stringValue(groupingKey(udid)).value_or(QString()));
}

void setGrouping(Grouping grouping, const QString &udid, platform::DefaultsStore &defaults)
{
    defaults.setString(groupingKey(udid), rawValue(grouping));
}

void remember(const QUrl &folder, const QString &udid, const QString &name,
              std::optional<MobileDevice::Class> deviceClass, platform::DefaultsStore &defaults)
{
    QString path = platform::localPathOrEmpty(folder);
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    defaults.setString(folderKey(udid), path);
    defaults.setString(nameKey(udid), name);
    if (deviceClass)
        defaults.setString(classKey(udid), MobileDevice::classText(*deviceClass));
    const QStringList udids = storedDevices(defaults);
    if (!udids.contains(udid)) {
        QVariantList list = defaults.arrayValue(QString::fromLatin1(kDevicesKey)).value_or(QVariantList());
        list.append(udid);
        defaults.set(QString::fromLatin1(kDevicesKey), list);
    }
}

void forget(const QString &udid, platform::DefaultsStore &defaults)
{
    defaults.remove(folderKey(udid));
    defaults.remove(nameKey(udid));
    defaults.remove(groupingKey(udid));
    defaults.remove(classKey(udid));
    QVariantList list = defaults.arrayValue(QString::fromLatin1(kDevicesKey)).value_or(QVariantList());
    list.removeIf([&](const QVariant &value) { return value.typeId() == QMetaType::QString && value.toString() == udid; });
    defaults.set(QString::fromLatin1(kDevicesKey), list);
}

const Calendar &calendar()
{
    static const Calendar shared = makeCalendar(QTimeZone::systemTimeZone());
    return shared;
}

Calendar makeCalendar(const QTimeZone &zone)
{
    return Calendar{QCalendar(QCalendar::System::Gregorian), zone};
}

Kind kind(const FileItem &item)
{
    static const QMimeDatabase database;
    QMimeType type;
    if (item.utType)
        type = database.mimeTypeForName(*item.utType);
    if (!type.isValid())
        type = database.mimeTypeForFile(item.name, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()) {
        if (type.name().startsWith(u"video/")
            || std::ranges::any_of(type.allAncestors(), [](const QString &a) { return a.startsWith(u"video/"); }))
            return Kind::video;
        if (type.inherits(QStringLiteral("image/png")))
            return Kind::screenshot;
    }
    return Kind::photo;
}

std::optional<QString> safePlaceName(const QString &name)
{
    QString safe = name;
    safe.replace(u'/', u'-');
    safe.replace(QChar(u'\0'), u'-');
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == u'.')
        ++dots;
    safe.remove(0, dots);
    safe = safe.trimmed();
    if (safe.isEmpty() || !platform::isSafeChildName(safe))
        return std::nullopt;
    return safe;
}

QString placeConsentText()
{
    return QCoreApplication::translate("DeviceImportPreview",
                                       "By Place sends where your photos were taken to a map service to find the city or "
                                       "country. Nothing else leaves your computer.",
                                       "Import New: shown before place names are looked up");
}

QString noLocationName()
{
    return text("No location", "Import New: the folder of photos whose place is not known");
}

QString tripName(const QDateTime &from, const QDateTime &to, const Calendar &calendar, const QLocale &locale)
{
    const DayParts first = partsOf(from, calendar);
    const DayParts last = partsOf(to, calendar);
    if (first.valid == last.valid && first.year == last.year && first.month == last.month && first.day == last.day)
        return formatted(from, "yMMMd", calendar, locale);
    if (first.valid == last.valid && first.year == last.year)
        return text("%1 to %2, %3", "Import New: a trip folder within one year: first day, last day, year")
            .arg(formatted(from, "MMMd", calendar, locale), formatted(to, "MMMd", calendar, locale),
                 formatted(to, "y", calendar, locale));
    return text("%1 to %2", "Import New: a trip folder across years: first date, last date")
        .arg(formatted(from, "yMMMd", calendar, locale), formatted(to, "yMMMd", calendar, locale));
}

QHash<QUrl, QString> folders(const QList<FileItem> &items, Grouping grouping, const Calendar &calendar,
                             const QHash<QUrl, QString> &places, const QLocale &locale)
{
    QHash<QUrl, QString> plan;
    if (grouping == Grouping::none)
        return plan;

    QList<const FileItem *> files;
    QList<QString> stems;
    files.reserve(items.size());
    stems.reserve(items.size());
    for (const FileItem &item : items) {
        if (item.isDirectory)
            continue;
        files.append(&item);
        stems.append(stemOf(item.name));
    }
    if (files.isEmpty())
        return plan;
    plan.reserve(files.size());

    switch (grouping) {
    case Grouping::none:
        break;
    case Grouping::day:
    case Grouping::month:
    case Grouping::trip: {
        QHash<QString, QDateTime> stemDates;
        stemDates.reserve(files.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            const std::optional<QDateTime> date = dateOf(*files[i]);
            if (!date)
                continue;
            auto found = stemDates.find(stems[i]);
            if (found == stemDates.end())
                stemDates.insert(stems[i], *date);
            else if (*date < *found)
                *found = *date;
        }
        if (grouping == Grouping::trip) {
            QList<QDateTime> dates = stemDates.values();
            std::ranges::sort(dates);
            dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
            QHash<qint64, QString> tripOf; // msecs → trip name
            tripOf.reserve(dates.size());
            qsizetype start = 0;
            for (qsizetype i = 1; i <= dates.size(); ++i) {
                if (i < dates.size() && dates[i - 1].secsTo(dates[i]) <= kTripGapSecs)
                    continue;
                const QString name = tripName(dates[start], dates[i - 1], calendar, locale);
                for (qsizetype j = start; j < i; ++j)
                    tripOf.insert(dates[j].toMSecsSinceEpoch(), name);
                start = i;
            }
            for (qsizetype i = 0; i < files.size(); ++i) {
                const auto date = stemDates.constFind(stems[i]);
                if (date != stemDates.cend())
                    plan.insert(files[i]->url, tripOf.value(date->toMSecsSinceEpoch()));
            }
            break;
        }
        QHash<qint64, std::optional<QString>> names; // by 900-second step
        for (qsizetype i = 0; i < files.size(); ++i) {
            const auto date = stemDates.constFind(stems[i]);
            if (date == stemDates.cend())
                continue;
            const qint64 step = stepOf(*date);
            auto cached = names.find(step);
            if (cached == names.end()) {
                const DayParts parts = partsOf(*date, calendar);
                std::optional<QString> name;
                if (parts.valid)
                    name = grouping == Grouping::day
                               ? QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day)
                               : QString::asprintf("%04d-%02d", parts.year, parts.month);
                cached = names.insert(step, name);
            }
            if (*cached)
                plan.insert(files[i]->url, **cached);
        }
        break;
    }
    case Grouping::place: {
        QHash<QString, QString> stemPlaces;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (stemPlaces.contains(stems[i]))
                continue;
            const auto place = places.constFind(files[i]->url);
            if (place == places.cend())
                continue;
            if (const std::optional<QString> safe = safePlaceName(*place))
                stemPlaces.insert(stems[i], *safe);
        }
        const QString noLocation = noLocationName();
        for (qsizetype i = 0; i < files.size(); ++i)
            plan.insert(files[i]->url, stemPlaces.value(stems[i], noLocation));
        break;
    }
    case Grouping::kind: {
        QHash<QString, Kind> kinds;
        QList<Kind> itemKinds;
        itemKinds.reserve(files.size());
        QSet<QString> stillStems;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const FileItem &item = *files[i];
            const QString typeKey = item.utType ? *item.utType
                                                : QStringLiteral(".") + item.name.sliced(item.name.lastIndexOf(u'.') + 1).toLower();
            auto cached = kinds.find(typeKey);
            if (cached == kinds.end())
                cached = kinds.insert(typeKey, kind(item));
            itemKinds.append(*cached);
            if (*cached != Kind::video)
                stillStems.insert(stems[i]);
        }
        for (qsizetype i = 0; i < files.size(); ++i) {
            switch (itemKinds[i]) {
            case Kind::photo: plan.insert(files[i]->url, photosName()); break;
            case Kind::screenshot: plan.insert(files[i]->url, screenshotsName()); break;
            case Kind::video:
                plan.insert(files[i]->url, stillStems.contains(stems[i]) ? photosName() : videosName());
                break;
            }
        }
        break;
    }
    }
    return plan;
}

Preview preview(const QList<FileItem> &newItems, const QHash<QUrl, QString> &folders, Grouping grouping)
{
    struct Row {
        qint64 count = 0;
        std::optional<QDateTime> earliest;
    };
    QHash<QString, Row> rows;
    Preview result;
    for (const FileItem &item : newItems) {
        const auto folder = folders.constFind(item.url);
        if (folder == folders.cend()) {
            ++result.withoutFolder;
            continue;
        }
        Row &row = rows[*folder];
        ++row.count;
        if (const std::optional<QDateTime> date = dateOf(item); date && (!row.earliest || *date < *row.earliest))
            row.earliest = date;
    }
    struct Entry {
        QString name;
        Row row;
    };
    QList<Entry> entries;
    entries.reserve(rows.size());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        entries.append({it.key(), it.value()});

    if (grouping == Grouping::kind) {
        const QStringList order{photosName(), videosName(), screenshotsName()};
        std::ranges::sort(entries, [&](const Entry &a, const Entry &b) {
            const qsizetype ia = order.indexOf(a.name), ib = order.indexOf(b.name);
            return ia != ib ? (ia < 0 ? order.size() : ia) < (ib < 0 ? order.size() : ib) : a.name < b.name;
        });
    } else if (grouping == Grouping::place) {
        const QString noLocation = noLocationName();
        std::ranges::sort(entries, [&](const Entry &a, const Entry &b) {
            const bool aLast = a.name == noLocation, bLast = b.name == noLocation;
            if (aLast != bLast)
                return bLast;
            if (a.row.count != b.row.count)
                return a.row.count > b.row.count;
            return platform::localizedStandardCompare(a.name, b.name) < 0;
        });
    } else {
        std::ranges::sort(entries, [](const Entry &a, const Entry &b) {
            if (a.row.earliest.has_value() != b.row.earliest.has_value())
                return a.row.earliest.has_value(); // an undated folder counts as the far future
            if (a.row.earliest && *a.row.earliest != *b.row.earliest)
                return *a.row.earliest < *b.row.earliest;
            return a.name < b.name;
        });
    }
    result.folders.reserve(entries.size());
    for (const Entry &entry : entries)
        result.folders.append({entry.name, entry.row.count});
    return result;
}

QCoro::Task<std::optional<QUrl>> chooseFolder(QString udid, QString name, std::optional<MobileDevice::Class> deviceClass)
{
    QFuture<std::optional<QUrl>> remembering = rememberedFolder(udid, platform::DefaultsStore::shared());
    co_await QFuture<void>(remembering);
    platform::FileChooserOptions options;
    options.mode = platform::FileChooserOptions::Mode::folder;
    options.title = text("Import New");
    //: The folder chooser of Import New; the device's name
    options.message = text("Choose the folder to compare with and import into. Wrenfold remembers it for %1.").arg(name);
    options.acceptLabel = text("Import Here");
    options.directory = remembering.result();
    options.canCreateFolders = true;
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(options);
    co_await QFuture<void>(choosing);
    const std::optional<QUrl> chosen = choosing.resultCount() > 0 ? choosing.result() : std::nullopt;
    if (!chosen || !chosen->isLocalFile())
        co_return std::nullopt;
    remember(*chosen, udid, name, deviceClass, platform::DefaultsStore::shared());
    co_return chosen;
}

} // namespace wf::DeviceImport
