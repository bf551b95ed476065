#pragma once

#include "rules/FolderRule.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace wf::ruleWording {

/// What the rule editor's live preview says the action would do to `count` items found today
/// ("Today it would move 4 items"). Every action names its own verb. Translated, plural-aware.
/// GUI thread (translations).
QString livePreviewTitle(const FolderRule::Action &action, qint64 count);
/// The pass sheet's title for one rule's pending pass ("This would move 4 items"). Aliases,
/// opening, hidden extensions and locking read "This would change 4 items"; an upload names
/// its server (serverDisplayName()). GUI thread (reads the saved servers).
QString passPreviewTitle(const FolderRule::Action &action, qint64 count);
/// The title of the button that runs that pass ("Move 4", "Move 4 to the Trash", "Run").
/// GUI thread (translations).
QString passConfirmTitle(const FolderRule::Action &action, qint64 count);
/// The pass sheet's title for a pass of several matches: "This would change 4 items", the
/// same entry the four plain actions share.
QString changeTitle(qint64 count);
/// The button title shared by those actions and by a pass of several matches: "Run".
QString runTitle();

/// The status chip of a rule row: its text and which ink it is drawn in.
struct StatusChip {
    enum class Tint { secondary, green };
    QString text;
    Tint tint = Tint::secondary;
    friend bool operator==(const StatusChip &, const StatusChip &) = default;
};

/// "Without asking", the chip of a rule that runs without asking.
QString withoutAskingTitle();

/// None for a paused rule (whatever it asks); "Asks first" in secondary ink for a rule that
/// asks, else "Without asking" in green. GUI thread (translations).
std::optional<StatusChip> statusChip(const FolderRule &rule);

/// When the rule last acted, "last today, 9:41 AM": the day is "today" or "yesterday" by the
/// calendar of `now`'s time zone, else the day and abbreviated month as the current locale
/// writes them ("Mar 5", "5 Mar"); the time is the locale's hour and minute. None for a rule
/// that never acted. A moment after `now` (the clock was set back) reads with its day and
/// month. GUI thread (translations).
std::optional<QString> lastRunText(const FolderRule &rule, const QDateTime &now);

/// When a pass ran, for its history: "today, 6:05 PM", "yesterday, 6:05 PM", else the day and
/// abbreviated month as the current locale writes them, ", " and the time ("5 Mar, 18:05").
/// Today and yesterday are those of the local calendar at `now`. GUI thread (translations).
QString passTimeText(const QDateTime &date, const QDateTime &now);

} // namespace wf::ruleWording
