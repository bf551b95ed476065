/*
 * Draws name cells, answers clicks and tooltips on their cloud badge and hosts the rename field.
 * Painting, hit testing and editing all go through cell(), which configures the record from the
 * index first, so they work from the same layout. paint() enters animated rows in m_animated and
 * starts the timer; tick() empties that set, advances the phase and asks for repaints, which enter
 * the rows again. Text typed into the field goes back to the record, and the model is never
 * written.
 */
#include "FileTableNameDelegate.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolTip>

#include "archives/ArchiveJobTracker.h"
#include "model/locations/FolderOpenTracker.h"
#include "operations/widgets/RenameTextField.h"
#include "terminal/GitStatusService.h"
#include "ui/ThemeService.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>

namespace wf {

FileTableNameDelegate::FileTableNameDelegate(QAbstractItemView *view, ConfigurationFor configurationFor)
    : QStyledItemDelegate(view), m_view(view), m_configurationFor(std::move(configurationFor)), m_cells(kMaxCells)
{
    m_timer.setInterval(kAnimationIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FileTableNameDelegate::tick);
    // Rows are configured while they paint: whatever they read repaints them when it changes.
    const auto repaint = [this] {
        // m_view is a QPointer, so a signal that arrives while the view is being destroyed finds
        // null here.
        if (m_view)
            m_view->viewport()->update();
    };
    connect(&GitStatusService::shared(), &GitStatusService::versionChanged, this, repaint);
    connect(&FolderOpenTracker::shared(), &FolderOpenTracker::visibleChanged, this, repaint);
    connect(&ArchiveJobTracker::shared(), &ArchiveJobTracker::activeChanged, this, repaint);
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, repaint);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, repaint);
}

FileTableNameCell *FileTableNameDelegate::recordFor(const QUrl &url) const
{
    // The connection is made where a record is created, so one that is reused for another URL does
    // not gather a second connection. The const_cast is needed because a const method has to name
    // this object as the QObject parent.
    return m_cells.take(url, [this] {
        auto *record = new FileTableNameCell(const_cast<FileTableNameDelegate *>(this));
        connect(record, &FileTableNameCell::changed, this, [this] {
            if (m_view)
                m_view->viewport()->update();
        });
        return record;
    });
}

FileTableNameCell *FileTableNameDelegate::cell(const QModelIndex &index) const
{
    const FileTableNameCell::Configuration configuration = m_configurationFor(index);
    FileTableNameCell *record = recordFor(configuration.item.url);
    // Configuring on each call keeps a reused record from showing the values of its former row.
    record->configure(configuration);
    return record;
}

void FileTableNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The selection and hover backgrounds come from the style; the record draws the rest.
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    panel.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    FileTableNameCell *record = cell(index);
    FileTableNameCell::PaintState state;
    state.selected = option.state.testFlag(QStyle::State_Selected);
    // Keyboard focus alone is not enough: the window must be active too, so a selection in a
    // background window is drawn as unfocused.
    state.focused = option.state.testFlag(QStyle::State_Active) && widget && widget->hasFocus();
    state.devicePixelRatio = widget ? widget->devicePixelRatioF() : 2;
    state.animationPhase = m_phase;
    record->paint(*painter, option.rect, state);

    if (record->showsOpeningSpinner() || record->showsBusyBar() || record->cloudBadge().showsSpinner()) {
        // A persistent index follows its row when others are inserted or removed before the next
        // tick.
        m_animated.insert(QPersistentModelIndex(index));
        if (!m_timer.isActive())
            m_timer.start();
    }
}

bool FileTableNameDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            FileTableNameCell *record = cell(index);
            // The layout is relative to the cell, the mouse position to the viewport. With a cell
            // at (40, 100), a badge at (200, 4) is tested at (240, 104).
            const std::optional<QRectF> badge = record->layout(option.rect.size()).cloudBadge;
            if (badge && record->showsCloudBadge()
                && badge->translated(option.rect.topLeft()).contains(mouse->position())) {
                record->tapCloudBadge();
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FileTableNameDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        FileTableNameCell *record = cell(index);
        const std::optional<QRectF> badge = record->layout(option.rect.size()).cloudBadge;
        // The tooltip belongs to the badge's button state; otherwise the stock help applies.
        if (badge && record->cloudBadge().showsButton()
            && badge->translated(option.rect.topLeft()).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), record->cloudBadge().toolTip(), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void FileTableNameDelegate::tick()
{
    // Each tick adds 0.05 and the phase wraps at 1, so twenty ticks make one turn of about a
    // second.
    m_phase = std::fmod(m_phase + double(kAnimationIntervalMs) / 1000.0, 1.0);
    // The set is emptied before the repaints, so a row that has stopped animating or left the view
    // is not entered again. A tick that finds it empty stops the timer, and paint() restarts it
    // when needed.
    const QSet<QPersistentModelIndex> animated = std::exchange(m_animated, {});
    if (animated.isEmpty() || !m_view) {
        m_timer.stop();
        return;
    }
    for (const QPersistentModelIndex &index : animated) {
        if (!index.isValid())
            continue;
        const QRect row = m_view->visualRect(index);
        // Looks the record up without configuring it; a row whose record has gone to another URL
        // is skipped.
        FileTableNameCell *record = m_cells.find(m_configurationFor(index).item.url);
        if (!record || row.isEmpty())
            continue;
        const NameCellLayout frames = record->layout(row.size());
        for (const std::optional<QRectF> &frame : {frames.openingSpinner, frames.busyBar}) {
            // Rounds outward and adds a pixel for smoothed edges: a frame from 10.4 to 22.4
            // becomes 10 to 23, then 9 to 24.
            if (frame)
                m_view->viewport()->update(frame->translated(row.topLeft()).toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }
}

QWidget *FileTableNameDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    FileTableNameCell *record = cell(index);
    // Without a rename under way in the record, no editor opens, whatever asked for one.
    if (!record->isRenaming())
        return nullptr;
    auto *field = new RenameTextField(parent);
    field->setInitialSelection(record->renameSelection() == FileTableNameCell::InitialSelection::stemOnly
                                   ? RenameTextField::InitialSelection::stemOnly
                                   : RenameTextField::InitialSelection::fullName);
    field->setSplitsExtension(record->renameSplitsExtension());
    field->setText(record->renameDraft());
    // Connected last, so that filling in the draft cannot come back as an edit.
    connectRenameField(field, record, &FileTableNameCell::setRenameDraft, &FileTableNameCell::commitRename,
                       &FileTableNameCell::cancelRename);
    return field;
}

bool FileTableNameDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Escape belongs to the rename field, whose cancel reaches the record; the stock filter
    // would close the editor without telling it.
    if (event->type() == QEvent::KeyPress && qobject_cast<RenameTextField *>(object)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

void FileTableNameDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The field shows the record's draft from its creation on; the model has nothing newer.
}

void FileTableNameDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // A rename is handed over by the commit callback, never written into the model.
}

void FileTableNameDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    const FileTableNameCell *record = cell(index);
    const NameCellLayout frames = record->layout(option.rect.size());
    // The editor is placed over the layout's rename area, or over the name when the layout has
    // none.
    const QRectF host = frames.renameHost.value_or(frames.name);
    editor->setGeometry(host.translated(option.rect.topLeft()).toAlignedRect());
}

} // namespace wf
