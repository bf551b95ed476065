#pragma once

#include "window/SearchMenuModel.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

class QVBoxLayout;

namespace wf {

class BrowserState;
class TagDotButton;

/// One row of the search menu: its symbol or tag circle, title, tag dots or check mark and
/// detail, 28 px high on a rounded fill while it is lit (highlighted or under the pointer).
/// Pressing it performs its action; hovering never moves the model's highlight. GUI thread.
class SearchMenuRowView : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;

    SearchMenuRowView(SearchMenuModel *menu, BrowserState *state, QWidget *parent);

    void setRow(const SearchMenuModel::Row &row, bool highlighted);
    const SearchMenuModel::Row &row() const { return m_row; }
    bool isHighlighted() const { return m_highlighted; }
    bool isHovered() const { return m_hovered; }
    bool isLit() const { return m_highlighted || m_hovered; }
    /// The seven dots of the Tags row; empty on other rows.
    QList<TagDotButton *> tagDots() const { return m_dots; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeDots();

    QPointer<SearchMenuModel> m_menu;
    QPointer<BrowserState> m_state;
    SearchMenuModel::Row m_row;
    bool m_highlighted = false;
    bool m_hovered = false;
    QList<TagDotButton *> m_dots;
};

/// The search menu's panel: the rows of the model's current page, each group under its
/// heading, 360 px wide plus 6 px padding, rows 1 px apart, on a menu surface of radius 12.
/// A heading on a sub-page shows a back chevron and returns to the root page. Neither the
/// panel nor its children take the focus, so keys stay in the search field. GUI thread.
class SearchMenuView : public MenuSurface
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 360;
    static constexpr int padding = 6;

    SearchMenuView(SearchMenuModel *menu, BrowserState *state, QWidget *parent);

    /// Shows the model's rows now: rows that stay keep their widgets (and their hover).
    void rebuild();
    QList<SearchMenuRowView *> rowViews() const { return m_rowViews; }
    SearchMenuRowView *rowView(const QString &id) const;
    /// The section headings shown, in order.
    QList<QAbstractButton *> headings() const { return m_headings; }

private:
    QPointer<SearchMenuModel> m_menu;
    QPointer<BrowserState> m_state;
    QVBoxLayout *m_layout = nullptr;
    QList<SearchMenuRowView *> m_rowViews;
    QList<QAbstractButton *> m_headings;
    QStringList m_shape; ///< ids and headings of what is built, to see whether a rebuild is needed
};

} // namespace wf
