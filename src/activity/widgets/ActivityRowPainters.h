#pragma once

#include "activity/ActivityChip.h"
#include "activity/ActivityEntry.h"
#include "activity/ActivityRowActions.h"
#include "activity/ActivityRowItem.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QPainter;

namespace wf {

struct ActivityRowCache;

// The rows of the Activity list as painters: values that hold their inputs and draw one line,
// tell which part lies under a point, and name themselves for accessibility. The list has up to
// 200 rows a page and many pages, so rows are painted by its delegate, never one widget each.
// GUI thread.

/// The parts of a row a click can reach.
/// The row's parts; `redo` is the Undo of an entry that undid another: it does that action again.
enum class ActivityRowPart { row, disclosure, show, retry, undo, redo, undoAll };

/// What changes a row's look besides its inputs.
struct ActivityRowState {
    bool hovered = false;
    bool active = true; ///< its window is the active one
    std::optional<ActivityRowPart> pressed{};
    /// How far the chevron has turned towards unfolded, 0 to 1, while it turns; absent, it
    /// follows the line's isExpanded.
    std::optional<qreal> disclosureTurn{};
};

/// The object name of a part ("activity.disclose", "activity.show", …; "activity.row" for the row).
QString activityRowPartObjectName(ActivityRowPart part);
/// The accessible name of a part: "Show the files" for the chevron, a button's title.
QString activityRowPartAccessibleName(ActivityRowPart part);
/// The chevron's accessible value: "Expanded" or "Collapsed".
QString activityDisclosureValue(bool expanded);

/// The chip's size for its symbol and label.
QSize activityChipSize(const ActivityChip &chip);
/// Its colour: on accent the on-accent colour; problems warning; every file failed error; some
/// failed warning; the others secondary text.
QColor activityChipColor(const ActivityChip &chip, bool onAccent);
/// Draws a chip: its symbol and label in its colour on a capsule of it (15 % for failures and
/// problems, 8 % on accent and for the others).
void paintActivityChip(QPainter &painter, const QRect &rect, const ActivityChip &chip, bool onAccent);
/// The symbol of a chip's kind.
QString activityChipSymbol(ActivityChip::Kind kind);

/// The line every row shares: chevron, time, content, the selection and hover highlight.
struct ActivityRowLine {
    bool canExpand = false;
    bool isExpanded = false;
    bool isSelected = false;
    bool dimmed = false;
    std::optional<QDateTime> date;
    int height = 28;
    bool narrow = false;
};

/// One logged action. Its line: chevron, time (none for a step), symbol in its tint, the title
/// with the place's folder inline, chip, who (none for a step), and the size giving way to Show
/// and Retry or Undo while the pointer is over it.
class ActivityEntryRowPainter
{
public:
    ActivityEntryRowPainter(ActivityEntry entry, ActivityRowFacts facts, ActivityRowLine line, bool step = false);

    const ActivityEntry &entry() const { return m_entry; }
    const ActivityRowFacts &facts() const { return m_facts; }
    const ActivityRowLine &line() const { return m_line; }
    bool isStep() const { return m_step; }
    /// Muted: asked by the page, or the entry undone.
    bool isDimmed() const;
    std::optional<ActivityChip> chip() const;
    /// The buttons shown while the pointer is over the row, in order.
    QList<ActivityRowPart> buttons() const;
    /// The title: the summary with the place's phrase as folder icon and name, as parts
    /// (before, the folder's path, after); no folder for a plain summary.
    struct Title {
        QString before;
        std::optional<QString> folder;
        QString after;
    };
    Title titleParts() const;
    QString toolTip() const;
    /// The tooltip over a point: the who text over the actor label, the title's otherwise.
    QString toolTipAt(const QPoint &point, const QRect &rect) const;

    void paint(QPainter &painter, const QRect &rect, const ActivityRowState &state) const;
    QSize sizeHint() const;
    ActivityRowPart hitTest(const QPoint &point, const QRect &rect, const ActivityRowState &state) const;
    QString accessibleName() const;
    QString accessibleValue() const;
    /// Where a part is drawn in `rect` (tests, and the delegate's keyboard focus).
    QRect partRect(ActivityRowPart part, const QRect &rect) const;
    QRect titleRect(const QRect &rect) const;

private:
    /// What is worked out of the inputs once and kept with the laid-out texts; copies share it.
    ActivityRowCache &cache() const;

    ActivityEntry m_entry;
    ActivityRowFacts m_facts;
    ActivityRowLine m_line;
    bool m_step;
    std::shared_ptr<ActivityRowCache> m_cache;
};

/// The folded steps of one assistant session: "sparkles", "title · n changes", its chip, the
/// newest step's who, Show and Undo All.
class ActivitySessionRowPainter
{
public:
    ActivitySessionRowPainter(QList<ActivityEntry> steps, QList<ActivityRowFacts> facts, ActivityRowLine line);

    const QList<ActivityEntry> &steps() const { return m_steps; }
    const ActivityRowLine &line() const { return m_line; }
    bool allUndone() const;
    std::optional<ActivityChip> chip() const;
    bool canUndoAll() const;
    bool canShowFiles() const;
    QList<ActivityRowPart> buttons() const;

    void paint(QPainter &painter, const QRect &rect, const ActivityRowState &state) const;
    QSize sizeHint() const;
    ActivityRowPart hitTest(const QPoint &point, const QRect &rect, const ActivityRowState &state) const;
    QString accessibleName() const;
    QRect partRect(ActivityRowPart part, const QRect &rect) const;
    /// The newest step's who text over the actor label, nothing elsewhere.
    QString toolTipAt(const QPoint &point, const QRect &rect) const;

private:
    ActivityRowCache &cache() const;

    QList<ActivityEntry> m_steps;
    QList<ActivityRowFacts> m_facts;
    ActivityRowLine m_line;
    std::shared_ptr<ActivityRowCache> m_cache;
};

} // namespace wf
