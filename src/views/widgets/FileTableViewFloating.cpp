// What floats over the list and where the keyboard goes: the outline path capsule below the
// header, the selection pill beside the pointer, and the focus after a rename or a reveal.

#include "views/widgets/FileTableViewCoordinator.h"

#include "browser/BrowserState.h"
#include "browser/widgets/EmptyStateKeyCatcher.h"
#include "inspect/DoubleClickTime.h"
#include "settings/ActionPillSetting.h"
#include "views/PathCapsulePlacement.h"
#include "views/widgets/OutlinePathCapsule.h"
#include "views/widgets/PointerSelectionTracking.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/SelectionActionPillView.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

namespace wf {

namespace {

using Coordinator = FileTableView::Coordinator;

/// A widget the person types into.
bool isTextObject(const QWidget *widget)
{
    return EmptyStateKeyCatcher::takesText(widget);
}

/// A restartable single-shot timer of the coordinator's, made on first use.
QTimer *singleShot(QTimer *&timer, Coordinator *owner, void (Coordinator::*fire)())
{
    if (!timer) {
        timer = new QTimer(owner);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, owner, fire);
    }
    return timer;
}

/// Animates the opacity of `widget` to `target` over the platform's default duration.
void fade(QWidget *widget, double target, std::function<void()> finished = {})
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect)
        return;
    // A fade still running gives way (a stopped one does not report finishing).
    for (QPropertyAnimation *running : widget->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly))
        running->stop();
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(Coordinator::kCapsuleFadeMs);
    animation->setStartValue(effect->opacity());
    animation->setEndValue(target);
    if (finished)
        QObject::connect(animation, &QPropertyAnimation::finished, widget, std::move(finished));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// MARK: The path capsule

OutlinePathCapsule *FileTableView::Coordinator::pathCapsule() const
{
    return static_cast<OutlinePathCapsule *>(m_pathCapsule.data());
}

void FileTableView::Coordinator::updatePathCapsule(bool afterScroll)
{
    QTableView *table = m_tableView;
    if (!m_hasTree || !table || table->model() != this || m_rowCount == 0 || table->verticalHeader()->count() != m_rowCount) {
        hidePathCapsule();
        return;
    }
    const auto shown = visibleRows();
    QWidget *viewport = table->viewport();
    const QHeaderView *header = table->horizontalHeader();
    const int nameSection = sectionOf(Column::name);
    const double nameX = viewport->x()
                         + (nameSection >= 0 ? table->columnViewportPosition(nameSection) : -table->horizontalScrollBar()->value());
    const PathCapsulePlacement::Input input{
        .hasTree = m_hasTree,
        .rowCount = m_rowCount,
        .index = &m_outlineIndex,
        .depths = &m_depths,
        .nameOf = [this](int row) {
            const FileItem *item = itemAt(row);
            return item ? item->name : QString();
        },
        .firstVisibleRow = shown ? std::optional(shown->first) : std::nullopt,
        .selectedRow = m_selectedRow,
        .afterScroll = afterScroll,
        .header = header && !header->isHidden() ? std::optional(QRectF(header->geometry())) : std::nullopt,
        .visible = QRectF(viewport->geometry()),
        .nameColumnX = nameX,
        .fittingSize = [this, table](const QStringList &path, int position, int total) {
            if (!m_pathCapsule) {
                auto *capsule = new OutlinePathCapsule(table);
                capsule->setObjectName(QStringLiteral("outline.pathCapsule"));
                auto *effect = new QGraphicsOpacityEffect(capsule);
                effect->setOpacity(0);
                capsule->setGraphicsEffect(effect);
                capsule->hide();
                m_pathCapsule = capsule;
            }
            pathCapsule()->setValues(path, position, total);
            return QSizeF(m_pathCapsule->sizeHint());
        },
    };
    const std::optional<PathCapsulePlacement> placement = PathCapsulePlacement::compute(input);
    if (!placement || !m_pathCapsule) {
        hidePathCapsule();
        return;
    }
    capsuleFolder = placement->folderRow;
    const QPointer<Coordinator> self(this);
    pathCapsule()->onUp = [self, row = placement->upTarget] {
        if (self)
            self->pathCapsuleUp(row);
    };
    if (m_pathCapsule->geometry() != placement->frame)
        m_pathCapsule->setGeometry(placement->frame);
    m_pathCapsule->show();
    m_pathCapsule->raise();
    if (!capsuleShown) {
        capsuleShown = true;
        fade(m_pathCapsule, 1);
    }
    QTimer *timer = singleShot(m_capsuleFade, this, &Coordinator::hidePathCapsule);
    timer->stop();
    if (!placement->contextOutOfSight)
        timer->start(capsuleFadeDelay);
}

void FileTableView::Coordinator::hidePathCapsule()
{
    if (m_capsuleFade)
        m_capsuleFade->stop();
    if (!m_pathCapsule || !capsuleShown)
        return;
    capsuleShown = false;
    const QPointer<Coordinator> self(this);
    const QPointer<QWidget> capsule(m_pathCapsule);
    fade(m_pathCapsule, 0, [self, capsule] {
        // A placement during the fade showed it again.
        if (self && capsule && !self->capsuleShown)
            capsule->hide();
    });
}

void FileTableView::Coordinator::pathCapsuleUp(int row)
{
    BrowserState *state = pane();
    const FileItem *item = itemAt(row);
    if (!state || !item)
        return;
    const QUrl url = item->url;
    state->setSelection({url});
    state->setRevealTarget(url);
}

// MARK: Focus

void FileTableView::Coordinator::focusAfterRename()
{
    ++m_focusAfterRenameCalls;
    const QPointer<QTableView> table = m_tableView;
    if (!table || !table->isVisible() || !table->window())
        return;
    const QWidget *window = table->window();
    const QWidget *focus = window->focusWidget();
    if (!focus || focus == window || isTextObject(focus))
        table->setFocus(Qt::OtherFocusReason);
}

void FileTableView::Coordinator::focusAfterReveal()
{
    const QPointer<QTableView> table = m_tableView;
    if (!table || !table->isVisible() || !table->window())
        return;
    const QWidget *focus = table->window()->focusWidget();
    if (!focus || !isTextObject(focus))
        table->setFocus(Qt::OtherFocusReason);
}

// MARK: The selection pill

void FileTableView::Coordinator::schedulePillRefresh()
{
    singleShot(m_pillRefresh, this, &Coordinator::refreshPill)->start(pillRefreshDelay);
}

void FileTableView::Coordinator::hidePill()
{
    if (floatingPill && !floatingPill->isHidden())
        floatingPill->hide();
}

void FileTableView::Coordinator::refreshPill()
{
    BrowserState *state = pane();
    QTableView *table = m_tableView;
    const QWidget *panel = ContextMenuPanel::shared().panel();
    if (!actionPillEnabled() || (panel && panel->isVisible()) || !table || !state || state->selection().isEmpty()) {
        hidePill();
        return;
    }
    // Keys and commands never bring a hidden pill up: only a pointer action just now does.
    if (!floatingPill || floatingPill->isHidden()) {
        const auto *tracking = dynamic_cast<const PointerSelectionTracking *>(table);
        if (!tracking || !isWithinDoubleClickTime(*tracking)) {
            hidePill();
            return;
        }
    }
    if (floatingPill && builtPillKey != SelectionActionPill::contentKey(*state)) {
        floatingPill->hide();
        floatingPill->deleteLater();
        floatingPill = nullptr;
    }
    if (!floatingPill) {
        const std::optional<QList<SelectionPillAction>> actions = m_parent.buildPillActions ? m_parent.buildPillActions()
                                                                                            : std::nullopt;
        if (!actions || actions->isEmpty())
            return;
        auto *pill = new SelectionActionPillView(SelectionActionPill{*actions}, table);
        ++m_pillsBuilt;
        floatingPill = pill;
        pillSize = QSizeF(pill->sizeHint());
        builtPillKey = SelectionActionPill::contentKey(*state);
    }
    if (auto *pill = qobject_cast<SelectionActionPillView *>(floatingPill.data()))
        pill->refreshEnabled();
    placeFloatingPill(floatingPill, table, table);
}

} // namespace wf
