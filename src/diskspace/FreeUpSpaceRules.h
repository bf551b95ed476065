#pragma once

#include "diskspace/DiskSpaceService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
}

/// What the Free Up Space page decides and writes, apart from how it draws: when a volume is
/// checked again, the header's texts, whether the disk counts as full, which cards stand in
/// for the first check, and the columns of the card grids. Pure unless said; GUI thread for
/// the translated texts.
namespace FreeUpSpaceRules {

/// A check this young is not repeated when the page appears.
inline constexpr qint64 kFreshCheckSeconds = 900;

/// What an appearance of the page does about the selected volume's figures.
enum class Refresh {
    nothing, ///< a check runs already
    check,   ///< no finished check, or one 900 s old or older, or changed since, or a tree is needed and missing
    prune,   ///< a recent check: only the items whose file went are dropped
};
/// A `checkedAt` in the future counts as recent. A recent check read from the cache file has
/// no tree: it spares a new check unless `needsTree` (the disk map shows).
Refresh refreshFor(const DiskSpaceService::VolumeState &state, const QDateTime &now, bool needsTree = true);

/// "Updated just now" under a minute (and for a time in the future), else "Updated " and the
/// abbreviated relative time ("Updated 5 min. ago").
QString updatedText(const QDateTime &since, const QDateTime &now);
/// "52 GB used of 250 GB · 198 GB available"; the used size is 0 when more is available than
/// the total.
QString usageLine(const VolumeUsage &usage);
/// How far a running check has come against the volume's used space: at most 0.98, and 0
/// without a usage or with no used space.
double checkProgress(const DiskSpaceService::VolumeState &state);
/// Whether the volume has less room than the low-space notice's threshold; a volume of no size
/// or without usage never does.
bool isLowOnSpace(const std::optional<VolumeUsage> &usage);

/// The cards shown while the first check runs: one per kind whose items go to the Trash, on
/// the startup volume; none elsewhere.
QList<SpaceSuggestion::Kind> placeholderKinds(bool startup);
/// Whether the review sheet opens with every item of the kind ticked (cards of things that are
/// safe to let go); the ones that need a person's eye open with none.
bool ticksAllWhenOpened(SpaceSuggestion::Kind kind);
/// The sum of the items' sizes.
qint64 bytesOf(const QList<SpaceSuggestion::Item> &items);

/// The review sheet's row of an item: its name (a runtime: its ref, "org.gnome.Platform 45")
/// and the line under it (the item's `detail`, else its folder with the home as "~"; a
/// runtime: whose installation it is), with " · Last opened <day>" when it has a last use.
QString reviewRowName(SpaceSuggestion::Kind kind, const SpaceSuggestion::Item &item);
QString reviewDetailLine(SpaceSuggestion::Kind kind, const SpaceSuggestion::Item &item, const QString &home);

/// The skipped folders that say something is missing: those inside `root` (the home folder on
/// the startup volume, else the volume checked). Folders an ordinary account may not read
/// elsewhere (root's home, parts of /var) are expected.
QList<QUrl> skippedInside(const QList<QUrl> &skipped, const QString &root);

/// The card grids' columns: as many of at least 270 as fit `width` with 14 between them, each
/// at most 420 wide.
struct GridColumns {
    int count = 1;
    qreal width = 0;
    friend bool operator==(const GridColumns &, const GridColumns &) = default;
};
inline constexpr qreal kGridMinimumColumn = 270;
inline constexpr qreal kGridMaximumColumn = 420;
inline constexpr qreal kGridSpacing = 14;
GridColumns gridColumns(qreal width);
/// The same with columns of at least `minimum` (held within 270 to 420): cards whose title
/// row needs more than 270 get fewer, wider columns.
GridColumns gridColumns(qreal width, qreal minimum);

/// The wall clock the page reads ("now" of the refresh and the "Updated" text), and the time
/// source whose timers move the "Updated" text on. Tests replace both; GUI thread.
QDateTime now();
std::shared_ptr<platform::TimeSource> timeSource();
void setClockForTesting(std::function<QDateTime()> clock, std::shared_ptr<platform::TimeSource> timers);

} // namespace FreeUpSpaceRules

/// Which items of a card under review are ticked, by URL, so that a tick follows its item.
/// GUI thread (translated texts).
class ReviewChoice
{
    Q_DECLARE_TR_FUNCTIONS(ReviewChoice)
public:
    explicit ReviewChoice(SpaceSuggestion card);

    const SpaceSuggestion &card() const { return m_card; }
    /// Ticks every item of a kind that opens ticked; leaves the others as they are.
    void applyOpeningTicks();

    bool isChosen(const QUrl &url) const { return m_chosen.contains(url); }
    void setChosen(const QUrl &url, bool chosen);
    void toggle(const QUrl &url) { setChosen(url, !isChosen(url)); }
    /// Every item ticked: none; else all.
    void selectAllOrNone();

    int count() const { return int(m_chosen.size()); }
    bool allChosen() const;
    /// The ticked items' sizes.
    qint64 bytes() const;
    /// The ticked items' URLs in the card's order.
    QList<QUrl> chosenURLs() const;

    /// "Select None" while every item is ticked, else "Select All".
    QString selectTitle() const;
    /// "Move 3 to Trash (1.2 GB)", or "Move to Trash" with nothing ticked.
    QString moveTitle() const;

private:
    SpaceSuggestion m_card;
    QSet<QUrl> m_chosen;
};

} // namespace wf
