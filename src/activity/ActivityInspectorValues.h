#pragma once

#include "activity/ActivityRowItem.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QtGui/QColor>

#include <optional>

namespace wf {

/// Which theme colour an inspector text is drawn in.
enum class ActivityInspectorColor { secondary, success, warning, error };

/// The status line of the facts card: a symbol and a text in one colour.
struct ActivityInspectorStatus {
    QString symbol;
    QString text;
    ActivityInspectorColor color = ActivityInspectorColor::secondary;

    friend bool operator==(const ActivityInspectorStatus &, const ActivityInspectorStatus &) = default;
};

/// One label–value line of the facts card. A path line carries the path as stored, every other
/// line its text (already made safe).
struct ActivityInspectorFact {
    enum class Line { status, rule, why, agent, fromApp, from, to, now, size };

    Line line = Line::status;
    QString label{};
    QString text{};   ///< status, rule (the recorded name), why, agent, fromApp, size
    QString path{};   ///< from, to, now: the full path
    QString ruleID{}; ///< rule

    friend bool operator==(const ActivityInspectorFact &, const ActivityInspectorFact &) = default;
};

/// A footer button: what it does, its title and its object name.
struct ActivityInspectorButton {
    enum class Kind { pauseRule, dismiss, copyElsewhere, retry, show, undoAll, redo, undo };

    Kind kind = Kind::show;
    QString title;
    QString objectName;

    friend bool operator==(const ActivityInspectorButton &, const ActivityInspectorButton &) = default;
};

/// The one list section the inspector shows for a row.
enum class ActivityInspectorList { changes, name, files };

/// What the activity inspector shows of one row and its facts, without widgets: the lead entry,
/// the totals, the header texts, the facts card, the list chosen and its limits, and the footer
/// buttons. Everything is recomputed from the inputs, so a new row, new facts or a changed rule
/// shows by building it again. Names and reasons come out made safe; paths as stored, since
/// they are copied, and the widget shows them made safe. GUI thread (translated texts).
class ActivityInspectorValues
{
public:
    /// The Changes list's short form, the Files list's, both lists after "Show all", and how
    /// many related entries show.
    static constexpr int kChangesShort = 3;
    static constexpr int kFilesShort = 4;
    static constexpr int kLong = 50;
    static constexpr int kRelated = 4;

    /// `facts` holds one element per entry of the row, in row order; a missing one stands for
    /// the empty facts.
    ActivityInspectorValues(ActivityRowItem row, QList<ActivityRowFacts> facts);

    const ActivityRowItem &row() const { return m_row; }
    const QList<ActivityRowFacts> &facts() const { return m_facts; }
    /// The entry, or a session's newest step.
    const ActivityEntry &leadEntry() const { return m_row.first(); }
    /// The first facts, or the empty facts.
    const ActivityRowFacts &leadFacts() const { return m_leadFacts; }
    /// The items of every entry, entry after entry in row order.
    QList<ActivityItem> allItems() const;
    /// Failed (not cancelled) items over every entry of the row.
    int failedTotal() const;
    int itemTotal() const;
    /// The lead entry was undone (by its status or its undoing entry).
    bool isUndone() const;

    // ---- Header -------------------------------------------------------------------------

    /// "sparkles" for a session, else the lead entry's symbol.
    QString headerSymbol() const;
    /// Purple for a session, else the lead entry's tint.
    QColor headerColor() const;
    /// The session's title or the lead entry's summary.
    QString title() const;
    /// "Yesterday at 9:05 AM · You": the day name and short time of the lead entry in `zone`,
    /// then who acted.
    QString subtitle(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    /// The lead entry's date in full words ("Yesterday", "2 hours ago"), the first letter upper case.
    QString subtitleToolTip(const QDateTime &now) const;

    // ---- Facts card ---------------------------------------------------------------------

    /// The first of: undone; every item failed; cancelled items and no failure; the chip (or
    /// "Complete"); "%1 of %2 done".
    ActivityInspectorStatus status() const;
    /// The lines of the facts card in order, each under its condition. The Rule line shows the
    /// name recorded in the entry, whether or not the rule still exists.
    QList<ActivityInspectorFact> factLines() const;
    /// The rule that acted, when the lead entry's actor is a rule.
    std::optional<QString> ruleID() const;
    /// "What went wrong": shown for one failure or more, its text the lead entry's explanation.
    bool showsFailure() const { return failedTotal() >= 1; }
    bool isResolved() const;

    // ---- Lists --------------------------------------------------------------------------

    ActivityInspectorList mainList() const;
    /// The items of the main list: every item of the row for Changes, the lead entry's for
    /// Files and Name.
    QList<ActivityItem> listItems() const;
    /// How many lines of the main list show.
    int shownLines(bool showsAll) const;
    /// "Show all 4 changes", "Show all 5 files": the title of the button under the list, none
    /// when every line shows or the list has no such button.
    std::optional<QString> showAllTitle(bool showsAll) const;
    /// "Quick Look" beside the Files title: the lead entry's files can be shown.
    bool canQuickLook() const;
    /// The old name a Changes line shows above the new one: the last component of `from` when
    /// it differs from the item's name. Made safe.
    static std::optional<QString> changedFromName(const ActivityItem &item);

    // ---- Footer -------------------------------------------------------------------------

    /// The buttons in order, each under its condition. `ruleEnabled` is the lead entry's rule's
    /// enabled flag as the rules service has it, none when the service does not have it.
    QList<ActivityInspectorButton> buttons(std::optional<bool> ruleEnabled) const;

private:
    ActivityRowItem m_row;
    QList<ActivityRowFacts> m_facts;
    ActivityRowFacts m_leadFacts;
};

} // namespace wf
