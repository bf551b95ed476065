#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <optional>

namespace wf {

struct FileItem;

/// How a folder rule's rename action builds a new name: text, a date of the item, a running
/// counter and the item's old name, joined and cleaned into a stem to which the item's own
/// extension is added again. Values; every operation is pure apart from the `longDate`
/// rendering and the titles, which read the current locale. Any thread.
///
/// JSON: {"pieces":[…]}, each piece a one-key object: {"text":{"_0":…}},
/// {"date":{"_0":source,"_1":format}}, {"counter":{"digits":…,"mode":…}}, {"originalName":{}}.
struct FolderRuleRenamePattern {
    /// Which date of the item a date piece shows.
    enum class DateSource { added, created, modified, today };
    /// How a date piece is written. Every rendering is of the local day: a file changed just
    /// after midnight is named after the day it was changed on, wherever the machine is.
    /// (`longDate` is stored as "long", a word C++ keeps for itself.)
    enum class DateFormat { iso, dayMonthYear, longDate, yearMonth, year };
    /// How the rename planning picks counter values; building a name never reads it.
    enum class CounterMode { increment, lowestFree };

    struct Piece {
        enum class Type { text, date, counter, originalName };
        Type type = Type::text;
        QString text;                              ///< text
        DateSource source = DateSource::modified;  ///< date
        DateFormat format = DateFormat::iso;       ///< date
        qint64 digits = 0;                         ///< counter
        CounterMode mode = CounterMode::increment; ///< counter

        static Piece ofText(const QString &text);
        static Piece ofDate(DateSource source, DateFormat format);
        static Piece ofCounter(qint64 digits, CounterMode mode);
        static Piece ofOriginalName();

        /// The same case with equal payloads (fields of other cases are not looked at).
        friend bool operator==(const Piece &a, const Piece &b);

        QJsonObject toJson() const;
        static Decoded<Piece> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    QList<Piece> pieces;

    friend bool operator==(const FolderRuleRenamePattern &, const FolderRuleRenamePattern &) = default;

    /// The new name without extension: the pieces joined, then sanitized(). Reads only the
    /// item's name and dates; `counter` empty stands for 1, a negative one for 0. Dates are
    /// rendered in `zone`.
    QString stem(const FileItem &item, std::optional<qint64> counter, const QDateTime &now,
                 const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    /// The stem, then "." and the extension of the item's present name when it has one.
    QString newName(const FileItem &item, std::optional<qint64> counter, const QDateTime &now,
                    const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    /// The stem for a sample photo "IMG_4021.jpg" whose dates are all `now`, counter 1.
    QString example(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    bool usesCounter() const;

    /// `date` in `format`, as seen in `zone`: "2024-05-12", "12-05-2024", "12 May 2024"
    /// (ICU's pattern for day, short month and year in the current locale, dots removed),
    /// "2024-05", "2024".
    static QString string(DateFormat format, const QDateTime &date, const QTimeZone &zone = QTimeZone::systemTimeZone());
    /// A built stem made fit for a name: "/" and ":" become "-", spaces and tabs trimmed at
    /// both ends, then leading dots removed (not trimmed again). Lone surrogates, which stand
    /// for bytes of a name that is not UTF-8, pass through unchanged.
    static QString sanitized(const QString &stem);
    /// "Date added", "Date created", "Date modified", "Today", translated.
    static QString title(DateSource source);

    QJsonObject toJson() const;
    static Decoded<FolderRuleRenamePattern> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

template<>
inline constexpr auto rawValueTable<FolderRuleRenamePattern::DateSource> =
    std::to_array<RawValueEntry<FolderRuleRenamePattern::DateSource>>({
        {FolderRuleRenamePattern::DateSource::added, "added"},
        {FolderRuleRenamePattern::DateSource::created, "created"},
        {FolderRuleRenamePattern::DateSource::modified, "modified"},
        {FolderRuleRenamePattern::DateSource::today, "today"},
    });

template<>
inline constexpr auto rawValueTable<FolderRuleRenamePattern::DateFormat> =
    std::to_array<RawValueEntry<FolderRuleRenamePattern::DateFormat>>({
        {FolderRuleRenamePattern::DateFormat::iso, "iso"},
        {FolderRuleRenamePattern::DateFormat::dayMonthYear, "dayMonthYear"},
        {FolderRuleRenamePattern::DateFormat::longDate, "long"},
        {FolderRuleRenamePattern::DateFormat::yearMonth, "yearMonth"},
        {FolderRuleRenamePattern::DateFormat::year, "year"},
    });

template<>
inline constexpr auto rawValueTable<FolderRuleRenamePattern::CounterMode> =
    std::to_array<RawValueEntry<FolderRuleRenamePattern::CounterMode>>({
        {FolderRuleRenamePattern::CounterMode::increment, "increment"},
        {FolderRuleRenamePattern::CounterMode::lowestFree, "lowestFree"},
    });

} // namespace wf
