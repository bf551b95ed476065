#pragma once

#include "drawer/ShelfService.h"
#include "ui/widgets/FloatingSurface.h"

#include <QtWidgets/QAbstractButton>

class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace wf {

class AppState;
class ShelfCopyButton;

/// One button of the rail's column: a symbol (or a file's picture) in a 46 px wide slot, its
/// tooltip its accessible name; an optional count badge. GUI thread only.
class RailSlot : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 40;

    RailSlot(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    /// The badge's number; none while 0.
    void setBadge(int count);
    int badge() const { return m_badge; }
    /// A text instead of a symbol ("+N").
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    /// Draws the face: the symbol, the label or (subclasses) a picture.
    virtual void paintFace(QPainter &painter);
    bool m_hovered = false;

private:
    QString m_symbol;
    QString m_label;
    int m_badge = 0;
};

/// A file's slot: the item's 22 px picture, its name as tooltip. A click toggles the list; a
/// drag carries the file out. GUI thread only.
class RailFileSlot : public RailSlot
{
    Q_OBJECT
public:
    RailFileSlot(const ShelfService::Item &item, QWidget *parent = nullptr);
    const QUrl &url() const { return m_item.url; }
    /// "Take off the Shelf", shown while the slot is hovered.
    QAbstractButton *removeButton() const;

protected:
    void paintFace(QPainter &painter) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    ShelfService::Item m_item;
    QPoint m_pressAt;
    QToolButton *m_remove;
};

/// A 46 px wide group of slots on a capsule surface. GUI thread only.
class RailGroup : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 46;
    static constexpr int kPadding = 3;
    explicit RailGroup(QWidget *parent = nullptr);
    void add(QWidget *slot);
    /// Its height with `slots` slots.
    static int heightFor(int slots) { return 2 * kPadding + slots * RailSlot::kHeight; }

private:
    QVBoxLayout *m_column;
};

/// One item in the rail's list: picture, name and subtitle ("Missing" once its file is gone);
/// a click selects (Ctrl or Shift extends), Space too (Ctrl+Space extends); the remove button
/// shows while hovered. Its accessible name is the item's name, its description the subtitle,
/// and it reads as selected while selected. GUI thread only.
class ShelfRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    ShelfRow(const ShelfService::Item &item, QWidget *parent = nullptr);
    const QUrl &url() const { return m_item.url; }
    bool isSelected() const;
    QString subtitle() const;
    QAbstractButton *removeButton() const { return m_remove; }
    QSize sizeHint() const override { return {280, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    ShelfService::Item m_item;
    QAbstractButton *m_remove;
    bool m_hovered = false;
    QPoint m_pressAt;
};

/// The rail's list, left of the column while the Shelf is open: the header, the rows (at most
/// 320 px high, then scrolling) and Copy Here and Move Here. 290 px wide. GUI thread only.
class ShelfRailList : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 290;
    static constexpr int kMostRowsHeight = 320;
    explicit ShelfRailList(AppState *app, QWidget *parent = nullptr);
    QList<ShelfRow *> rows() const;
    QSize sizeHint() const override;

private:
    void refresh();
    QLabel *m_summary;
    QScrollArea *m_scroll;
    QWidget *m_rows;
};

/// The Shelf in its rail form over the trailing edge of the panes while the Shelf sits at the
/// right edge: the column (the Shelf slot with its count badge, the file slots, the actions
/// and the menu) and, while the Shelf is open, the list to its left. Takes file drops on the
/// column. GUI thread only.
class ShelfRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int railWidth = RailGroup::kWidth;
    /// Between the rail and the trailing edge of the panes.
    static constexpr int trailingPadding = 12;
    static constexpr int kGroupSpacing = 8;
    /// How far the rail grows leftward while its list is open.
    static constexpr int kListOffset = ShelfRailList::kWidth + 10;

    explicit ShelfRail(AppState *app, QWidget *parent = nullptr);

    /// From the Shelf's state alone, so that a host laying out on the same change reads the
    /// new size.
    QSize sizeHint() const override;
    RailSlot *shelfSlot() const { return m_shelfSlot; }
    QList<RailFileSlot *> fileSlots() const;
    /// The "+N" slot; none with four items or fewer.
    RailSlot *overflowSlot() const { return m_overflow; }
    QList<RailSlot *> actionSlots() const;
    QMenu *menu() const { return m_menu; }
    ShelfRailList *list() const { return m_list; }
    /// 1.04 while a file drag is over the column.
    double scale() const { return m_dropTargeted ? 1.04 : 1.0; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void refresh();
    void layOut();
    void fillMenu();

    AppState *m_app;
    QWidget *m_column;
    RailSlot *m_shelfSlot;
    RailGroup *m_files;
    RailSlot *m_overflow = nullptr;
    RailGroup *m_actions;
    RailGroup *m_more;
    QMenu *m_menu;
    ShelfRailList *m_list = nullptr;
    bool m_dropTargeted = false;
};

} // namespace wf
