#pragma once

#include "activity/ActivityInspectorActions.h"
#include "activity/widgets/ActivityRowPainters.h"
#include "activity/ActivityRowItem.h"
#include "activity/ActivitySpan.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

class QVariantAnimation;

namespace wf {

class ActivityListModel;
class ActivityPageModel;

/// Paints the Activity list's items through the row painters and the headers' own drawing, and
/// takes their clicks: a section header folds or unfolds, a row's chevron unfolds it, its Undo,
/// Show and Retry act, anywhere else selects it. No widget per row: only the few items with
/// more than a line (an unfolded row's files, a problem card's text and buttons, a running
/// transfer) carry one, placed by the view. GUI thread.
class ActivityListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ActivityListDelegate(ActivityPageModel *page, ActivityListModel *list, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// How long a section's chevron takes to turn when the section folds or unfolds.
    static constexpr int kChevronTurnMs = 180;
    /// Turns a section's chevron down (open) or back to the right, from where it stands.
    void turnChevron(const ActivitySpan::Kind &section, bool open);
    /// The turn of a section's chevron while it runs (degrees from pointing right), else none.
    QVariantAnimation *chevronTurn(const ActivitySpan::Kind &section) const { return m_turns.value(section); }

    /// The buttons an item's row offers (Show, Retry, Undo, Undo All), in order, where they are
    /// drawn in the item's `rect`; none for an item that is no row.
    QList<std::pair<ActivityRowPart, QRect>> buttonsOf(const QModelIndex &index, const QRect &rect) const;
    /// What a click on `part` of the item does; `widget` is the list. False when the item has
    /// no such part.
    bool act(const QModelIndex &index, ActivityRowPart part, QWidget *widget);

private:
    void updateSection(const ActivitySpan::Kind &section);

    QPointer<ActivityPageModel> m_page;
    QPointer<ActivityListModel> m_list;
    QHash<ActivitySpan::Kind, QVariantAnimation *> m_turns;
};

/// The Activity page's list: one item view over ActivityListModel, whose rows are built as they
/// scroll into view on both pages (they are painted, so building them all at once on Needs
/// Attention would buy nothing). Down and Up walk the rows the keyboard walks, Alt+Backspace
/// clears the filters. Screen readers read it through ActivityListAccessibility. GUI thread.
class ActivityListView : public QListView
{
    Q_OBJECT
public:
    ActivityListView(ActivityPageModel *page, QWidget *parent = nullptr);

    ActivityListModel *listModel() const { return m_list; }
    ActivityPageModel *page() const { return m_page; }
    /// What a problem card's buttons do for its row; the page gives them (the inspector's).
    void setActionsFor(std::function<ActivityInspectorActions(const ActivityRowItem &)> actionsFor);
    /// Room kept free above the first row, where the page lays something over the list's top
    /// (the undo toast): the rows start under it and scroll under nothing.
    void setTopRoom(int room);
    int topRoom() const { return viewportMargins().top(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Gives each running transfer its row, each unfolded row its files table and each problem
    /// card its text and buttons.
    void keepWidgetStates();
    void placeWidgets();
    /// Facts worked out later change the cards' buttons.
    void updateCards();
    /// A section that folded or unfolded since the last build turns its chevron.
    void turnChevrons();

    QPointer<ActivityPageModel> m_page;
    ActivityListModel *m_list = nullptr;
    std::function<ActivityInspectorActions(const ActivityRowItem &)> m_actionsFor;
    ActivityListDelegate *m_delegate = nullptr;
    QHash<ActivitySpan::Kind, bool> m_sectionsOpen;
    QSet<qint64> m_filesShownInFull; ///< entries whose files table showed every line before a reset
};

} // namespace wf
