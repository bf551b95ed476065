#pragma once

#include "activity/widgets/ActivityRowPainters.h"

#include <QtWidgets/QWidget>

#include <variant>

class QVariantAnimation;

namespace wf {

/// One painted row of the Activity list in a widget of its own: it draws the row, keeps its
/// hover and pressed state, follows its window's activity, turns mouse events into the row's
/// actions (a click selects, a double click opens, the chevron selects then toggles, a press
/// and release on one button calls it), and shows the unfolded detail of an entry below the
/// line (its receipt, then its files; indented 22 px for a step). The list's delegate does the
/// same for many rows; tests use this. GUI thread.
class ActivityRowHost : public QWidget
{
    Q_OBJECT
public:
    using Row = std::variant<ActivityEntryRowPainter, ActivitySessionRowPainter>;

    ActivityRowHost(Row row, ActivityRowActions actions, std::function<void()> undoAll = {}, QWidget *parent = nullptr);

    const Row &row() const { return m_row; }
    /// Shows `row` in place of the current one; the chevron turns when it unfolds or folds.
    void setRow(Row row);
    const ActivityRowState &state() const { return m_state; }
    /// The line's rectangle, above any detail.
    QRect lineRect() const;
    /// The unfolded detail, when there is one.
    QWidget *detail() const { return m_detail; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    ActivityRowPart partAt(const QPoint &point) const;
    void act(ActivityRowPart part);
    int lineHeight() const;

    Row m_row;
    ActivityRowActions m_actions;
    std::function<void()> m_undoAll;
    ActivityRowState m_state;
    QWidget *m_detail = nullptr;
    QVariantAnimation *m_turn = nullptr;
};

} // namespace wf
