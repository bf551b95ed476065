#pragma once

#include "drawer/ShelfService.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/PillButton.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QEasingCurve>
#include <QtCore/QHash>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QListView>
#include <QtWidgets/QToolButton>

#include <chrono>
#include <deque>
#include <memory>

class QLabel;
class QMenu;

namespace wf {

class AppState;
class IslandCircleButton;
class ThumbnailViewState;
class PillButton;

/// The animation of the Shelf's and the Drawer's views where no other is named.
inline constexpr std::chrono::milliseconds kShelfDefaultAnimation{250};
inline constexpr QEasingCurve::Type kShelfDefaultEasing = QEasingCurve::InOutQuad;
/// Opening and closing the Shelf's card.
inline constexpr std::chrono::milliseconds kShelfOpenAnimation{180};

/// The Shelf's items for its lists: one row per item in Shelf order, reset when the items
/// change, its rows' selected state following the Shelf's selection. GUI thread only.
class ShelfItemModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { UrlRole = Qt::UserRole + 1, SubtitleRole, MissingRole, SelectedRole };

    explicit ShelfItemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    /// Display: the name; accessible text: the name; accessible description: the subtitle, or
    /// "Missing" for an item whose file is gone.
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// "Missing", the subtitle of an item whose file is no longer at its place.
    static QString missingText();
};

/// The Shelf's tiles in the card: a lazy grid (a list view in icon mode) of 86 × 104 tiles that
/// paints only what is in view. A click selects (Ctrl or Shift extends), Space acts as a
/// plain click and Ctrl+Space as an extending one; the remove button at a selected or hovered
/// tile's corner takes the item off; a double click does no more than two clicks; a tile whose
/// file is there can be dragged out. GUI thread only.
class ShelfTileView : public QListView
{
    Q_OBJECT
public:
    static constexpr QSize kTileSize{86, 104};
    static constexpr int kSpacing = 12;
    static constexpr int kPadding = 14;
    static constexpr int kMaximumHeight = 248;
    static constexpr int kMinimumHeight = 124;

    explicit ShelfTileView(QWidget *parent = nullptr);

    /// Where the remove button of the tile at `index` sits, in the viewport.
    QRect removeButtonRect(const QModelIndex &index) const;
    /// The row under the pointer; -1 for none.
    int hoveredRow() const { return m_hovered; }
    /// Whether a file drag is over the tiles (the well is stroked with the accent).
    bool isDropTargeted() const { return m_dropTargeted; }
    /// How many tiles were painted by the last paint (tests: the grid is lazy).
    int paintedTileCount() const { return m_painted; }
    /// How many thumbnails the view keeps loaded (those of tiles painted lately, at most
    /// kMostThumbnails).
    int thumbnailCount() const { return int(m_thumbnails.size()); }
    static constexpr int kMostThumbnails = 200;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    /// Claims Delete and Backspace while a tile is current, before the window's keys see them.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncSelection();
    void setDropTargeted(bool targeted);
    /// The thumbnail of a tile's file, made when first painted; the oldest go past the limit.
    ThumbnailViewState &thumbnail(const ShelfService::Item &item);
    class Delegate;
    friend class Delegate;

    ShelfItemModel *m_model;
    int m_hovered = -1;
    bool m_dropTargeted = false;
    mutable int m_painted = 0;
    QPoint m_pressAt;
    QPersistentModelIndex m_pressed;
    QHash<QUrl, std::shared_ptr<ThumbnailViewState>> m_thumbnails;
    std::deque<QUrl> m_thumbnailOrder;
};

/// An item's picture: its thumbnail where it has a file record, else its icon. GUI thread only.
class ShelfThumb : public QWidget
{
    Q_OBJECT
public:
    ShelfThumb(const ShelfService::Item &item, int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    /// The icon of an item without a thumbnail: the cached one, else one made without
    /// resolving folders (stored when it may be kept). May read the disk once.
    static QPixmap iconFor(const ShelfService::Item &item, int size, double ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShelfService::Item m_item;
    int m_size;
};

/// "+N" after the capsule's thumbnails. GUI thread only.
class ShelfMore : public QWidget
{
    Q_OBJECT
public:
    ShelfMore(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }
    QString text() const;
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
};

/// "Move Here" in one capsule on the selection colour, with a menu part that also offers Copy
/// Here and Make Alias Here. Each places the Shelf into its window's active pane, read at the
/// click. Compact: 30 px high with an 18 px divider; otherwise 28 px and 16 px. GUI thread only.
class ShelfMoveButton : public QWidget
{
    Q_OBJECT
public:
    ShelfMoveButton(AppState *app, bool compact, QWidget *parent = nullptr);
    QToolButton *mainPart() const { return m_main; }
    QToolButton *menuPart() const { return m_menuPart; }
    QMenu *menu() const { return m_menu; }
    /// Enabled and opacity follow whether the Shelf has items (0.45 while empty).
    double drawnOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppState *m_app;
    bool m_compact;
    QToolButton *m_main;
    QToolButton *m_menuPart;
    QMenu *m_menu;
};

/// "Copy Here", a capsule in the card's secondary button style, as "Clear" beside it. GUI
/// thread only.
class ShelfCopyButton : public PillButton
{
    Q_OBJECT
public:
    ShelfCopyButton(AppState *app, QWidget *parent = nullptr);
};

/// Places the Shelf into `app`'s active pane with its key window's undo manager; beeps
/// without a pane.
void placeShelfIntoActivePane(AppState *app, ShelfService::Placement placement);

/// The floating Shelf collapsed into a pill in the window's bottom island row, while it holds
/// items: up to three thumbnails of the first items (then "+N"), the title over the summary,
/// the compact Move button and a round button that opens the card. 54 px high, on the solid
/// surface. Takes file drops. GUI thread only.
class ShelfCapsule : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kHeight = 54;
    static constexpr int kThumbs = 3;

    explicit ShelfCapsule(AppState *app, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    /// 1.04 while a file drag is over it, else 1.
    double scale() const { return m_dropTargeted ? 1.04 : 1.0; }
    QList<ShelfThumb *> thumbs() const;
    ShelfMore *more() const;
    ShelfMoveButton *moveButton() const { return m_move; }
    IslandCircleButton *openButton() const { return m_open; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppState *m_app;
    QWidget *m_thumbRow;
    QLabel *m_summary;
    ShelfMoveButton *m_move;
    IslandCircleButton *m_open;
    bool m_dropTargeted = false;
};

/// The floating Shelf opened in the window's bottom island row: a card 520 to 900 px wide on
/// the solid surface, corner radius 22, with its header, its tiles (or the invitation to drag
/// files here), its footer and a grabber that closes it. Takes file drops. GUI thread only.
class ShelfCard : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 520;
    static constexpr int kIdealWidth = 900;

    explicit ShelfCard(AppState *app, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    ShelfTileView *tiles() const { return m_tiles; }
    QWidget *tileArea() const { return m_area; }
    ShelfMoveButton *moveButton() const { return m_move; }
    ShelfCopyButton *copyButton() const { return m_copy; }
    PillButton *clearButton() const { return m_clear; }

protected:
    /// Escape, when nothing inside took it, closes the card and hands the keyboard back to the pane.
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void refresh();

    AppState *m_app;
    QLabel *m_summary;
    QWidget *m_area;
    ShelfTileView *m_tiles;
    QWidget *m_emptyNote;
    ShelfMoveButton *m_move;
    ShelfCopyButton *m_copy;
    PillButton *m_clear;
};

/// Drags one item off the Shelf from `source`: the watch for its file starts at once, the drag
/// carries its file URL and offers Copy, Move and Link to other applications (proposing Copy),
/// Copy and Move inside Wrenfold. Nothing for a missing item. Returns once the drag is over.
void dragShelfItemOut(QWidget *source, const ShelfService::Item &item);

/// What every form of the Shelf does with a drag: it takes only what ShelfDrop takes, with the
/// action ShelfDrop answers (never Move). Answers whether the event was accepted.
bool acceptShelfDrag(QDropEvent *event);

} // namespace wf
