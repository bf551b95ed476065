/*
 * Draws the Shelf as a narrow column of buttons with an optional list beside it, and turns clicks,
 * keys and drags into calls on the shared ShelfService. State lives in that service: widgets hold
 * a copy of their item at most, and the service's signals make the rail and the list throw their
 * slots and rows away and build new ones. A click on a remove button therefore goes to the service
 * first and comes back as a rebuild. Because that rebuild can start inside the clicked widget's
 * own handler, old slots and rows are detached at once but deleted later. Heights are computed
 * from the item count and fixed constants, so changes to margins, groups or spacing must be
 * carried into the size hints too.
 */
#include "drawer/widgets/ShelfRail.h"

#include "browser/widgets/PaneStateStyle.h"
#include "drawer/widgets/ShelfIsland.h"
#include "operations/ShelfDrop.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ListItemAccessibility.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

/// A row reads as a selectable list item, selected while its item is.
void installRowAccessibility()
{
    // The string is the row's class name with its namespace, and the cast relies on every widget
    // passed in being a ShelfRow. Rename the class and the string together.
    installListItemAccessibility("wf::ShelfRow", [](const QWidget *row) { return static_cast<const ShelfRow *>(row)->isSelected(); });
}

/// "Take off the Shelf" on a row or a file slot: shown while hovered (or focused), fading in and
/// out over 0.12 s. It takes only that item off; the file stays.
QToolButton *makeRemoveButton(const QUrl &url, QWidget *parent)
{
    // The button sits in no layout, so the caller has to place it. It starts both transparent and
    // hidden: transparent so that the first fade begins at 0, hidden so that it takes no clicks or
    // Tab focus until it is shown.
    auto *remove = new QToolButton(parent);
    remove->setObjectName(QStringLiteral("shelf.remove"));
    //: Shelf: the button that takes one item off the Shelf; the file stays
    remove->setToolTip(ShelfRow::tr("Take off the Shelf"));
    remove->setAccessibleName(remove->toolTip());
    remove->setAutoRaise(true);
    remove->setFocusPolicy(Qt::StrongFocus);
    remove->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark"), 9, paneState::secondaryText(), parent->devicePixelRatioF(), true)));
    remove->setFixedSize(18, 18);
    auto *opacity = new QGraphicsOpacityEffect(remove);
    opacity->setOpacity(0);
    remove->setGraphicsEffect(opacity);
    remove->setVisible(false);
    // The URL is captured by value, so the handler does not depend on the row's or slot's copy of
    // the item.
    QObject::connect(remove, &QToolButton::clicked, remove, [url] { ShelfService::shared().remove(url); });
    return remove;
}

/// Fades `remove` in or out over 0.12 s; hidden once faded out.
void fadeRemoveButton(QToolButton *remove, bool shown)
{
    // Works only on buttons from makeRemoveButton, since the cast expects the opacity effect
    // installed there. The animation is created on first use and then found again as the button's
    // direct child, which keeps one animation per button and its connections made once.
    auto *opacity = static_cast<QGraphicsOpacityEffect *>(remove->graphicsEffect());
    auto *fade = remove->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    if (!fade) {
        fade = new QVariantAnimation(remove);
        fade->setDuration(120);
        fade->setEasingCurve(kShelfDefaultEasing);
        QObject::connect(fade, &QVariantAnimation::valueChanged, remove, [opacity](const QVariant &value) { opacity->setOpacity(value.toDouble()); });
        // This runs after fades in both directions. Only a fade that ended at opacity 0 hides the
        // button; one that ended at 1 leaves it visible.
        QObject::connect(fade, &QVariantAnimation::finished, remove, [remove, opacity] {
            if (opacity->opacity() <= 0)
                remove->setVisible(false);
        });
    }
    // Stopping first lets a fade turn round midway. If the pointer leaves while the opacity is
    // 0.6, the new fade runs from 0.6 to 0 and does not jump to 1 first; it still takes the full
    // 120 ms.
    fade->stop();
    if (shown)
        remove->setVisible(true);
    fade->setStartValue(opacity->opacity());
    fade->setEndValue(shown ? 1.0 : 0.0);
    fade->start();
}

} // namespace

// ---- Slots ------------------------------------------------------------------------------------

RailSlot::RailSlot(const QString &symbol, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setObjectName(QStringLiteral("shelfRail.slot"));
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight);
}

void RailSlot::setBadge(int count)
{
    m_badge = count;
    update();
}

void RailSlot::setLabel(const QString &label)
{
    m_label = label;
    update();
}

void RailSlot::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void RailSlot::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void RailSlot::paintFace(QPainter &painter)
{
    // A label takes the place of the symbol. The overflow slot passes an empty symbol and relies
    // on the early return below, which keeps the symbol lookup from running for it.
    const QColor glyph = isEnabled() ? ControlColors::primary() : ControlColors::withOpacity(ControlColors::primary(), 0.35);
    if (!m_label.isEmpty()) {
        painter.setPen(paneState::secondaryText());
        painter.setFont(paneState::font(this, 11, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, m_label);
        return;
    }
    const QPixmap pixmap = symbolPixmap(m_symbol, 15, glyph, devicePixelRatioF());
    // The size is taken in logical pixels because the slot's width and height are too. A pixmap 30
    // device pixels wide at a ratio of 2 counts as 15, so it starts at (40 - 15) / 2 = 12.5.
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
}

// Paints from back to front: hover or press background, face, focus ring, badge. The badge comes
// last so that neither the face nor the ring covers it. Subclasses replace only paintFace and keep
// the rest.
void RailSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), isDown() ? 0.12 : 0.07));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
    paintFace(painter);
    if (hasFocus()) {
        painter.setPen(QPen(paneState::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
    }
    if (m_badge > 0) {
        const QString text = QString::number(m_badge);
        QFont font = paneState::font(this, 10, QFont::Bold);
        painter.setFont(font);
        // The badge is at least as wide as it is high, so a short number gets a circle. Text 6 px
        // wide would need 14 and is given 17; text 13 px wide gets 21. It grows to the left from
        // the slot's right edge, because painting outside the widget would be clipped.
        const double badgeWidth = std::max(17.0, QFontMetricsF(font).horizontalAdvance(text) + 8);
        const QRectF badge(width() - badgeWidth, 0, badgeWidth, 17);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paneState::accent());
        painter.drawRoundedRect(badge, 8.5, 8.5);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

// The base class gets no symbol, since paintFace draws the item's picture instead. The item is
// copied, so a change to it on the Shelf shows up only through the new slot that
// ShelfRail::refresh builds.
RailFileSlot::RailFileSlot(const ShelfService::Item &item, QWidget *parent)
    : RailSlot(QString(), item.name, parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("shelfRail.file"));
    setAccessibleDescription(item.isMissing ? ShelfItemModel::missingText() : item.subtitle);
    m_remove = makeRemoveButton(item.url, this);
    // Smaller than the 18 px that makeRemoveButton sets, to leave more of the 40 px slot
    // clickable. The top left corner can be fixed here because the slot's size does not change,
    // unlike a row's.
    m_remove->setFixedSize(14, 14);
    m_remove->move(0, 0);
}

QAbstractButton *RailFileSlot::removeButton() const
{
    return m_remove;
}

void RailFileSlot::enterEvent(QEnterEvent *event)
{
    RailSlot::enterEvent(event);
    fadeRemoveButton(m_remove, true);
}

void RailFileSlot::leaveEvent(QEvent *event)
{
    RailSlot::leaveEvent(event);
    fadeRemoveButton(m_remove, false);
}

void RailFileSlot::paintFace(QPainter &painter)
{
    // The saved state confines the dimming of a missing file to its picture. Without the restore,
    // the focus ring that RailSlot::paintEvent draws next would be faded as well.
    painter.save();
    if (m_item.isMissing)
        painter.setOpacity(0.45);
    painter.drawPixmap(QRect((width() - 22) / 2, (height() - 22) / 2, 22, 22), ShelfThumb::iconFor(m_item, 22, devicePixelRatioF()));
    painter.restore();
}

void RailFileSlot::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    RailSlot::mousePressEvent(event);
}

void RailFileSlot::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 5
    // down begins a drag. Shorter moves stay with the button and can still end in a click.
    if ((event->buttons() & Qt::LeftButton) && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // A button clicks on release only while it is down. Raising it here keeps a drag from also
        // toggling the list.
        setDown(false);
        dragShelfItemOut(this, m_item);
        return;
    }
    RailSlot::mouseMoveEvent(event);
}

RailGroup::RailGroup(QWidget *parent)
    : SolidSurface(AnyInsettableShape::capsule(), true, parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("shelfRail.group"));
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(0);
    setFixedWidth(kWidth);
}

void RailGroup::add(QWidget *slot)
{
    m_column->addWidget(slot, 0, Qt::AlignHCenter);
    // The count already includes the slot just added, so the third slot gives 2 * 3 + 3 * 40 = 126
    // px. The height is worked out only here; taking a slot away does not shrink the group until
    // the next add.
    setFixedHeight(heightFor(m_column->count()));
}

// ---- Rows -------------------------------------------------------------------------------------

ShelfRow::ShelfRow(const ShelfService::Item &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    installRowAccessibility();
    setObjectName(QStringLiteral("shelf.row"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    setAccessibleName(item.name);
    setAccessibleDescription(subtitle());
    setMouseTracking(true);
    QToolButton *remove = makeRemoveButton(item.url, this);
    m_remove = remove;
    // Every row listens, since a selection change can affect rows other than the clicked one. The
    // selection is not cached, so a repaint is enough to show it; assistive tools are told
    // separately, and only while one is active.
    connect(&ShelfService::shared(), &ShelfService::selectionChanged, this, [this] {
        update();
        QAccessibleEvent event(this, QAccessible::StateChanged);
        if (QAccessible::isActive())
            QAccessible::updateAccessibility(&event);
    });
}

bool ShelfRow::isSelected() const
{
    // Reads the service on each call, so painting and accessibility cannot disagree about the
    // selection.
    return ShelfService::shared().selection().contains(m_item.url);
}

QString ShelfRow::subtitle() const
{
    return m_item.isMissing ? ShelfItemModel::missingText() : m_item.subtitle;
}

void ShelfRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF back = QRectF(rect()).adjusted(2, 1, -2, -1);
    painter.setPen(Qt::NoPen);
    if (isSelected())
        painter.setBrush(ControlColors::withOpacity(paneState::accent(), 0.1));
    else if (m_hovered)
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.05));
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(back, 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(paneState::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(back, 8, 8);
    }
    // The opacity stays in force to the end of the function, so a missing file's picture,
    // selection ring and both texts are dimmed. The background and focus ring are drawn before it
    // and keep full strength.
    if (m_item.isMissing)
        painter.setOpacity(0.45);
    const QRect thumb(10, (height() - 28) / 2, 28, 28);
    if (isSelected()) {
        painter.setPen(QPen(paneState::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(thumb).adjusted(-2, -2, 2, 2), 6, 6);
    }
    painter.drawPixmap(thumb, ShelfThumb::iconFor(m_item, 28, devicePixelRatioF()));
    const int textLeft = thumb.right() + 10;
    // The 30 px kept free on the right hold the remove button. In a row 266 px wide the text
    // starts at 47 and gets 189 px, ending at 236, while the button starts at 266 - 18 - 8 = 240.
    const int textWidth = width() - textLeft - 30;
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(paneState::font(this, 12, QFont::Medium));
    // The name is cut in the middle so that its beginning and its file extension both stay
    // readable.
    painter.drawText(QRect(textLeft, 5, textWidth, 18), Qt::AlignLeading | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_item.name, Qt::ElideMiddle, textWidth));
    painter.setPen(paneState::secondaryText());
    painter.setFont(paneState::font(this, 10));
    painter.drawText(QRect(textLeft, 23, textWidth, 15), Qt::AlignLeading | Qt::AlignVCenter, subtitle());
}

void ShelfRow::mousePressEvent(QMouseEvent *event)
{
    // Other buttons change neither the selection nor the focus, and leave the recorded press
    // position alone.
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    ShelfService::shared().select(m_item.url, event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

void ShelfRow::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        dragShelfItemOut(this, m_item);
}

void ShelfRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // Unlike a click, Space extends the selection with Ctrl only; Shift+Space selects as plain
        // Space does. Other keys go on to QWidget, which lets the parent see them.
        ShelfService::shared().select(m_item.url, event->modifiers().testFlag(Qt::ControlModifier));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShelfRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    // Placed on each entry and not in the constructor, because the row's width is known only once
    // the list has laid it out and changes when a scroll bar appears.
    m_remove->move(width() - m_remove->width() - 8, (height() - m_remove->height()) / 2);
    fadeRemoveButton(static_cast<QToolButton *>(m_remove), true);
    update();
}

void ShelfRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // The pointer is only one reason to show the button. While the row or the button itself has
    // the keyboard focus it stays, or Tab could not reach it.
    if (!hasFocus() && !m_remove->hasFocus())
        fadeRemoveButton(static_cast<QToolButton *>(m_remove), false);
    update();
}

void ShelfRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Reachable by keyboard: the remove button shows while the row has the focus, too.
    m_remove->move(width() - m_remove->width() - 8, (height() - m_remove->height()) / 2);
    fadeRemoveButton(static_cast<QToolButton *>(m_remove), true);
    update();
}

void ShelfRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Qt moves the focus before it sends this event, so on a Tab from the row to its remove button
    // the button already has the focus here and is not faded away.
    if (!m_remove->hasFocus() && !m_hovered)
        fadeRemoveButton(static_cast<QToolButton *>(m_remove), false);
    update();
}

// ---- The list ---------------------------------------------------------------------------------

ShelfRailList::ShelfRailList(AppState *app, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(18), true, parent)
{
    setObjectName(QStringLiteral("shelfRail.list"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    QLabel *title = paneState::title(tr("Shelf"), 13, this);
    title->setFont(paneState::font(this, 13, QFont::Bold));
    header->addWidget(title);
    m_summary = paneState::secondary(QString(), 11, QStringLiteral("shelf.summary"), this);
    header->addWidget(m_summary);
    header->addStretch(1);
    column->addLayout(header);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent, because setWidget below hands it to the scroll area, which then
    // owns it.
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("shelfRail.rows"));
    // The dot in the object name has to be escaped, as a style sheet would otherwise read what
    // follows it as a class selector. Selecting by name keeps the transparent background off the
    // rows inside.
    m_rows->setStyleSheet(QStringLiteral("#shelfRail\\.rows { background: transparent; }"));
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    m_scroll->setWidget(m_rows);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new ShelfCopyButton(app, this));
    footer->addWidget(new ShelfMoveButton(app, false, this));
    column->addLayout(footer);
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &ShelfRailList::refresh);
    refresh();
}

QList<ShelfRow *> ShelfRailList::rows() const
{
    return m_rows->findChildren<ShelfRow *>(Qt::FindDirectChildrenOnly);
}

// Adds up, from top to bottom: margin 12, header 20, spacing 8, rows, spacing 8, footer 30, margin
// 12. Three items need 3 * 46 = 138 px of rows and 228 in all; from seven items on (322) the rows
// stop at 320 and scroll. ShelfRail::sizeHint repeats this sum, so change both together.
QSize ShelfRailList::sizeHint() const
{
    const qsizetype count = ShelfService::shared().items().size();
    const int rowsHeight = std::min<int>(kMostRowsHeight, int(count * (ShelfRow::kHeight + 2)));
    return {kWidth, 12 + 20 + 8 + rowsHeight + 8 + 30 + 12};
}

// Rebuilds all rows from the service and does not try to match old rows to new items. Row focus is
// therefore not carried over a change.
void ShelfRailList::refresh()
{
    m_summary->setText(ShelfService::shared().summary());
    QLayout *rows = m_rows->layout();
    while (QLayoutItem *old = rows->takeAt(0)) {
        // Later, not now: the change may come from a click on the row's remove button.
        if (QWidget *row = old->widget()) {
            row->hide();
            // Detaching the row now keeps it out of rows(), which looks for direct children and
            // would otherwise still find it until the deferred deletion runs.
            row->setParent(nullptr);
            row->deleteLater();
        }
        // Deletes just the layout's entry; the widget it pointed to is left to deleteLater.
        delete old;
    }
    for (const ShelfService::Item &item : ShelfService::shared().items())
        rows->addWidget(new ShelfRow(item, m_rows));
    const qsizetype count = ShelfService::shared().items().size();
    m_scroll->setFixedHeight(std::min<int>(kMostRowsHeight, int(count * (ShelfRow::kHeight + 2))));
    setFixedHeight(sizeHint().height());
}

// ---- The rail ---------------------------------------------------------------------------------

ShelfRail::ShelfRail(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("shelfRail"));
    //: Shelf: the Shelf at the window's right edge, for screen readers
    setAccessibleName(tr("Shelf"));
    setAcceptDrops(true);
    // The column is placed by layOut and not by a layout on the rail, so that it can stay at the
    // right edge while the list opens on its left.
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("shelfRail.column"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGroupSpacing);

    auto *top = new RailGroup(m_column);
    m_shelfSlot = new RailSlot(QStringLiteral("tray"), tr("Shelf"), top);
    m_shelfSlot->setObjectName(QStringLiteral("shelfRail.shelf"));
    connect(m_shelfSlot, &QAbstractButton::clicked, this, [] { ShelfService::shared().setExpanded(!ShelfService::shared().isExpanded()); });
    top->add(m_shelfSlot);
    column->addWidget(top);

    m_files = new RailGroup(m_column);
    column->addWidget(m_files);

    m_actions = new RailGroup(m_column);
    // Each call adds one slot to the actions group, in display order. sizeHint counts on exactly
    // three of them, so an action added or removed here needs the same change there.
    const auto action = [this](const QString &symbol, const QString &help, std::function<void()> run) {
        auto *slot = new RailSlot(symbol, help, m_actions);
        slot->setObjectName(QStringLiteral("shelfRail.action"));
        connect(slot, &QAbstractButton::clicked, this, std::move(run));
        m_actions->add(slot);
    };
    action(QStringLiteral("arrow.down"), tr("Move Here"), [this] { placeShelfIntoActivePane(m_app, ShelfService::Placement::move); });
    action(QStringLiteral("doc.on.doc"), tr("Copy Here"), [this] { placeShelfIntoActivePane(m_app, ShelfService::Placement::copy); });
    action(QStringLiteral("xmark"), tr("Clear Shelf"), [] { ShelfService::shared().clear(); });
    column->addWidget(m_actions);

    m_more = new RailGroup(m_column);
    //: Shelf rail: the button of the Shelf's menu
    auto *more = new QToolButton(m_more);
    more->setObjectName(QStringLiteral("shelfRail.menu"));
    more->setToolTip(tr("More"));
    more->setAccessibleName(more->toolTip());
    more->setAutoRaise(true);
    more->setFocusPolicy(Qt::StrongFocus);
    // This is a plain tool button, so it does not get a slot's size by itself; RailGroup::add
    // computes the group's height as if every child had it.
    more->setFixedSize(RailSlot::kWidth, RailSlot::kHeight);
    more->setIcon(QIcon(symbolPixmap(QStringLiteral("ellipsis"), 15, ControlColors::primary(), devicePixelRatioF())));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu = new QMenu(more);
    more->setMenu(m_menu);
    more->setPopupMode(QToolButton::InstantPopup);
    // Refilled right before opening because refresh follows only the items and the open state; a
    // change of position alone would otherwise leave the wrong entry checked.
    connect(m_menu, &QMenu::aboutToShow, this, &ShelfRail::fillMenu);
    fillMenu();
    m_more->add(more);
    column->addWidget(m_more);
    column->addStretch(1);

    ShelfService &shelf = ShelfService::shared();
    connect(&shelf, &ShelfService::itemsChanged, this, &ShelfRail::refresh);
    connect(&shelf, &ShelfService::isExpandedChanged, this, &ShelfRail::refresh);
    // Comes last, since it uses the slots, groups and menu built above.
    refresh();
}

void ShelfRail::fillMenu()
{
    m_menu->clear();
    const bool empty = ShelfService::shared().items().isEmpty();
    QAction *clear = m_menu->addAction(tr("Clear Shelf"), this, [] { ShelfService::shared().clear(); });
    clear->setEnabled(!empty);
    QAction *all = m_menu->addAction(tr("Select All in Shelf"), this, [] { ShelfService::shared().selectAll(); });
    all->setEnabled(!empty);
    m_menu->addSeparator();
    //: Shelf menu: the section of the Shelf's positions
    m_menu->addSection(tr("Position"));
    auto *group = new QActionGroup(m_menu);
    group->setExclusive(true);
    for (const ShelfService::Position position : ShelfService::kPositions) {
        QAction *choice = m_menu->addAction(ShelfService::title(position));
        choice->setCheckable(true);
        choice->setChecked(ShelfService::shared().position() == position);
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, [position] { ShelfService::shared().setPosition(position); });
    }
}

QList<RailFileSlot *> ShelfRail::fileSlots() const
{
    return m_files->findChildren<RailFileSlot *>(Qt::FindDirectChildrenOnly);
}

QList<RailSlot *> ShelfRail::actionSlots() const
{
    return m_actions->findChildren<RailSlot *>(Qt::FindDirectChildrenOnly);
}

// Brings the whole rail in line with the service after a change of items or of the open state:
// badge, file slots, visible groups, list, menu and geometry. It can run repeatedly with nothing
// changed.
void ShelfRail::refresh()
{
    const ShelfService &shelf = ShelfService::shared();
    const QList<ShelfService::Item> &items = shelf.items();
    m_shelfSlot->setBadge(int(items.size()));
    // The file slots: every item up to four, else the last three and "+N".
    // Later, not now: the change may come from a click on one of them (its remove button).
    const QList<QWidget *> old = m_files->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *slot : old) {
        slot->hide();
        slot->setParent(nullptr);
        slot->deleteLater();
    }
    // The old overflow slot was among the children just detached, so the pointer must be dropped
    // even when no new one follows.
    m_overflow = nullptr;
    const qsizetype count = items.size();
    // Five items start at index 2 and show three pictures and "+2"; seven start at 4 and show
    // "+4". With four or fewer all are shown, so "+1" does not occur and the group holds four
    // slots at most.
    const qsizetype first = count <= 4 ? 0 : count - 3;
    for (qsizetype i = first; i < count; ++i) {
        auto *slot = new RailFileSlot(items.at(i), m_files);
        connect(slot, &QAbstractButton::clicked, this, [] { ShelfService::shared().setExpanded(!ShelfService::shared().isExpanded()); });
        m_files->add(slot);
    }
    if (count > 4) {
        //: Shelf rail: the slot that stands for the items not shown
        m_overflow = new RailSlot(QString(), tr("Show all"), m_files);
        m_overflow->setObjectName(QStringLiteral("shelfRail.overflow"));
        m_overflow->setLabel(QStringLiteral("+") + QString::number(count - 3));
        connect(m_overflow, &QAbstractButton::clicked, this, [] { ShelfService::shared().setExpanded(true); });
        m_files->add(m_overflow);
    }
    m_files->setVisible(count > 0);
    m_actions->setVisible(count > 0);

    // The list exists only while the Shelf is open. The check on m_list keeps an open list when
    // just the items changed; it then updates itself through its own connection. A child added to
    // a visible parent stays hidden until shown, hence the show().
    if (shelf.isExpanded() && !m_list) {
        m_list = new ShelfRailList(m_app, this);
        m_list->show();
    } else if (!shelf.isExpanded() && m_list) {
        delete m_list;
        m_list = nullptr;
    }
    fillMenu();
    layOut();
    // Tells the host's layout that sizeHint may now give another size.
    updateGeometry();
}

QSize ShelfRail::sizeHint() const
{
    const ShelfService &shelf = ShelfService::shared();
    const qsizetype count = shelf.items().size();
    // The Shelf slot and the menu are always there: 46 + 8 + 46 = 100 px. Five items add 8 + 166
    // for four slots and 8 + 126 for the actions, 408 in all. Open, the width is 46 + 300 = 346,
    // and the height is the larger of column and list, here 408 against 320.
    int height = RailGroup::heightFor(1) + kGroupSpacing + RailGroup::heightFor(1);
    if (count > 0) {
        const int fileSlots = count <= 4 ? int(count) : 4;
        height += kGroupSpacing + RailGroup::heightFor(fileSlots) + kGroupSpacing + RailGroup::heightFor(3);
    }
    int width = railWidth;
    if (shelf.isExpanded()) {
        width += kListOffset;
        const int rowsHeight = std::min<int>(ShelfRailList::kMostRowsHeight, int(count * (ShelfRow::kHeight + 2)));
        height = std::max(height, 12 + 20 + 8 + rowsHeight + 8 + 30 + 12);
    }
    return {width, height};
}

void ShelfRail::layOut()
{
    // Measured from the right edge: at 346 px wide the column starts at 300, which leaves 10 px
    // beside the 290 px list; at 46 px it starts at 0.
    const int x = width() - railWidth;
    m_column->setGeometry(x, 0, railWidth, height());
    if (m_list)
        m_list->move(0, 0);
}

void ShelfRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ShelfRail::dragEnterEvent(QDragEnterEvent *event)
{
    m_dropTargeted = acceptShelfDrag(event);
    update();
}

void ShelfRail::dragMoveEvent(QDragMoveEvent *event)
{
    // Each move event is answered anew, but the highlight is decided on entry and not changed
    // here.
    acceptShelfDrag(event);
}

void ShelfRail::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropTargeted = false;
    update();
    event->accept();
}

void ShelfRail::dropEvent(QDropEvent *event)
{
    // Reset here as well, because Qt sends no leave event after a drop and the rail would
    // otherwise stay enlarged. The drag is checked once more, and its data is passed on only if it
    // is accepted.
    m_dropTargeted = false;
    update();
    if (acceptShelfDrag(event))
        ShelfDrop::receive(*event->mimeData());
}

} // namespace wf
