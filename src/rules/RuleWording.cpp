#include "rules/RuleWording.h"

#include "platform/CountedText.h"
#include "platform/LocalizedDate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

namespace wf::ruleWording {

namespace {

using Type = FolderRule::Action::Type;

constexpr const char *kContext = "RuleWording";

// The three families name the same handful of entries many times over: each entry is written
// once here, with its singular for an untranslated count of one.
struct Counted {
    const char *key;
    const char *singular;
};

QString counted(Counted entry, qint64 count)
{
    return platform::countedText(kContext, entry.key, entry.singular, count);
}

Counted liveEntry(Type type)
{
    switch (type) {
    case Type::moveToSubfolder:
    case Type::moveToFolder:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would move %n items"), "Today it would move 1 item"};
    case Type::copyToFolder:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would copy %n items"), "Today it would copy 1 item"};
    case Type::makeAlias:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would make aliases of %n items"),
                "Today it would make an alias of 1 item"};
    case Type::rename:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would rename %n items"), "Today it would rename 1 item"};
    case Type::addTag:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would tag %n items"), "Today it would tag 1 item"};
    case Type::hideExtension:
    case Type::lock:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would change %n items"), "Today it would change 1 item"};
    case Type::compress:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would compress %n items"), "Today it would compress 1 item"};
    case Type::extract:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would extract %n items"), "Today it would extract 1 item"};
    case Type::upload:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would upload %n items"), "Today it would upload 1 item"};
    case Type::importToPhotos:
    case Type::importToMusic:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would import %n items"), "Today it would import 1 item"};
    case Type::openWith:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would open %n items"), "Today it would open 1 item"};
    case Type::trash:
        //: Rule editor live preview; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "Today it would move %n items to the Trash"),
                "Today it would move 1 item to the Trash"};
    }
    return {QT_TRANSLATE_NOOP("RuleWording", "Today it would change %n items"), "Today it would change 1 item"};
}

//: Rules preview title; plural-aware
constexpr Counted kChange{QT_TRANSLATE_NOOP("RuleWording", "This would change %n items"), "This would change 1 item"};

Counted passEntry(Type type)
{
    switch (type) {
    case Type::moveToSubfolder:
    case Type::moveToFolder:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would move %n items"), "This would move 1 item"};
    case Type::copyToFolder:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would copy %n items"), "This would copy 1 item"};
    case Type::rename:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would rename %n items"), "This would rename 1 item"};
    case Type::addTag:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would tag %n items"), "This would tag 1 item"};
    case Type::compress:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would compress %n items"), "This would compress 1 item"};
    case Type::extract:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would extract %n items"), "This would extract 1 item"};
    case Type::upload:
        //: Rules preview title; plural-aware count and the server
        return {QT_TRANSLATE_NOOP("RuleWording", "This would upload %n items to %1"), "This would upload 1 item to %1"};
    case Type::importToPhotos:
    case Type::importToMusic:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would import %n items"), "This would import 1 item"};
    case Type::trash:
        //: Rules preview title; plural-aware
        return {QT_TRANSLATE_NOOP("RuleWording", "This would move %n items to the Trash"),
                "This would move 1 item to the Trash"};
    case Type::makeAlias:
    case Type::hideExtension:
    case Type::lock:
    case Type::openWith: return kChange;
    }
    return kChange;
}

std::optional<Counted> confirmEntry(Type type)
{
    switch (type) {
    case Type::moveToSubfolder:
    case Type::moveToFolder:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Move %n"), "Move 1"};
    case Type::copyToFolder:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Copy %n"), "Copy 1"};
    case Type::rename:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Rename %n"), "Rename 1"};
    case Type::addTag:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Tag %n"), "Tag 1"};
    case Type::compress:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Compress %n"), "Compress 1"};
    case Type::extract:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Extract %n"), "Extract 1"};
    case Type::upload:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Upload %n"), "Upload 1"};
    case Type::importToPhotos:
    case Type::importToMusic:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Import %n"), "Import 1"};
    case Type::trash:
        //: Rules preview confirm button; the count
        return Counted{QT_TRANSLATE_NOOP("RuleWording", "Move %n to the Trash"), "Move 1 to the Trash"};
    case Type::makeAlias:
    case Type::hideExtension:
    case Type::lock:
    case Type::openWith: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString livePreviewTitle(const FolderRule::Action &action, qint64 count)
{
    return counted(liveEntry(action.type), count);
}

QString passPreviewTitle(const FolderRule::Action &action, qint64 count)
{
    const QString title = counted(passEntry(action.type), count);
    return action.type == Type::upload ? title.arg(serverDisplayName(action.serverID)) : title;
}

QString passConfirmTitle(const FolderRule::Action &action, qint64 count)
{
    const std::optional<Counted> entry = confirmEntry(action.type);
    return entry ? counted(*entry, count) : runTitle();
}

QString changeTitle(qint64 count)
{
    return counted(kChange, count);
}

QString runTitle()
{
    //: Rules preview confirm button
    return QCoreApplication::translate(kContext, "Run");
}

QString withoutAskingTitle()
{
    //: Rule status chip
    return QCoreApplication::translate(kContext, "Without asking");
}

std::optional<StatusChip> statusChip(const FolderRule &rule)
{
    if (!rule.enabled)
        return std::nullopt;
    if (rule.askBeforeRunning) {
        //: Rule status chip
        return StatusChip{QCoreApplication::translate(kContext, "Asks first"), StatusChip::Tint::secondary};
    }
    return StatusChip{withoutAskingTitle(), StatusChip::Tint::green};
}

namespace {

/// A moment's day, relative to `now` for today and yesterday, and its time, both as seen in
/// `zone`.
struct DayAndTime {
    enum class Day { today, yesterday, other };
    Day day = Day::other;
    QString date; ///< the day and abbreviated month, for another day
    QString time;
};

DayAndTime dayAndTime(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone)
{
    const QDateTime when = moment.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    DayAndTime told;
    if (when.date() == today) {
        told.day = DayAndTime::Day::today;
    } else if (when.date() == today.addDays(-1)) {
        told.day = DayAndTime::Day::yesterday;
    } else {
        told.date = platform::localizedDate(when.toMSecsSinceEpoch(), u"dMMM", zone.id())
                        .value_or(QLocale().toString(when.date(), QLocale::ShortFormat));
    }
    // The time as every other place of the app writes one (the Activity page, the inspector):
    // the locale's short form.
    told.time = QLocale().toString(when.time(), QLocale::ShortFormat);
    return told;
}

} // namespace

std::optional<QString> lastRunText(const FolderRule &rule, const QDateTime &now)
{
    if (!rule.lastRun)
        return std::nullopt;
    // A local time's zone has no IANA id for ICU: the system's zone stands for it.
    const QTimeZone zone = now.timeSpec() == Qt::LocalTime ? QTimeZone::systemTimeZone() : now.timeZone();
    const DayAndTime told = dayAndTime(*rule.lastRun, now, zone);
    QString day = told.date;
    if (told.day == DayAndTime::Day::today) {
        //: Rule row: last pass day
        day = QCoreApplication::translate(kContext, "today");
    } else if (told.day == DayAndTime::Day::yesterday) {
        //: Rule row: last pass day
        day = QCoreApplication::translate(kContext, "yesterday");
    }
    //: Rule row: when the rule last ran; day then time
    return QCoreApplication::translate(kContext, "last %1, %2").arg(day, told.time);
}

QString passTimeText(const QDateTime &date, const QDateTime &now)
{
    const DayAndTime told = dayAndTime(date, now, QTimeZone::systemTimeZone());
    switch (told.day) {
    //: A time today
    case DayAndTime::Day::today: return QCoreApplication::translate(kContext, "today, %1").arg(told.time);
    //: A time yesterday
    case DayAndTime::Day::yesterday: return QCoreApplication::translate(kContext, "yesterday, %1").arg(told.time);
    case DayAndTime::Day::other: break;
    }
    return told.date + QStringLiteral(", ") + told.time;
}

} // namespace wf::ruleWording
