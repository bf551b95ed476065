#pragma once

#include "model/FileItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The short fact texts and small measurements of the Get Info window. Pure unless said
/// otherwise; any thread.
class PropertiesFacts
{
    Q_DECLARE_TR_FUNCTIONS(PropertiesFacts)
public:
    /// One day of the Activity tab's week strip.
    struct WeekDay {
        QDateTime date;  ///< the start of the day
        QString initial; ///< the one-letter stand-alone weekday
        bool opened = false;
        bool edited = false;
        bool isToday = false;
        friend bool operator==(const WeekDay &, const WeekDay &) = default;
    };

    /// "Plain text document · 2 KB · modified Jan 5, 2025"; missing parts are left out.
    static QString headerLine(const QString &kind, std::optional<qint64> size, const std::optional<QDateTime> &modified);
    /// Whether the item's content is only in the cloud: its flag, or its path among the cloud
    /// service's evicted paths. GUI thread (the service's set is read there).
    static bool isCloudOnly(const FileItem &item);
    /// "1 item", "0 items", "5 items · 2 hidden".
    static QString itemCount(qint64 count, qint64 hidden);
    /// The picture's size as it is shown (ImageMetadata::shownSize()). Nothing when a side is
    /// missing or the file is not an image. Blocks on the disk.
    static std::optional<QSizeF> pixelSize(const QUrl &url);
    /// "6000 × 4000", digits without grouping.
    static QString pixelSizeText(double width, double height);
    /// The distinct local days (in `zone`) of the dates at or after `since`.
    static int activeDays(const QList<QDateTime> &dates, const QDateTime &since, const QTimeZone &zone);
    /// "1 open, 1 edit", "0 opens, 2 edits".
    static QString usageSummary(int opens, int edits);
    /// "Monday, Jan 5: opened and changed", "…: opened", "…: changed", "…: not opened or changed".
    static QString daySummary(const WeekDay &day);
};

} // namespace wf
