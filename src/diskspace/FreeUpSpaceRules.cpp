#include "diskspace/FreeUpSpaceRules.h"

#include "diskspace/LowSpaceMonitor.h"
#include "model/locations/LocationNames.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"
#include "platform/TimeSource.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace wf {

namespace FreeUpSpaceRules {

namespace {

struct Clock {
    std::function<QDateTime()> now;
    std::shared_ptr<platform::TimeSource> timers;
};

Clock &clock()
{
    static Clock clock;
    return clock;
}

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("FreeUpSpaceRules", text, comment, n);
}

/// Whether `path` is `root` or lies inside it, by whole components.
bool isInside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    if (root == u"/")
        return path.startsWith(u'/');
    return path == root || path.startsWith(root + u'/');
}

} // namespace

Refresh refreshFor(const DiskSpaceService::VolumeState &state, const QDateTime &now, bool needsTree)
{
    if (state.isScanning)
        return Refresh::nothing;
    if (!state.checkedAt || state.changedSinceCheck || (needsTree && !state.result))
        return Refresh::check;
    return state.checkedAt->secsTo(now) < kFreshCheckSeconds ? Refresh::prune : Refresh::check;
}

QString updatedText(const QDateTime &since, const QDateTime &now)
{
    if (since.secsTo(now) < 60) {
        //: Free Up Space: the last check ended less than a minute ago
        return tr("Updated just now");
    }
    //: Free Up Space: when the last check ended; %1 is a relative time ("5 min. ago")
    return tr("Updated %1").arg(platform::relativeDateText(since, now));
}

QString usageLine(const VolumeUsage &usage)
{
    const qint64 used = std::max<qint64>(usage.total - usage.available, 0);
    //: Free Up Space: the volume's space; %1 used, %2 the total, %3 available, each a size
    return tr("%1 used of %2 · %3 available")
        .arg(platform::formattedByteCount(used), platform::formattedByteCount(usage.total),
             platform::formattedByteCount(usage.available));
}

double checkProgress(const DiskSpaceService::VolumeState &state)
{
    if (!state.usage || state.usage->userData < 1)
        return 0;
    return std::min(double(state.progress.bytes) / double(state.usage->userData), 0.98);
}

bool isLowOnSpace(const std::optional<VolumeUsage> &usage)
{
    return usage && usage->total >= 1 && usage->available < LowSpaceMonitor::lowSpaceThreshold(usage->total);
}

QList<SpaceSuggestion::Kind> placeholderKinds(bool startup)
{
    using Kind = SpaceSuggestion::Kind;
    if (!startup)
        return {};
    QList<Kind> kinds;
    for (const Kind kind : allCases<Kind>()) {
        if (movesToTrash(kind))
            kinds << kind;
    }
    return kinds;
}

bool ticksAllWhenOpened(SpaceSuggestion::Kind kind)
{
    return kind != SpaceSuggestion::Kind::largeUnopened && kind != SpaceSuggestion::Kind::oldDownloads;
}

qint64 bytesOf(const QList<SpaceSuggestion::Item> &items)
{
    qint64 total = 0;
    for (const SpaceSuggestion::Item &item : items)
        total += item.size;
    return total;
}

QString reviewRowName(SpaceSuggestion::Kind kind, const SpaceSuggestion::Item &item)
{
    if (kind == SpaceSuggestion::Kind::unusedRuntimes && item.detail)
        return *item.detail;
    return QFileInfo(item.url.path()).fileName();
}

QString reviewDetailLine(SpaceSuggestion::Kind kind, const SpaceSuggestion::Item &item, const QString &home)
{
    QString line;
    if (kind == SpaceSuggestion::Kind::unusedRuntimes) {
        line = isInside(item.url.toLocalFile(), flatpakUserInstallation())
            //: Review sheet: a Flatpak runtime of the person's own installation
            ? tr("Your installation")
            //: Review sheet: a Flatpak runtime of the installation every account shares
            : tr("System installation");
    } else if (item.detail) {
        line = *item.detail;
    } else {
        line = abbreviatingWithTilde(QFileInfo(item.url.toLocalFile()).path(), home);
    }
    if (item.lastUsed) {
        const QString day = QLocale().toString(item.lastUsed->toLocalTime().date(), platform::dayFormat(QLocale()));
        //: Review sheet: after an item's folder; %1 is the day it was last opened
        line += tr(" · Last opened %1").arg(day);
    }
    return line;
}

QList<QUrl> skippedInside(const QList<QUrl> &skipped, const QString &root)
{
    QList<QUrl> inside;
    for (const QUrl &url : skipped) {
        if (isInside(url.toLocalFile(), root))
            inside << url;
    }
    return inside;
}

GridColumns gridColumns(qreal width)
{
    return gridColumns(width, kGridMinimumColumn);
}

GridColumns gridColumns(qreal width, qreal minimum)
{
    const qreal least = std::isfinite(minimum) ? std::clamp(minimum, kGridMinimumColumn, kGridMaximumColumn) : kGridMinimumColumn;
    const int count = std::max(1, int(std::floor((width + kGridSpacing) / (least + kGridSpacing))));
    const qreal each = (width - kGridSpacing * (count - 1)) / count;
    return {count, std::clamp(each, 0.0, kGridMaximumColumn)};
}

QDateTime now()
{
    return clock().now ? clock().now() : QDateTime::currentDateTimeUtc();
}

std::shared_ptr<platform::TimeSource> timeSource()
{
    return clock().timers ? clock().timers : platform::TimeSource::system();
}

void setClockForTesting(std::function<QDateTime()> now, std::shared_ptr<platform::TimeSource> timers)
{
    clock() = {std::move(now), std::move(timers)};
}

} // namespace FreeUpSpaceRules

ReviewChoice::ReviewChoice(SpaceSuggestion card)
    : m_card(std::move(card))
{
}

void ReviewChoice::applyOpeningTicks()
{
    if (!FreeUpSpaceRules::ticksAllWhenOpened(m_card.kind))
        return;
    for (const SpaceSuggestion::Item &item : m_card.items)
        m_chosen.insert(item.url);
}

void ReviewChoice::setChosen(const QUrl &url, bool chosen)
{
    if (chosen)
        m_chosen.insert(url);
    else
        m_chosen.remove(url);
}

void ReviewChoice::selectAllOrNone()
{
    if (allChosen()) {
        m_chosen.clear();
        return;
    }
    for (const SpaceSuggestion::Item &item : m_card.items)
        m_chosen.insert(item.url);
}

bool ReviewChoice::allChosen() const
{
    return count() == m_card.items.size();
}

qint64 ReviewChoice::bytes() const
{
    qint64 total = 0;
    for (const SpaceSuggestion::Item &item : m_card.items) {
        if (m_chosen.contains(item.url))
            total += item.size;
    }
    return total;
}

QList<QUrl> ReviewChoice::chosenURLs() const
{
    QList<QUrl> urls;
    for (const SpaceSuggestion::Item &item : m_card.items) {
        if (m_chosen.contains(item.url))
            urls << item.url;
    }
    return urls;
}

QString ReviewChoice::selectTitle() const
{
    //: Review sheet: unticks every item
    return allChosen() ? tr("Select None")
                       //: Review sheet: ticks every item
                       : tr("Select All");
}

QString ReviewChoice::moveTitle() const
{
    if (count() == 0) {
        //: Review sheet: the move button while nothing is ticked
        return tr("Move to Trash");
    }
    //: Review sheet: the move button; %n ticked items, %1 their size ("1.2 GB")
    return tr("Move %n to Trash (%1)", nullptr, count()).arg(platform::formattedByteCount(bytes()));
}

} // namespace wf
