/*
 * Builds the editor's widgets from the owner's Inputs and turns drops, keys and menu choices into
 * the onMove, onHide and onReset callbacks. The two area widgets pass drag events to the editor,
 * which records them in m_drop and m_overItem and repaints through showDropState(). A completed
 * change goes to the owner, and the screen follows only when the owner calls setInputs(), which
 * either refreshes the texts or runs rebuild(). A rebuild replaces the chips, and the old ones are
 * kept hidden in m_retired until no drag is running. The heading, both areas and the reset button
 * are made once in the constructor and must exist before the first rebuild.
 */
#include "ActionLayoutEditor.h"

#include "ActionLayoutChips.h"
#include "SettingsStyle.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kPadding = 8;
constexpr int kRadius = 10;
constexpr int kPoolSpacing = 8;

// None stands for a payload without text. Both drop handlers then clear their highlight but refuse
// the drop without calling the owner.
std::optional<QString> payloadText(const QMimeData *data)
{
    if (!data || !data->hasText())
        return std::nullopt;
    return ActionLayoutDropState::firstString(data->text());
}

void makeTertiary(QLabel *label)
{
    // A palette stores colour values, not a link to the theme, so the same lambda runs once now
    // and is handed to followTheme() for later theme changes. It reads the label's current palette
    // each time and replaces just the text colour of the active and inactive groups.
    const auto apply = [label] {
        QPalette palette = label->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, ControlColors::tertiary());
        label->setPalette(palette);
    };
    apply();
    followTheme(label, apply);
}

/// The rounded area of the row or the pool: its fill, and its border, which turns to a 2 px
/// accent while a drag is over it.
void paintArea(QWidget *area, const QColor &fill, bool targeted)
{
    QPainter painter(area);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is inset by half the pen width because a stroke is centred on its path. The 2 px
    // accent is inset by 1 px and the 0.5 px line by 0.25 px, so neither is cut off at the
    // widget's edge.
    const qreal width = targeted ? 2 : 0.5;
    const QRectF outline = QRectF(area->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setBrush(fill);
    painter.setPen(QPen(targeted ? ControlColors::accent() : ControlColors::withOpacity(ThemeService::separatorColor(), 0.4),
                        width));
    painter.drawRoundedRect(outline, kRadius, kRadius);
}

} // namespace

// ---- The row and the pool ------------------------------------------------------------------

/// The row: the chips, or "Drag items here", then "More"; a drop target for plain text.
class ActionLayoutRowArea : public QWidget
{
public:
    ActionLayoutRowArea(ActionLayoutEditor *editor) : QWidget(editor), m_editor(editor)
    {
        setAcceptDrops(true);
        setMinimumHeight(48);
        layout = new QHBoxLayout(this);
        // Each chip brings the gap before it.
        layout->setContentsMargins(kPadding - LayoutChip::kGap, kPadding, kPadding, kPadding);
        layout->setSpacing(0);
        followTheme(this);
    }

    QHBoxLayout *layout;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The targeted flag is read from the editor at paint time, so a change to m_drop becomes
        // visible only after an update(), which showDropState() requests.
        paintArea(this, ThemeService::controlStyle(), m_editor->m_drop.barTargeted);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Qt sends move, leave and drop events to a widget only after it has accepted the enter
        // event, so refusing here keeps drags without text out of the editor's drop state.
        if (!event->mimeData()->hasText()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // Passing true restarts the tracking of the item under the pointer; the move handler
        // passes false, so that only a crossing between items changes the state.
        m_editor->rowDragAt(event->position().toPoint(), true);
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (!event->mimeData()->hasText()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        m_editor->rowDragAt(event->position().toPoint(), false);
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_editor->rowDragLeft(); }
    void dropEvent(QDropEvent *event) override
    {
        // The event is accepted only when the payload held usable text, and that answer is what
        // the drag's source sees as the outcome.
        if (m_editor->rowDropped(event->position().toPoint(), payloadText(event->mimeData())))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    ActionLayoutEditor *m_editor;
};

/// The pool: the hidden items in columns at least 130 px wide, or the empty text; a drop
/// target for plain text.
class ActionLayoutPoolArea : public QWidget
{
public:
    ActionLayoutPoolArea(ActionLayoutEditor *editor) : QWidget(editor), m_editor(editor)
    {
        setAcceptDrops(true);
        // The pool has no layout of its own. Declaring that its height depends on its width makes
        // the editor's column give it more height as it narrows and the chips wrap into more
        // lines.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        followTheme(this);
    }

    // No width is known yet at this point, so the preferred height is worked out for an assumed
    // width of 400 px. The real height comes from heightForWidth().
    QSize sizeHint() const override { return {2 * kPadding + PoolChip::kMinimumWidth, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {2 * kPadding + PoolChip::kMinimumWidth, 56}; }
    bool hasHeightForWidth() const override { return true; }
    // Measuring runs the same arithmetic as placing, with moving turned off, so the height asked
    // for and the chips' positions cannot drift apart.
    int heightForWidth(int width) const override { return place(width, false); }

    /// Places the chips (or the empty text) for `width`; answers the height that takes.
    int place(int width, bool move) const
    {
        // Reads the editor's list rather than the child widgets, because retired chips may still
        // be children of the pool while a drag is running.
        const QList<PoolChip *> &chips = m_editor->m_poolChips;
        int height = 0;
        if (chips.isEmpty()) {
            QLabel *empty = m_editor->m_emptyPool;
            const int inner = qMax(1, width - 2 * kPadding);
            const int textHeight = empty ? empty->heightForWidth(inner) : 0;
            if (empty && move)
                empty->setGeometry(kPadding, kPadding, inner, textHeight);
            height = 2 * kPadding + textHeight;
        } else {
            const int inner = qMax(PoolChip::kMinimumWidth, width - 2 * kPadding);
            // One gap is added to the width because n columns need only n - 1 gaps. With a 130 px
            // minimum, a width of 400 leaves 384 inside, and (384 + 8) / 138 gives 2 columns, each
            // (384 - 8) / 2 = 188 px wide. A third column needs 406 px inside.
            const int columns = qMax(1, (inner + kPoolSpacing) / (PoolChip::kMinimumWidth + kPoolSpacing));
            const int columnWidth = (inner - kPoolSpacing * (columns - 1)) / columns;
            const int chipHeight = chips.first()->sizeHint().height();
            // Integer division rounded up: 5 chips in 2 columns give (5 + 1) / 2 = 3 lines. The
            // height is then three chips, two gaps and the padding above and below. Every line
            // uses the height of the first chip.
            const int rows = (int(chips.size()) + columns - 1) / columns;
            if (move) {
                for (int i = 0; i < chips.size(); ++i) {
                    const int column = i % columns;
                    const int row = i / columns;
                    chips.at(i)->setGeometry(kPadding + column * (columnWidth + kPoolSpacing),
                                             kPadding + row * (chipHeight + kPoolSpacing), columnWidth, chipHeight);
                }
            }
            height = 2 * kPadding + rows * chipHeight + (rows - 1) * kPoolSpacing;
        }
        // The floor matches minimumSizeHint(), so a pool with little in it still leaves a target
        // to drop on.
        return qMax(56, height);
    }

protected:
    // Covers changes of size only. When the chips change and the size does not, rebuild() has to
    // call place() itself.
    void resizeEvent(QResizeEvent *) override { place(width(), true); }
    void paintEvent(QPaintEvent *) override
    {
        paintArea(this, ControlColors::withOpacity(ThemeService::controlStyle(), 0.5), m_editor->m_drop.poolTargeted);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!event->mimeData()->hasText()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        m_editor->poolDragEntered();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasText())
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_editor->poolDragLeft(); }
    void dropEvent(QDropEvent *event) override
    {
        if (m_editor->poolDropped(payloadText(event->mimeData())))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    ActionLayoutEditor *m_editor;
};

// ---- ActionLayoutEditor --------------------------------------------------------------------

ActionLayoutEditor::ActionLayoutEditor(Inputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_heading = new QLabel(this);
    QFont headingFont = controlFont(11, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_heading->setFont(headingFont);
    m_heading->setContentsMargins(8, 0, 0, 6);
    SettingsStyle::makeSecondary(m_heading);
    column->addWidget(m_heading);

    m_row = new ActionLayoutRowArea(this);
    setAccessibleRole(m_row, QAccessible::Grouping);
    column->addWidget(m_row);

    m_pool = new ActionLayoutPoolArea(this);
    setAccessibleRole(m_pool, QAccessible::Grouping);
    column->addWidget(m_pool);

    auto *resetLine = new QHBoxLayout;
    resetLine->setContentsMargins(0, 0, 0, 0);
    resetLine->addStretch(1);
    PillButtonStyle style;
    style.compact = true;
    m_reset = new PillStyleButton(style, this);
    m_reset->setObjectName(QStringLiteral("actionLayout.reset"));
    // The callback is looked up at the moment of the click, so the button keeps working after
    // setInputs() has replaced m_inputs. An owner may leave it unset.
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onReset)
            m_inputs.onReset();
    });
    resetLine->addWidget(m_reset);
    column->addLayout(resetLine);
    // Given more height than it needs, the editor keeps its areas at their own height.
    column->addStretch(1);

    // Must come last, since it uses the heading, both areas and the reset button without checking
    // them. Nothing eases in on this first pass.
    rebuild(false);
}

ActionLayoutEditor::~ActionLayoutEditor() = default;

QWidget *ActionLayoutEditor::rowArea() const
{
    // Defined here because the header only forward-declares the area class, and turning the
    // pointer into a QWidget pointer needs the full definition.
    return m_row;
}

QWidget *ActionLayoutEditor::poolArea() const
{
    return m_pool;
}

QMenu *ActionLayoutEditor::openMenu() const
{
    // m_menu is a QPointer, so this answers null again once the closed menu has been deleted.
    return m_menu;
}

LayoutChip *ActionLayoutEditor::rowChip(const QString &id) const
{
    // The fixed "More" chip is not in m_rowChips and so is never found here. An id that is not in
    // the row gives null.
    for (LayoutChip *chip : m_rowChips) {
        if (chip->id() == id)
            return chip;
    }
    return nullptr;
}

PoolChip *ActionLayoutEditor::poolChip(const QString &id) const
{
    for (PoolChip *chip : m_poolChips) {
        if (chip->id() == id)
            return chip;
    }
    return nullptr;
}

void ActionLayoutEditor::setInputs(Inputs inputs)
{
    // Both comparisons need the old inputs, so they come before the move. Any difference in the
    // version counts, not only a higher number.
    const bool settle = inputs.version != m_inputs.version;
    const bool sameChips = inputs.visible == m_inputs.visible && inputs.pool == m_inputs.pool;
    m_inputs = std::move(inputs);
    // Only the two lists and the version decide this. Equal lists under a new version still go
    // through rebuild(), which records them as the layout that later changes are compared with.
    if (sameChips && !settle) {
        // Nothing moved: the chips (and the pointer's hover over them) stay.
        m_heading->setText(m_inputs.sectionTitle.toUpper());
        m_reset->setText(m_inputs.resetTitle);
        m_reset->setEnabled(m_inputs.canReset);
        if (m_emptyPool)
            m_emptyPool->setText(m_inputs.emptyPoolText);
        return;
    }
    rebuild(settle);
}

void ActionLayoutEditor::rebuild(bool settle)
{
    // Where the focus was, to put it back on the same item in the new chips.
    std::optional<QString> focusID = m_focusID;
    // m_focusID is set while a key or menu change is being carried out and takes precedence. For
    // any other rebuild the focused chip is used, provided it belongs to this editor, so that
    // focus elsewhere in the window is left alone.
    if (!focusID) {
        if (auto *focused = qobject_cast<ActionLayoutChip *>(QApplication::focusWidget()); focused && isAncestorOf(focused))
            focusID = focused->id();
    }
    // What eases in is judged against the layout of the previous version: a store may show a
    // new list before it saves it under a new version.
    QHash<QString, int> rowBefore;
    for (int i = 0; i < m_versionRow.size(); ++i)
        rowBefore.insert(m_versionRow.at(i), i);
    const QSet<QString> poolBefore(m_versionPool.cbegin(), m_versionPool.cend());

    // Both callbacks are optional: without them an item shows the "questionmark" symbol and its
    // own id as the name.
    const auto symbolOf = [this](const QString &id) {
        return m_inputs.symbol ? m_inputs.symbol(id) : QStringLiteral("questionmark");
    };
    const auto labelOf = [this](const QString &id) { return m_inputs.label ? m_inputs.label(id) : id; };

    m_heading->setText(m_inputs.sectionTitle.toUpper());
    SettingsStyle::makeHeading(m_heading, m_inputs.sectionTitle);
    m_row->setAccessibleName(tr("%1: shown").arg(m_inputs.sectionTitle));
    m_pool->setAccessibleName(tr("%1: not shown").arg(m_inputs.sectionTitle));
    m_reset->setText(m_inputs.resetTitle);
    m_reset->setEnabled(m_inputs.canReset);

    // The old chips go once no drag started from one of them is still running.
    for (LayoutChip *chip : std::as_const(m_rowChips))
        retire(chip);
    for (PoolChip *chip : std::as_const(m_poolChips))
        retire(chip);
    retire(m_more);
    retire(m_emptyRow);
    retire(m_emptyPool);
    m_rowChips.clear();
    m_poolChips.clear();
    m_more = nullptr;
    m_emptyRow = nullptr;
    m_emptyPool = nullptr;
    // This deletes the layout items, including the stretch at the end, but not the widgets they
    // held; those were handed to retire() above.
    while (m_row->layout->count() > 0)
        delete m_row->layout->takeAt(0);

    // A chip whose drag is running stays alive (hidden) until the drag ends.
    const std::function<void(bool)> dragging = [editor = QPointer(this)](bool running) {
        if (!editor)
            return;
        editor->m_dragsRunning += running ? 1 : -1;
        if (!running)
            editor->deleteRetired();
    };
    QList<QWidget *> arrived;
    const qsizetype count = m_inputs.visible.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &id = m_inputs.visible.at(i);
        auto *chip = new LayoutChip(id, symbolOf(id), labelOf(id), true, m_row);
        chip->setObjectName(QStringLiteral("actionLayout.row.") + id);
        chip->setToolTip(tr("%1 · drag to reorder, or down to remove").arg(chip->label()));
        // Positions are counted from 1 for the listener: with "%1 of %2 on the toolbar", the
        // second of five items reads "2 of 5 on the toolbar".
        chip->setAccessibleDescription(m_inputs.positionText.arg(i + 1).arg(count));
        chip->onKey = [this](ActionLayoutChip *key, QKeyEvent *event) {
            return rowKey(static_cast<LayoutChip *>(key), event);
        };
        chip->onMenu = [this](ActionLayoutChip *menu, QPoint at) { showMenu(menu->id(), true, at); };
        chip->onDragging = dragging;
        m_row->layout->addWidget(chip, 0, Qt::AlignVCenter);
        m_rowChips.append(chip);
        // A row chip counts as arrived when its index changed, and a new id gives -1, which
        // matches no index. Going from A, B, C to A, C, B marks C and B but not A. In the pool
        // only ids that were absent before count, so a mere shift of place there does not ease in.
        if (rowBefore.value(id, -1) != i)
            arrived.append(chip);
    }
    if (count == 0) {
        m_emptyRow = new QLabel(tr("Drag items here"), m_row);
        m_emptyRow->setFont(controlFont(12));
        m_emptyRow->setContentsMargins(LayoutChip::kGap + 4, 0, 4, 0);
        makeTertiary(m_emptyRow);
        m_row->layout->addWidget(m_emptyRow, 0, Qt::AlignVCenter);
    }
    // This chip stays out of m_rowChips, so the arrow keys, the tab chain and rowItemAt() pass
    // over it. A drop on it therefore finds no item and means "put it last".
    m_more = new LayoutChip(QStringLiteral("more"), QStringLiteral("ellipsis"), tr("More"), false, m_row);
    m_more->setObjectName(QStringLiteral("actionLayout.more"));
    m_more->setToolTip(tr("More: always shown"));
    m_more->setAccessibleDescription(tr("Always shown"));
    m_row->layout->addWidget(m_more, 0, Qt::AlignVCenter);
    m_row->layout->addStretch(1);

    for (const QString &id : std::as_const(m_inputs.pool)) {
        auto *chip = new PoolChip(id, symbolOf(id), labelOf(id), m_pool);
        chip->setObjectName(QStringLiteral("actionLayout.pool.") + id);
        chip->setToolTip(tr("%1 · drag up to add").arg(chip->label()));
        chip->setAccessibleDescription(tr("Not shown"));
        chip->onKey = [this](ActionLayoutChip *key, QKeyEvent *event) {
            return poolKey(static_cast<PoolChip *>(key), event);
        };
        chip->onMenu = [this](ActionLayoutChip *menu, QPoint at) { showMenu(menu->id(), false, at); };
        chip->onDragging = dragging;
        // An assistive tool's press adds the item, as Space does.
        connect(chip, &QAbstractButton::clicked, this, [this, id] { addItem(id); });
        m_poolChips.append(chip);
        if (!poolBefore.contains(id))
            arrived.append(chip);
    }
    if (m_inputs.pool.isEmpty()) {
        m_emptyPool = new QLabel(m_inputs.emptyPoolText, m_pool);
        m_emptyPool->setFont(controlFont(12));
        m_emptyPool->setWordWrap(true);
        m_emptyPool->setContentsMargins(4, 4, 4, 4);
        makeTertiary(m_emptyPool);
    }

    // Tab walks the row, then the pool, then the reset button.
    QWidget *previous = nullptr;
    // The order has to be set again on every rebuild: new widgets join the end of the window's
    // focus chain, which would put them after the reset button made in the constructor.
    const auto chain = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (LayoutChip *chip : std::as_const(m_rowChips))
        chain(chip);
    for (PoolChip *chip : std::as_const(m_poolChips))
        chain(chip);
    chain(m_reset);

    QList<QWidget *> made(m_rowChips.cbegin(), m_rowChips.cend());
    // The label pointers are null when their area has items, so the loop that shows these widgets
    // checks each one.
    made << m_emptyRow << m_more << m_emptyPool;
    for (PoolChip *chip : std::as_const(m_poolChips))
        made << chip;
    // The chips are placed before they are shown, because a pool that keeps its size gets no
    // resize event to do it. Children added to a parent that is already visible also stay hidden
    // until show() is called.
    m_pool->place(m_pool->width(), true);
    for (QWidget *widget : std::as_const(made)) {
        if (widget)
            widget->show();
    }
    // The number of chip lines may have changed, so the surrounding layout has to ask for the
    // pool's height again.
    m_pool->updateGeometry();

    // The baseline moves only with a new version, or while it is still empty. If the row A, B is
    // first shown as B, A under the old version, the baseline stays A, B, and both chips ease in
    // when the new version arrives.
    if (settle || (m_versionRow.isEmpty() && m_versionPool.isEmpty())) {
        m_versionRow = m_inputs.visible;
        m_versionPool = m_inputs.pool;
    }
    if (settle) {
        for (QWidget *widget : std::as_const(arrived)) {
            auto *fade = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(fade);
            // The animation is a child of the chip, so it ends with the chip if another rebuild
            // deletes it midway. When it finishes, the opacity effect is removed and the chip is
            // drawn directly again.
            auto *animation = new QVariantAnimation(widget);
            animation->setDuration(kSettleMilliseconds);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            animation->setStartValue(0.35);
            animation->setEndValue(1.0);
            connect(animation, &QVariantAnimation::valueChanged, fade,
                    [fade](const QVariant &value) { fade->setOpacity(value.toReal()); });
            connect(animation, &QVariantAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }

    // The remembered item belonged to the old chips, so the next drag move looks it up afresh. The
    // new chips know nothing of a drag in progress, and showDropState() gives them their insertion
    // bars.
    m_overItem.reset();
    showDropState();
    if (focusID) {
        // The row is searched first, then the pool, so an item that was just taken off the bar
        // keeps the focus at its new place in the pool.
        ActionLayoutChip *target = rowChip(*focusID);
        if (!target)
            target = poolChip(*focusID);
        if (target) {
            target->setFocus(Qt::OtherFocusReason);
            // A person on the keyboard sees where the item went, on a page that scrolls too.
            for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(above)) {
                    scroll->ensureWidgetVisible(target);
                    break;
                }
            }
        }
    }
    deleteRetired();
}

void ActionLayoutEditor::retire(QWidget *chip)
{
    if (!chip)
        return;
    // Hiding comes at once, while deletion waits for deleteRetired(). The list holds QPointers, so
    // a widget destroyed by other means in between is skipped.
    chip->hide();
    m_retired.append(chip);
}

void ActionLayoutEditor::deleteRetired()
{
    // Called both at the end of a rebuild and when a drag ends, so whichever comes last does the
    // deleting.
    if (m_dragsRunning > 0)
        return;
    for (const QPointer<QWidget> &chip : std::as_const(m_retired)) {
        // Deletion is deferred because a rebuild can run inside a chip's own key or click handler,
        // when the owner calls setInputs() straight from the callback. Deleting at once would
        // destroy an object whose method is still running.
        if (chip)
            chip->deleteLater();
    }
    m_retired.clear();
}

void ActionLayoutEditor::showDropState()
{
    // Each bar is switched on or off from m_drop alone, so calling this again is harmless, and
    // every change to m_drop has to be followed by it.
    for (LayoutChip *chip : std::as_const(m_rowChips))
        chip->insertionBar()->setActive(m_drop.insertBeforeID == chip->id());
    if (m_more)
        m_more->insertionBar()->setActive(m_drop.insertAtEnd);
    m_row->update();
    m_pool->update();
}

// ---- Drags ---------------------------------------------------------------------------------

std::optional<QString> ActionLayoutEditor::rowItemAt(const QPoint &position) const
{
    for (LayoutChip *chip : m_rowChips) {
        if (chip->isVisible() && chip->geometry().contains(position))
            return chip->id();
    }
    return std::nullopt;
}

void ActionLayoutEditor::rowDragAt(const QPoint &position, bool entering)
{
    if (entering) {
        m_overItem.reset();
        m_drop.enterRow();
    }
    const std::optional<QString> over = rowItemAt(position);
    // Only crossings are reported. Moving from A to B sends leaveItem(A) and then enterItem(B),
    // while moves within B send nothing. Leaving B for a gap sends leaveItem(B) and then
    // enterRow(), since the pointer is still over the row.
    if (over != m_overItem) {
        if (m_overItem)
            m_drop.leaveItem(*m_overItem);
        if (over)
            m_drop.enterItem(*over);
        else
            m_drop.enterRow(); // back over the row outside its items
        m_overItem = over;
    }
    showDropState();
}

void ActionLayoutEditor::rowDragLeft()
{
    m_drop.leaveRow();
    m_overItem.reset();
    showDropState();
}

bool ActionLayoutEditor::rowDropped(const QPoint &position, const std::optional<QString> &text)
{
    // The target is taken from the drop position itself. None means that the drop fell on no item,
    // and the owner then puts the moved item last.
    const std::optional<QString> before = rowItemAt(position);
    // The drag is over: no leave follows a drop.
    m_drop.droppedOnRow();
    m_drop.barTargeted = false;
    m_overItem.reset();
    showDropState();
    if (!text)
        return false;
    if (m_inputs.onMove)
        m_inputs.onMove(*text, before);
    return true;
}

void ActionLayoutEditor::poolDragEntered()
{
    m_drop.enterPool();
    showDropState();
}

void ActionLayoutEditor::poolDragLeft()
{
    m_drop.leavePool();
    showDropState();
}

bool ActionLayoutEditor::poolDropped(const std::optional<QString> &text)
{
    // No leave event follows a drop, so the highlight is cleared here, even when the payload turns
    // out to hold no text.
    m_drop.leavePool();
    showDropState();
    if (!text)
        return false;
    if (m_inputs.onHide)
        m_inputs.onHide(*text);
    return true;
}

// ---- Keys and the menu ---------------------------------------------------------------------

void ActionLayoutEditor::keepingFocusOn(const QString &id, const std::function<void()> &change)
{
    // rebuild() reads m_focusID, so this has effect only if the owner calls setInputs() before
    // `change` returns. The id is cleared afterwards so that a later, unrelated rebuild does not
    // move the focus.
    m_focusID = id;
    change();
    m_focusID.reset();
}

void ActionLayoutEditor::moveLeft(const QString &id)
{
    const qsizetype at = m_inputs.visible.indexOf(id);
    // Covers both the first item, at 0, and an id that is not in the row, at -1. Otherwise the
    // item goes before its left neighbour: C in A, B, C is put before B, giving A, C, B.
    if (at <= 0 || !m_inputs.onMove)
        return;
    keepingFocusOn(id, [&] { m_inputs.onMove(id, m_inputs.visible.at(at - 1)); });
}

void ActionLayoutEditor::moveRight(const QString &id)
{
    const qsizetype at = m_inputs.visible.indexOf(id);
    if (at < 0 || at >= m_inputs.visible.size() - 1 || !m_inputs.onMove)
        return;
    // Moving right by one means going before the item two places on. In A, B, C, D, moving B gives
    // before = D and the result A, C, B, D. In A, B, C there is no such item, so none is passed
    // and B goes last.
    const std::optional<QString> before = at + 2 < m_inputs.visible.size() ? std::optional(m_inputs.visible.at(at + 2))
                                                                          : std::nullopt;
    keepingFocusOn(id, [&] { m_inputs.onMove(id, before); });
}

void ActionLayoutEditor::hideItem(const QString &id)
{
    if (m_inputs.onHide)
        keepingFocusOn(id, [&] { m_inputs.onHide(id); });
}

void ActionLayoutEditor::addItem(const QString &id)
{
    // Adding is a move with no item to go before, so the owner needs no separate callback for it.
    if (m_inputs.onMove)
        keepingFocusOn(id, [&] { m_inputs.onMove(id, std::nullopt); });
}

bool ActionLayoutEditor::rowKey(LayoutChip *chip, QKeyEvent *event)
{
    const QString id = chip->id();
    const qsizetype at = m_rowChips.indexOf(chip);
    // Qt sets the keypad flag for keys on the numeric pad, and on macOS for the arrow keys too. It
    // is masked out so that those presses still match the exact comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = event->key() == Qt::Key_Left;
        if (modifiers == Qt::ControlModifier) {
            left ? moveLeft(id) : moveRight(id);
            return true;
        }
        if (modifiers != Qt::NoModifier)
            return false;
        const qsizetype next = at + (left ? -1 : 1);
        if (next >= 0 && next < m_rowChips.size())
            m_rowChips.at(next)->setFocus(left ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // A plain arrow counts as handled even at either end of the row, where the focus has
        // nowhere to go.
        return true;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (modifiers != Qt::NoModifier)
            return false;
        hideItem(id);
        return true;
    default:
        return false;
    }
}

bool ActionLayoutEditor::poolKey(PoolChip *chip, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        addItem(chip->id());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The arrows follow the order of the list, not the columns: Right on the last chip of a
        // line goes to the first chip of the next line.
        const qsizetype next = m_poolChips.indexOf(chip) + (event->key() == Qt::Key_Left ? -1 : 1);
        if (next >= 0 && next < m_poolChips.size())
            m_poolChips.at(next)->setFocus(Qt::TabFocusReason);
        return true;
    }
    default:
        return false;
    }
}

void ActionLayoutEditor::showMenu(const QString &id, bool inRow, const QPoint &globalPosition)
{
    // At most one menu is open at a time. Closing it also deletes it, because of WA_DeleteOnClose.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("actionLayout.menu"));
    // Each choice runs once the menu has closed, so that the focus it restores is settled first.
    const auto later = [this](std::function<void()> run) {
        return [this, run = std::move(run)] { QTimer::singleShot(0, this, run); };
    };
    if (inRow) {
        // The choices are enabled for the layout at the moment of opening: with a single item both
        // moves are off, and an id no longer in the row (-1) turns all three off. moveLeft() and
        // moveRight() look the index up again when they run, since the layout may change while the
        // menu is open.
        const qsizetype at = m_inputs.visible.indexOf(id);
        QAction *left = menu->addAction(tr("Move Left"), this, later([this, id] { moveLeft(id); }));
        left->setEnabled(at > 0);
        QAction *right = menu->addAction(tr("Move Right"), this, later([this, id] { moveRight(id); }));
        right->setEnabled(at >= 0 && at < m_inputs.visible.size() - 1);
        QAction *remove = menu->addAction(tr("Remove"), this, later([this, id] { hideItem(id); }));
        remove->setEnabled(at >= 0);
    } else {
        menu->addAction(tr("Add"), this, later([this, id] { addItem(id); }));
    }
    m_menu = menu;
    // popup() returns at once instead of waiting for a choice, so m_menu is set before it for
    // openMenu() to report.
    menu->popup(globalPosition);
}

} // namespace wf
