#include "drawer/widgets/ShelfIsland.h"

#include "app/AppState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "model/icons/FileIcons.h"
#include "operations/PendingDrop.h"
#include "operations/ShelfDrop.h"
#include "operations/ShelfPlacement.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/Beep.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/ListItemAccessibility.h"
#include "views/SymbolPixmap.h"
#include "views/ThumbnailViewState.h"
#include "views/widgets/PaneKeyboard.h"
#include "views/widgets/ThumbnailView.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>

namespace wf {

// ---- Drops ------------------------------------------------------------------------------------

bool acceptShelfDrag(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const Qt::DropAction action = ShelfDrop::dropAction(event->possibleActions());
    if (!data || action == Qt::IgnoreAction || !ShelfDrop::acceptsDrag(*data)) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void dragShelfItemOut(QWidget *source, const ShelfService::Item &given)
{
    if (given.isMissing)
        return;
    const ShelfService::Item item = given; // the Shelf may change while the drag runs
    ShelfService::shared().removeWhenGone(item.url);
    auto *data = new QMimeData;
    data->setUrls({item.url});
    PendingDrop::writeInAppActions(*data, Qt::CopyAction | Qt::MoveAction);
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(ShelfThumb::iconFor(item, 32, source->devicePixelRatioF()));
    const QPointer<QDrag> running(drag);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    handleDragEnded(action, !running || running->target() == nullptr);
}

void placeShelfIntoActivePane(AppState *app, ShelfService::Placement placement)
{
    BrowserState *pane = app ? app->activeBrowser() : nullptr;
    if (!pane) {
        platform::beep();
        return;
    }
    ShelfPlacement::placeIntoActivePane(placement, pane, app->keyWindowUndoManager());
}

// ---- The model --------------------------------------------------------------------------------

ShelfItemModel::ShelfItemModel(QObject *parent)
    : QAbstractListModel(parent)
{
    ShelfService &shelf = ShelfService::shared();
    connect(&shelf, &ShelfService::itemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&shelf, &ShelfService::selectionChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    });
}

int ShelfItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ShelfService::shared().items().size());
}

QString ShelfItemModel::missingText()
{
    //: Shelf item whose file is no longer at its place
    return tr("Missing");
}

QVariant ShelfItemModel::data(const QModelIndex &index, int role) const
{
    const QList<ShelfService::Item> &items = ShelfService::shared().items();
    if (!index.isValid() || index.row() >= items.size())
        return {};
    const ShelfService::Item &item = items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: return item.name;
    case Qt::AccessibleDescriptionRole:
    case SubtitleRole: return item.isMissing ? missingText() : item.subtitle;
    case UrlRole: return item.url;
    case MissingRole: return item.isMissing;
    case SelectedRole: return ShelfService::shared().selection().contains(item.url);
    default: return {};
    }
}

Qt::ItemFlags ShelfItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.data(MissingRole).toBool())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

// ---- Thumbnails -------------------------------------------------------------------------------

QPixmap ShelfThumb::iconFor(const ShelfService::Item &item, int size, double ratio)
{
    IconImage icon;
    if (item.file) {
        icon = FileIcons::icon(*item.file);
    } else if (std::optional<IconImage> cached = FileIcons::cachedIcon(item.url)) {
        icon = *cached;
    } else {
        const FileIcons::MadeIcon made = FileIcons::makeIcon(item.url, false, std::nullopt);
        if (made.cacheable)
            FileIcons::storeIcon(made.icon, item.url);
        icon = made.icon;
    }
    const QPixmap pixmap = icon.toIcon().pixmap(QSize(size, size), ratio);
    return pixmap;
}

ShelfThumb::ShelfThumb(const ShelfService::Item &item, int size, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_size(size)
{
    setObjectName(QStringLiteral("shelf.thumb"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (item.file) {
        auto *view = new ThumbnailView(size, this);
        view->setItem(item.file);
        view->setGeometry(rect());
    }
}

void ShelfThumb::paintEvent(QPaintEvent *)
{
    if (m_item.file)
        return; // the thumbnail view draws it
    QPainter painter(this);
    if (m_item.isMissing)
        painter.setOpacity(0.45);
    painter.drawPixmap(rect(), iconFor(m_item, m_size, devicePixelRatioF()));
}

ShelfMore::ShelfMore(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setObjectName(QStringLiteral("shelf.more"));
    setFixedSize(30, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ShelfMore::text() const
{
    return QStringLiteral("+") + QString::number(m_count);
}

void ShelfMore::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    painter.setPen(paneState::secondaryText());
    painter.setFont(paneState::font(this, 11, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Move and Copy ----------------------------------------------------------------------------

namespace {

QToolButton *flatButton(const QString &symbol, const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setIcon(QIcon(symbolPixmap(symbol, 12, Qt::white, parent->devicePixelRatioF(), true)));
    button->setText(title);
    button->setToolButtonStyle(title.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; padding: 0 8px; }"
                                         "QToolButton:focus { outline: 1px solid white; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

QString moveHereText() { return ShelfMoveButton::tr("Move Here"); }
QString copyHereText() { return ShelfMoveButton::tr("Copy Here"); }

} // namespace

ShelfMoveButton::ShelfMoveButton(AppState *app, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("shelf.move"));
    setFixedHeight(compact ? 30 : 28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    m_main = flatButton(QStringLiteral("arrow.down"), moveHereText(), this);
    m_main->setObjectName(QStringLiteral("shelf.move.main"));
    m_main->setAccessibleName(moveHereText());
    m_main->setFont(paneState::font(this, 12, QFont::DemiBold));
    m_menuPart = flatButton(QStringLiteral("chevron.down"), QString(), this);
    m_menuPart->setObjectName(QStringLiteral("shelf.move.menu"));
    //: Shelf: the menu of the Move Here button
    m_menuPart->setAccessibleName(tr("More Placements"));
    m_menuPart->setToolTip(m_menuPart->accessibleName());
    m_menu = new QMenu(this);
    const auto place = [this](ShelfService::Placement placement) { placeShelfIntoActivePane(m_app, placement); };
    connect(m_menu->addAction(moveHereText()), &QAction::triggered, this, [place] { place(ShelfService::Placement::move); });
    connect(m_menu->addAction(copyHereText()), &QAction::triggered, this, [place] { place(ShelfService::Placement::copy); });
    connect(m_menu->addAction(tr("Make Alias Here")), &QAction::triggered, this, [place] { place(ShelfService::Placement::alias); });
    m_menuPart->setMenu(m_menu);
    m_menuPart->setPopupMode(QToolButton::InstantPopup);
    connect(m_main, &QToolButton::clicked, this, [place] { place(ShelfService::Placement::move); });
    row->addWidget(m_main);
    row->addSpacing(1);
    row->addWidget(m_menuPart);

    const auto follow = [this] { setEnabled(!ShelfService::shared().items().isEmpty()); };
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, follow);
    follow();
}

double ShelfMoveButton::drawnOpacity() const
{
    return isEnabled() ? 1.0 : 0.45;
}

void ShelfMoveButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ShelfMoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::selection());
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The divider between the two parts.
    const int divider = m_compact ? 18 : 16;
    const int x = m_menuPart->geometry().left() - 1;
    painter.setPen(QPen(ControlColors::withOpacity(Qt::white, 0.35), 1));
    painter.drawLine(QPointF(x + 0.5, (height() - divider) / 2.0), QPointF(x + 0.5, (height() + divider) / 2.0));
}

ShelfCopyButton::ShelfCopyButton(AppState *app, QWidget *parent)
    : PillButton(copyHereText(), PillButton::Style::secondary, parent)
{
    setObjectName(QStringLiteral("shelf.copy"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(copyHereText());
    connect(this, &QAbstractButton::clicked, this, [app] { placeShelfIntoActivePane(app, ShelfService::Placement::copy); });
    const auto follow = [this] { setEnabled(!ShelfService::shared().items().isEmpty()); };
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, follow);
    follow();
}

// ---- Tiles ------------------------------------------------------------------------------------

class ShelfTileView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(ShelfTileView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return kTileSize; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++m_view->m_painted;
        const QList<ShelfService::Item> &items = ShelfService::shared().items();
        if (index.row() >= items.size())
            return;
        const ShelfService::Item &item = items.at(index.row());
        const bool selected = index.data(ShelfItemModel::SelectedRole).toBool();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (item.isMissing)
            painter->setOpacity(0.45);
        const QRect tile(option.rect.topLeft(), kTileSize);
        const QRectF thumb(tile.left() + (tile.width() - 56) / 2.0, tile.top() + 6, 56, 56);
        if (selected) {
            painter->setPen(QPen(paneState::accent(), 2));
            painter->setBrush(ControlColors::withOpacity(paneState::accent(), 0.15));
            painter->drawRoundedRect(thumb.adjusted(-4, -4, 4, 4), 10, 10);
        }
        if (item.file && !item.isMissing)
            m_view->thumbnail(item).paint(*painter, thumb);
        else
            painter->drawPixmap(thumb.toRect(), ShelfThumb::iconFor(item, 56, m_view->devicePixelRatioF()));
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(paneState::font(m_view, 11, QFont::Medium));
        const QRect nameRect(tile.left() + 2, tile.top() + 66, tile.width() - 4, 16);
        painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(item.name, Qt::ElideMiddle, nameRect.width()));
        painter->setPen(paneState::secondaryText());
        painter->setFont(paneState::font(m_view, 10));
        painter->drawText(QRect(tile.left() + 2, tile.top() + 83, tile.width() - 4, 14), Qt::AlignHCenter | Qt::AlignVCenter,
                          item.isMissing ? ShelfItemModel::missingText() : item.subtitle);
        if (option.state.testFlag(QStyle::State_HasFocus) && m_view->hasFocus()) {
            painter->setOpacity(1);
            painter->setPen(QPen(paneState::accent(), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 8, 8);
        }
        // The remove button, while selected or hovered; it works on missing items too.
        if (selected || m_view->m_hovered == index.row()) {
            painter->setOpacity(1);
            const QRect remove = m_view->removeButtonRect(index);
            painter->setPen(Qt::NoPen);
            painter->setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.7));
            painter->drawEllipse(remove);
            painter->drawPixmap(remove.adjusted(4, 4, -4, -4), symbolPixmap(QStringLiteral("xmark"), 8, Qt::white, m_view->devicePixelRatioF(), true));
        }
        painter->restore();
    }

private:
    ShelfTileView *m_view;
};

ShelfTileView::ShelfTileView(QWidget *parent)
    : QListView(parent)
    , m_model(new ShelfItemModel(this))
{
    setObjectName(QStringLiteral("shelf.tiles"));
    //: Shelf: the list of items on the Shelf, for screen readers
    setAccessibleName(tr("Shelf items"));
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setGridSize(QSize(kTileSize.width() + kSpacing, kTileSize.height() + kSpacing));
    setSpacing(0);
    setViewportMargins(kPadding, kPadding, kPadding - kSpacing, kPadding - kSpacing);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    keepCurrentRowWhileFocused(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        syncSelection();
        updateGeometry();
    });
    connect(&ShelfService::shared(), &ShelfService::selectionChanged, this, &ShelfTileView::syncSelection);
    syncSelection();
}

void ShelfTileView::syncSelection()
{
    // The view's selection mirrors the Shelf's, so that screen readers hear the selected state.
    QItemSelection selection;
    const QSet<QUrl> &selected = ShelfService::shared().selection();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (selected.contains(m_model->index(row).data(ShelfItemModel::UrlRole).toUrl()))
            selection.select(m_model->index(row), m_model->index(row));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

ThumbnailViewState &ShelfTileView::thumbnail(const ShelfService::Item &item)
{
    if (const auto found = m_thumbnails.constFind(item.url); found != m_thumbnails.cend())
        return **found;
    while (m_thumbnailOrder.size() >= std::size_t(kMostThumbnails)) {
        m_thumbnails.remove(m_thumbnailOrder.front());
        m_thumbnailOrder.pop_front();
    }
    auto state = std::make_shared<ThumbnailViewState>(56);
    state->setOnChange([viewport = QPointer<QWidget>(viewport())] {
        if (viewport)
            viewport->update();
    });
    state->setItem(item.file);
    m_thumbnailOrder.push_back(item.url);
    m_thumbnails.insert(item.url, state);
    return *state;
}

QRect ShelfTileView::removeButtonRect(const QModelIndex &index) const
{
    const QRect tile = visualRect(index);
    return {tile.left() + 12 - 5, tile.top() + 2 - 5, 18, 18};
}

QSize ShelfTileView::sizeHint() const
{
    const int width = std::max(viewport()->width(), ShelfCard::kMinimumWidth - 28);
    const int columns = std::max(1, (width - kPadding) / (kTileSize.width() + kSpacing));
    const int count = m_model->rowCount();
    const int rows = (count + columns - 1) / columns;
    const int content = rows * kTileSize.height() + std::max(0, rows - 1) * kSpacing + 2 * kPadding;
    return {QListView::sizeHint().width(), std::clamp(content, kMinimumHeight, kMaximumHeight)};
}

void ShelfTileView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    updateGeometry();
}

void ShelfTileView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressAt = event->position().toPoint();
    m_pressed = index;
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    setCurrentIndex(index);
    setFocus(Qt::MouseFocusReason);
    const QUrl url = index.data(ShelfItemModel::UrlRole).toUrl();
    const bool selected = index.data(ShelfItemModel::SelectedRole).toBool();
    if ((selected || m_hovered == index.row()) && removeButtonRect(index).contains(m_pressAt)) {
        m_pressed = QModelIndex();
        ShelfService::shared().remove(url);
        return;
    }
    const bool extending = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    ShelfService::shared().select(url, extending);
}

void ShelfTileView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Nothing opens: the second click is a click.
    mousePressEvent(event);
}

void ShelfTileView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex hovered = indexAt(event->position().toPoint());
    const int row = hovered.isValid() ? hovered.row() : -1;
    if (row != m_hovered) {
        m_hovered = row;
        viewport()->update();
    }
    if ((event->buttons() & Qt::LeftButton) && m_pressed.isValid()
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        m_pressed = QModelIndex();
    }
}

void ShelfTileView::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = QModelIndex();
}

void ShelfTileView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    m_hovered = -1;
    viewport()->update();
}

bool ShelfTileView::event(QEvent *event)
{
    // Removing the current tile is this view's Backspace, not the window's going back.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && currentIndex().isValid()) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void ShelfTileView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        ShelfService::shared().select(currentIndex().data(ShelfItemModel::UrlRole).toUrl(),
                                      event->modifiers().testFlag(Qt::ControlModifier));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (currentIndex().isValid()) {
            ShelfService::shared().remove(currentIndex().data(ShelfItemModel::UrlRole).toUrl());
            event->accept();
            return;
        }
    }
    // Arrows move the focus ring, never the selection.
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex() != before)
        syncSelection();
}

void ShelfTileView::paintEvent(QPaintEvent *event)
{
    m_painted = 0;
    QListView::paintEvent(event);
}

void ShelfTileView::startDrag(Qt::DropActions)
{
    const QModelIndex index = m_pressed.isValid() ? QModelIndex(m_pressed) : currentIndex();
    const QList<ShelfService::Item> &items = ShelfService::shared().items();
    if (!index.isValid() || index.row() >= items.size())
        return;
    dragShelfItemOut(this, items.at(index.row()));
}

void ShelfTileView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    viewport()->update();
    // The well behind the tiles draws the highlight.
    if (parentWidget())
        parentWidget()->update();
}

void ShelfTileView::dragEnterEvent(QDragEnterEvent *event)
{
    setDropTargeted(acceptShelfDrag(event));
}

void ShelfTileView::dragMoveEvent(QDragMoveEvent *event)
{
    acceptShelfDrag(event);
}

void ShelfTileView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    event->accept();
}

void ShelfTileView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    if (!acceptShelfDrag(event))
        return;
    ShelfDrop::receive(*event->mimeData());
}

// ---- Capsule ----------------------------------------------------------------------------------

ShelfCapsule::ShelfCapsule(AppState *app, QWidget *parent)
    : SolidSurface(AnyInsettableShape::capsule(), true, parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("shelf.capsule"));
    //: Shelf: the collapsed Shelf in the bottom island, for screen readers
    setAccessibleName(tr("Shelf"));
    setAcceptDrops(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(10);
    m_thumbRow = new QWidget(this);
    m_thumbRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *thumbs = new QHBoxLayout(m_thumbRow);
    thumbs->setContentsMargins(0, 0, 0, 0);
    thumbs->setSpacing(-4);
    row->addWidget(m_thumbRow);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->addStretch(1);
    QLabel *title = paneState::title(tr("Shelf"), 13, this);
    title->setFont(paneState::font(this, 13, QFont::DemiBold));
    title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(title);
    m_summary = paneState::secondary(QString(), 11, QStringLiteral("shelf.summary"), this);
    column->addWidget(m_summary);
    column->addStretch(1);
    row->addLayout(column);
    m_move = new ShelfMoveButton(app, true, this);
    row->addWidget(m_move, 0, Qt::AlignVCenter);
    m_open = new IslandCircleButton(QStringLiteral("chevron.up"), tr("Open Shelf"), std::nullopt, this);
    m_open->setObjectName(QStringLiteral("shelf.open"));
    m_open->setFocusPolicy(Qt::StrongFocus);
    connect(m_open, &QAbstractButton::clicked, this, [] { ShelfService::shared().setExpanded(true); });
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &ShelfCapsule::refresh);
    refresh();
}

QSize ShelfCapsule::sizeHint() const
{
    return {layout()->sizeHint().width(), kHeight};
}

QList<ShelfThumb *> ShelfCapsule::thumbs() const
{
    return m_thumbRow->findChildren<ShelfThumb *>(Qt::FindDirectChildrenOnly);
}

ShelfMore *ShelfCapsule::more() const
{
    return m_thumbRow->findChild<ShelfMore *>(QString(), Qt::FindDirectChildrenOnly);
}

void ShelfCapsule::refresh()
{
    const QList<ShelfService::Item> &items = ShelfService::shared().items();
    QLayout *row = m_thumbRow->layout();
    while (QLayoutItem *old = row->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(kThumbs, items.size()); ++i)
        row->addWidget(new ShelfThumb(items.at(i), i == 0 ? 34 : 30, m_thumbRow));
    if (items.size() > kThumbs)
        row->addWidget(new ShelfMore(int(items.size() - kThumbs), m_thumbRow));
    m_thumbRow->setVisible(!items.isEmpty());
    m_summary->setText(ShelfService::shared().summary());
    updateGeometry();
}

void ShelfCapsule::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ShelfService::shared().setExpanded(true);
}

void ShelfCapsule::dragEnterEvent(QDragEnterEvent *event)
{
    m_dropTargeted = acceptShelfDrag(event);
    update();
}

void ShelfCapsule::dragMoveEvent(QDragMoveEvent *event)
{
    acceptShelfDrag(event);
}

void ShelfCapsule::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropTargeted = false;
    update();
    event->accept();
}

void ShelfCapsule::dropEvent(QDropEvent *event)
{
    m_dropTargeted = false;
    update();
    if (acceptShelfDrag(event))
        ShelfDrop::receive(*event->mimeData());
}

void ShelfCapsule::paintEvent(QPaintEvent *event)
{
    SolidSurface::paintEvent(event);
    if (!m_dropTargeted)
        return;
    // Grown a little while a file drag is over it: drawn as an accent ring at the edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(paneState::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
}

// ---- Card -------------------------------------------------------------------------------------

namespace {

/// The faint well behind the tiles: the text colour at 0.05, stroked with the accent while a
/// file drag is over it.
class TileWell : public QWidget
{
public:
    TileWell(ShelfTileView *tiles, QWidget *parent)
        : QWidget(parent)
        , m_tiles(tiles)
    {
        setObjectName(QStringLiteral("shelf.well"));
        setMinimumHeight(ShelfTileView::kMinimumHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.05));
        if (m_tiles->isDropTargeted())
            painter.setPen(QPen(paneState::accent(), 2));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }

private:
    ShelfTileView *m_tiles;
};

/// The 36 × 5 capsule in a 120 × 12 area at the card's top that closes it.
class Grabber : public QAbstractButton
{
public:
    explicit Grabber(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("shelf.grabber"));
        setFixedSize(120, 12);
        setToolTip(ShelfCard::tr("Close Shelf"));
        setAccessibleName(toolTip());
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(paneState::accent(), 1) : Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.25));
        painter.drawRoundedRect(QRectF((width() - 36) / 2.0, (height() - 5) / 2.0, 36, 5), 2.5, 2.5);
    }
};

} // namespace

ShelfCard::ShelfCard(AppState *app, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(22), true, parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("shelf.card"));
    //: Shelf: the opened Shelf in the bottom island, for screen readers
    setAccessibleName(tr("Shelf"));
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kIdealWidth);
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 2, 14, 14);
    column->setSpacing(10);
    auto *grabber = new Grabber(this);
    connect(grabber, &QAbstractButton::clicked, this, [] { ShelfService::shared().setExpanded(false); });
    column->addWidget(grabber, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(paneState::symbol(QStringLiteral("tray.fill"), 13, paneState::accent(), this));
    QLabel *title = paneState::title(tr("Shelf"), 14, this);
    title->setFont(paneState::font(this, 14, QFont::Bold));
    header->addWidget(title);
    m_summary = paneState::secondary(QString(), 12, QStringLiteral("shelf.summary"), this);
    header->addWidget(m_summary);
    header->addStretch(1);
    auto *toEdge = new IslandCircleButton(QStringLiteral("sidebar.right"), tr("Move the Shelf to the right edge"), std::nullopt, this);
    toEdge->setObjectName(QStringLiteral("shelf.toEdge"));
    toEdge->setFocusPolicy(Qt::StrongFocus);
    connect(toEdge, &QAbstractButton::clicked, this, [] {
        // One change: the rail takes over, closed.
        ShelfService &shelf = ShelfService::shared();
        shelf.setExpanded(false);
        shelf.setPosition(ShelfService::Position::rightEdge);
    });
    header->addWidget(toEdge);
    auto *close = new IslandCircleButton(QStringLiteral("chevron.down"), tr("Close Shelf"), std::nullopt, this);
    close->setObjectName(QStringLiteral("shelf.close"));
    close->setFocusPolicy(Qt::StrongFocus);
    connect(close, &QAbstractButton::clicked, this, [] { ShelfService::shared().setExpanded(false); });
    header->addWidget(close);
    column->addLayout(header);

    m_tiles = new ShelfTileView(this);
    m_area = new TileWell(m_tiles, this);
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(m_tiles);
    m_tiles->setParent(m_area);
    m_emptyNote = new QWidget(m_area);
    m_emptyNote->setObjectName(QStringLiteral("shelf.emptyNote"));
    QVBoxLayout *emptyStack = paneState::centredStack(m_emptyNote, 6);
    emptyStack->setContentsMargins(20, 20, 20, 20);
    emptyStack->addWidget(paneState::symbol(QStringLiteral("tray"), 24, paneState::tertiaryText(), m_emptyNote), 0, Qt::AlignHCenter);
    emptyStack->addWidget(paneState::detail(tr("Drag files here to collect them from anywhere, then drop them all at once."),
                                            12, QStringLiteral("shelf.empty"), m_emptyNote),
                          0, Qt::AlignHCenter);
    areaLayout->addWidget(m_emptyNote);
    column->addWidget(m_area);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_clear = new PillButton(tr("Clear"), PillButton::Style::secondary, this);
    m_clear->setObjectName(QStringLiteral("shelf.clear"));
    m_clear->setAccessibleName(tr("Clear"));
    m_clear->setFocusPolicy(Qt::StrongFocus);
    connect(m_clear, &QAbstractButton::clicked, this, [] { ShelfService::shared().clear(); });
    footer->addWidget(m_clear);
    footer->addStretch(1);
    m_copy = new ShelfCopyButton(app, this);
    footer->addWidget(m_copy);
    m_move = new ShelfMoveButton(app, false, this);
    footer->addWidget(m_move);
    column->addLayout(footer);

    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &ShelfCard::refresh);
    refresh();
}

QSize ShelfCard::sizeHint() const
{
    return {kIdealWidth, layout()->sizeHint().height()};
}

void ShelfCard::refresh()
{
    const bool empty = ShelfService::shared().items().isEmpty();
    m_summary->setText(ShelfService::shared().summary());
    m_tiles->setVisible(!empty);
    m_emptyNote->setVisible(empty);
    m_clear->setEnabled(!empty);
    const int height = empty ? ShelfTileView::kMinimumHeight : m_tiles->sizeHint().height();
    m_area->setFixedHeight(height);
    updateGeometry();
}

void ShelfCard::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the card, as its grabber does, and the keyboard goes back to the pane.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (QWidget *shownIn = window(); m_app && shownIn != this)
            focusActivePane(shownIn, m_app);
        ShelfService::shared().setExpanded(false);
        event->accept();
        return;
    }
    SolidSurface::keyPressEvent(event);
}

void ShelfCard::dragEnterEvent(QDragEnterEvent *event)
{
    acceptShelfDrag(event);
}

void ShelfCard::dragMoveEvent(QDragMoveEvent *event)
{
    acceptShelfDrag(event);
}

void ShelfCard::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void ShelfCard::dropEvent(QDropEvent *event)
{
    if (acceptShelfDrag(event))
        ShelfDrop::receive(*event->mimeData());
}

} // namespace wf
