#pragma once

#include "model/DeviceImportScan.h"
#include "model/FileItem.h"
#include "model/MobileDevice.h"

#include <QtCore/QCalendar>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <QCoro/QCoroFwd>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

#include <optional>

namespace wf::platform {
class DefaultsStore;
class PlaceLookup;
} // namespace wf::platform

/// Import New's vocabulary: how new photos are sorted into folders, what a device remembers
/// of its import folder, and the plan and preview of one import.
namespace wf::DeviceImport {

/// How the new photos of one import are sorted into folders.
enum class Grouping { none, day, month, trip, place, kind };

QString rawValue(Grouping grouping);
/// An unknown text reads as `none`.
Grouping groupingFromRaw(const QString &raw);
QList<Grouping> allGroupings();
/// "No Folders", "By Day", …: the Import menu's rows.
QString menuTitle(Grouping grouping);
/// The preview card's caption; empty for `none`.
QString previewCaption(Grouping grouping);
/// The settings page's line of a remembered device; `folderPath` already shows "~" for home.
QString settingsDetail(Grouping grouping, const QString &folderPath);

/// Whether a grouping can be chosen: By Place only with a lookup that names places, since it
/// would otherwise put every photo into one folder.
bool isAvailable(Grouping grouping, const platform::PlaceLookup &lookup);
/// The tooltip of a grouping that cannot be chosen; empty for one that can.
QString unavailableReason(Grouping grouping, const platform::PlaceLookup &lookup);

enum class Kind { photo, video, screenshot };

/// One folder row of a preview.
struct FolderCount {
    QString name;
    qint64 count = 0;

    friend bool operator==(const FolderCount &, const FolderCount &) = default;
};

/// The ordered folder rows of a preview and how many new items get no folder.
struct Preview {
    QList<FolderCount> folders;
    int withoutFolder = 0;

    friend bool operator==(const Preview &, const Preview &) = default;
};

/// A device whose import folder is remembered.
struct Remembered {
    QString udid;
    QUrl folder;
    QString name;
    MobileDevice::Class deviceClass = MobileDevice::Class::iPhone;
    Grouping grouping = Grouping::none;

    friend bool operator==(const Remembered &, const Remembered &) = default;
};

// Settings keys. Per-device keys end with the UDID in lower case.
inline constexpr char kDevicesKey[] = "Wrenfold.deviceImport.devices";
inline constexpr char kPlacesAllowedKey[] = "Wrenfold.deviceImport.placesAllowed";
QString folderKey(const QString &udid);
QString nameKey(const QString &udid);
QString classKey(const QString &udid);
QString groupingKey(const QString &udid);

/// The remembered folder when it still names a folder (checked on the user-initiated pool:
/// it may sit on a network mount). The settings are read at the call.
QFuture<std::optional<QUrl>> rememberedFolder(const QString &udid, platform::DefaultsStore &defaults);
/// The device's record, none while its folder is not there (its keys stay).
QFuture<std::optional<Remembered>> remembered(const QString &udid, platform::DefaultsStore &defaults);
/// Every remembered device whose folder is there, in the order they were first remembered.
QFuture<QList<Remembered>> remembered(platform::DefaultsStore &defaults);
Grouping grouping(const QString &udid, platform::DefaultsStore &defaults);
void setGrouping(Grouping grouping, const QString &udid, platform::DefaultsStore &defaults);
/// Remembers the folder the person chose: the path, the name, the class when given, then the
/// UDID added to the list once.
void remember(const QUrl &folder, const QString &udid, const QString &name,
              std::optional<MobileDevice::Class> deviceClass, platform::DefaultsStore &defaults);
/// Forgets the device's folder, name, class and grouping; the places consent stays.
void forget(const QString &udid, platform::DefaultsStore &defaults);
/// Asks for the device's import folder ("Import Here"), opening at the remembered one, and
/// remembers the chosen folder with the name and, when given, the class. None for a cancel.
/// The one chooser of Import New and of the settings page. GUI thread.
QCoro::Task<std::optional<QUrl>> chooseFolder(QString udid, QString name, std::optional<MobileDevice::Class> deviceClass);

/// The calendar folder plans use: Gregorian, in one time zone.
struct Calendar {
    QCalendar calendar;
    QTimeZone zone;
};
/// The system time zone as it was at first use, for the rest of the run.
const Calendar &calendar();
/// A plan calendar in another zone (tests, and a plan for somewhere else).
Calendar makeCalendar(const QTimeZone &zone);

/// The item's kind from its type, else the type of its name's extension.
Kind kind(const FileItem &item);

/// A place name made fit to be a folder name: "/" and NUL become "-", leading dots go; none
/// when nothing usable is left.
std::optional<QString> safePlaceName(const QString &name);

/// What the person is told before places are looked up: where the photos were taken leaves
/// the computer.
QString placeConsentText();

/// The localized name of the folder of photos without a place.
QString noLocationName();

/// Which folder each item goes into (absent: the import folder itself). `items` is the whole
/// listing, so that photos sharing a stem with one not imported yet still go together.
QHash<QUrl, QString> folders(const QList<FileItem> &items, Grouping grouping, const Calendar &calendar,
                             const QHash<QUrl, QString> &places, const QLocale &locale);
/// The folder rows the new items make, in the grouping's order.
Preview preview(const QList<FileItem> &newItems, const QHash<QUrl, QString> &folders, Grouping grouping);

/// The name of a trip folder from its first to its last date, as a valid file name.
QString tripName(const QDateTime &from, const QDateTime &to, const Calendar &calendar, const QLocale &locale);

} // namespace wf::DeviceImport
