/*
 * Turns the mouse, keys, menu and drags on one tab row into requests about the tab order, which
 * the row never changes itself. Removing and moving go through the list to its sheet, while drops
 * go to the list. Position and tab count are fixed when the row is made, and the requests name
 * that position. A drag takes a press that remembers its point and a move far enough from it; on
 * the receiving side, enter, leave and drop share the flag that paints the accent bar.
 */
#include "workspaces/widgets/WorkspaceEditorTabRow.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"
#include "workspaces/WorkspaceTabOrder.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceTabsSection.h"

#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

// Called while the base class is still being built, so it uses only its arguments. Index 0, the
// home folder, gets no button, which leaves m_remove null.
QAbstractButton *removeButtonFor(qsizetype index, const WorkspaceLocation &place)
{
    if (index == 0)
        return nullptr;
    auto *button = new SymbolButton(QStringLiteral("xmark"), 9, 20);
    //: Tooltip of the button that removes a tab from a workspace in the editor
    button->setToolTip(WorkspaceEditorTabRow::tr("Remove tab"));
    //: What assistive tools read for that button; %1 is the folder's name
    button->setAccessibleName(WorkspaceEditorTabRow::tr("Remove %1").arg(place.name));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The accessory is what removeButtonFor() returned, a QAbstractButton or null, and the static cast
// for m_remove relies on that.
WorkspaceEditorTabRow::WorkspaceEditorTabRow(WorkspaceTabsSection *list, qsizetype index, qsizetype count,
                                             const WorkspaceLocation &place, QWidget *parent)
    : WorkspaceTabRow(place, index == 0, std::nullopt, 0, removeButtonFor(index, place), parent)
    , m_list(list)
    , m_index(index)
    , m_count(count)
    , m_remove(accessory() ? static_cast<QAbstractButton *>(accessory()) : nullptr)
{
    setFocusPolicy(index > 0 ? Qt::StrongFocus : Qt::NoFocus);
    setAcceptDrops(true);
    if (m_remove) {
        connect(m_remove, &QAbstractButton::clicked, this, [this] {
            if (m_list && m_list->sheet())
                m_list->sheet()->removeTab(m_index);
        });
    }
}

// The home folder stays first, so index 1 can't move up and index 0 has no items. With four tabs,
// index 1 offers Move Down and Remove Tab, index 2 all three, and index 3 Move Up and Remove Tab.
QStringList WorkspaceEditorTabRow::menuItems() const
{
    QStringList items;
    if (m_index >= 2)
        //: Menu item of a tab row in the workspace editor
        items << tr("Move Up");
    if (m_index >= 1 && m_index < m_count - 1)
        //: Menu item of a tab row in the workspace editor
        items << tr("Move Down");
    if (m_index >= 1)
        //: Menu item of a tab row in the workspace editor
        items << tr("Remove Tab");
    return items;
}

QMenu *WorkspaceEditorTabRow::makeMenu(QWidget *parent)
{
    const QStringList items = menuItems();
    if (items.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    const QPointer<WorkspaceTabsSection> list = m_list;
    const qsizetype index = m_index;
    const auto act = [list, index](auto step) {
        return [list, index, step] {
            if (list && list->sheet())
                step(list->sheet(), index);
        };
    };
    for (const QString &item : items) {
        QAction *action = menu->addAction(item);
        // Items are told apart by their translated text, so these strings must stay the same as in
        // menuItems(); whatever matches neither move is treated as Remove Tab.
        if (item == tr("Move Up"))
            connect(action, &QAction::triggered, menu, act([](WorkspaceEditorSheet *sheet, qsizetype at) { sheet->moveTabUp(at); }));
        else if (item == tr("Move Down"))
            connect(action, &QAction::triggered, menu, act([](WorkspaceEditorSheet *sheet, qsizetype at) { sheet->moveTabDown(at); }));
        else
            connect(action, &QAction::triggered, menu, act([](WorkspaceEditorSheet *sheet, qsizetype at) { sheet->removeTab(at); }));
    }
    return menu;
}

void WorkspaceEditorTabRow::showMenu(const QPoint &global)
{
    QMenu *menu = makeMenu(this);
    if (!menu)
        return;
    // Each showing builds a new menu, which must outlive this call because popup() returns at
    // once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

void WorkspaceEditorTabRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The Menu key gives no point of its own: the menu opens at the row.
    showMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(8, height())));
    event->accept();
}

void WorkspaceEditorTabRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        showMenu(mapToGlobal(QPoint(8, height())));
        event->accept();
        return;
    }
    // moveTab() also takes Alt+Up and Alt+Down when the tab can't move, so those keys stop here
    // and don't reach the base class.
    if (m_list && m_list->sheet() && m_list->sheet()->moveTab(m_index, event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    WorkspaceTabRow::keyPressEvent(event);
}

void WorkspaceEditorTabRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        if (focusPolicy() != Qt::NoFocus)
            setFocus(Qt::MouseFocusReason);
    }
    WorkspaceTabRow::mousePressEvent(event);
}

void WorkspaceEditorTabRow::mouseMoveEvent(QMouseEvent *event)
{
    // The remembered point outlives the release of the button, so the held button is checked as
    // well.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        WorkspaceTabRow::mouseMoveEvent(event);
        return;
    }
    // Cleared before the drag, so one press starts at most one drag.
    m_pressAt.reset();
    auto *data = new WorkspaceTabDragData(m_list.data());
    data->setText(WorkspaceTabOrder::dragText(m_index));
    // The drag shows the folder's name, 12.5 px medium, padded 6.
    const QFont font = controlFont(12.5, QFont::Medium);
    const QFontMetrics metrics(font);
    const double ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: a name 80 wide and 16 high gives 92 × 28, which at a
    // ratio of 2 is 184 × 56. Setting the ratio then lets the painter work in logical units.
    QPixmap image(QSize(metrics.horizontalAdvance(place().name) + 12, metrics.height() + 12) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(ControlColors::primary());
        painter.drawText(QRect(QPoint(0, 0), image.deviceIndependentSize().toSize()), Qt::AlignCenter, place().name);
    }
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data, and Qt deletes the drag object itself.
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->exec(Qt::MoveAction);
}

void WorkspaceEditorTabRow::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    update();
}

// A drag with text is accepted even where the list refuses it, which keeps Qt sending move and
// drop events. The bar alone shows whether the list would take it, and dropEvent() decides.
void WorkspaceEditorTabRow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(m_list && m_list->accepts(m_index, event->mimeData()));
}

void WorkspaceEditorTabRow::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WorkspaceEditorTabRow::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTargeted(false);
    WorkspaceTabRow::dragLeaveEvent(event);
}

void WorkspaceEditorTabRow::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the bar is cleared here.
    setTargeted(false);
    if (m_list && m_list->drop(m_index, event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WorkspaceEditorTabRow::paintEvent(QPaintEvent *event)
{
    WorkspaceTabRow::paintEvent(event);
    QPainter painter(this);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::accent(), 0.12));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (m_targeted)
        painter.fillRect(QRect(0, 0, width(), 2), ControlColors::accent());
}

} // namespace wf
