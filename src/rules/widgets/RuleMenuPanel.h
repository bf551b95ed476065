#pragma once

#include "rules/RuleMenuEntry.h"
#include "ui/widgets/MenuKeyboard.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace wf {

/// One item of a rule chip's menu: the leading column (18 wide: the tint's 9 px dot, else the
/// symbol at 12 medium, else nothing), the title at 13, then at the trailing edge the detail at
/// 11 and the check mark, both secondary; padded 10 × 5 inside the panel's 5 px. A destructive
/// item is red, disabled or not; a disabled one has a secondary title, shows no hover and does
/// nothing. Under the pointer or the keys it sits on the theme's text colour at 8 %, radius 6.
/// A click or Return calls `choose`. GUI thread.
class RuleMenuRow : public QWidget, public MenuItemView
{
    Q_OBJECT
public:
    /// `checkable`: the menu marks a current choice, so every row is read as checked or not.
    RuleMenuRow(RuleMenuItem item, bool checkable, std::function<void()> choose, QWidget *parent = nullptr);

    const RuleMenuItem &item() const { return m_item; }
    bool isHovered() const { return m_hovered; }
    /// The title's colour as drawn now.
    QColor titleColor() const;
    /// The leading column's frame in the row; empty when the row has none.
    QRectF leadingRect() const;

    QSize sizeHint() const override;

    QString menuItemText() const override { return m_item.title; }
    std::optional<bool> menuItemChecked() const override;
    void setMenuHighlighted(bool highlighted) override;
    bool isMenuHighlighted() const override { return m_hovered; }
    void activateMenuItem() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RuleMenuItem m_item;
    bool m_checkable;
    std::function<void()> m_choose;
    bool m_hovered = false;
};

/// What a rule chip's menu shows, on the menu surface, `width` wide (wider when a row's title
/// needs it, up to two thirds of the screen) and as tall as its lines:
/// 5 px above and below, 1 px between lines. Headers in 10.5 semibold secondary (padded 15,
/// 6 above, 2 below), notes wrapping in 11 secondary (15, 6), dividers the platform line (10,
/// 4) and one RuleMenuRow per item. Choosing an enabled item calls `choose` with it. Screen
/// readers read headers and notes as static text. GUI thread.
class RuleMenuPanel : public MenuSurface
{
    Q_OBJECT
public:
    RuleMenuPanel(int width, const QList<RuleMenuEntry> &entries, std::function<void(const RuleMenuItem &)> choose,
                  QWidget *parent = nullptr);

    QList<RuleMenuRow *> rows() const { return m_rows; }
    /// The header and note labels, in order.
    QList<QLabel *> texts() const { return m_texts; }
    /// The number of dividers shown.
    int dividerCount() const { return m_dividers; }

private:
    QList<RuleMenuRow *> m_rows;
    QList<QLabel *> m_texts;
    int m_dividers = 0;
};

} // namespace wf
