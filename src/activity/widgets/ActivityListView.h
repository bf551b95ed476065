#pragma once

#include "activity/ActivityRowItem.h"

#include <QtCore/QPointer>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

namespace wf {

class ActivityListModel;
class ActivityPageModel;

/// Paints the Activity list's items through the row painters and the headers' own drawing, and
/// takes their clicks: a section header folds or unfolds, a row's chevron unfolds it, its Undo,
/// Show and Retry act, anywhere else selects it. No widget per row. GUI thread.
class ActivityListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    /// A problem card's explanation and its button row below the row itself.
    static constexpr int kExplanationHeight = 20;
    static constexpr int kButtonRowHeight = 34;
    /// The buttons of a problem card, leading first.
    enum class ProblemButton { retry, copyElsewhere, dismiss };
    struct ProblemButtonPlace {
        ProblemButton button;
        QString title;
        QRect rect;
        bool prominent = false;
    };
    /// Where a card's buttons sit in its item's rect: "Retry %1" (its failed items not cancelled)
    /// and "Copy to Another Location…" when the facts allow them, "Dismiss" always.
    static QList<ProblemButtonPlace> problemButtons(const ActivityEntry &entry, const ActivityRowFacts &facts, const QRect &rect);

    ActivityListDelegate(ActivityPageModel *page, ActivityListModel *list, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    void paintProblem(QPainter &painter, const ActivityEntry &entry, const ActivityRowFacts &facts, const QRect &rect) const;

    QPointer<ActivityPageModel> m_page;
    QPointer<ActivityListModel> m_list;
};

/// The Activity page's list: one item view over ActivityListModel, whose rows are built as they
/// scroll into view on both pages (they are painted, so building them all at once on Needs
/// Attention would buy nothing). Down and Up walk the rows the keyboard walks, Alt+Backspace
/// clears the filters. GUI thread.
class ActivityListView : public QListView
{
    Q_OBJECT
public:
    ActivityListView(ActivityPageModel *page, QWidget *parent = nullptr);

    ActivityListModel *listModel() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Gives each running transfer its row and each unfolded row its files table.
    void placeWidgets();

    QPointer<ActivityPageModel> m_page;
    ActivityListModel *m_list = nullptr;
};

} // namespace wf
