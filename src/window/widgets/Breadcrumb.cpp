#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/AddressBarAccessibility.h"
#include "window/widgets/AddressBarMonitor.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/CrumbRow.h"
#include "window/widgets/AddressBarProgress.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/CopyPill.h"
#include "window/widgets/HistoryDropdown.h"
#include "window/widgets/KeyboardFocusRing.h"
#include "window/widgets/MissingPlaceNotice.h"
#include "window/widgets/TipBubble.h"
#include "ui/ControlColors.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/widgets/PaneKeyboard.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedLayout>

#include <cmath>
#include <functional>

namespace wf {

namespace {

class CapsuleText
{
    Q_DECLARE_TR_FUNCTIONS(Breadcrumb)
};

QPainterPath capsulePath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

} // namespace

Breadcrumb::Breadcrumb(BrowserState *state, AppState *app, QWidget *parent, std::shared_ptr<platform::TimeSource> time)
    : QWidget(parent)
    , m_state(state)
    , m_app(app)
    , m_model(new BreadcrumbModel(state, app, time, this))
    , m_stack(new QStackedLayout(this))
    , m_outline(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("breadcrumb"));
    setMinimumWidth(0);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // A stop of its own for the keyboard: Return or Space edits the address.
    setFocusPolicy(Qt::TabFocus);
    installAddressBarAccessibility();
    // The trail is read before the row is made, so that a folder shows its crumbs at once.
    m_model->refreshSegments();
    m_row = new CrumbRow(m_model, this);
    m_stack->addWidget(m_row);
    m_editor = new AddressEditorRow(m_model, this);
    m_stack->addWidget(m_editor);
    const auto showEditing = [this] {
        const bool editing = m_model->editing();
        // Reached with Tab while showing the trail; while editing the field is the stop.
        setFocusPolicy(editing ? Qt::NoFocus : Qt::TabFocus);
        QWidget *page = editing ? static_cast<QWidget *>(m_editor) : m_row;
        if (m_stack->currentWidget() == page)
            return;
        // The page going away lets the keyboard go first: the stack would hand it to the next
        // page's first focusable widget, not where the bar means it to be. Editing, the field
        // takes it (selecting its text); done editing (Escape, Return, the cancel button), the
        // pane the person works in takes it back, or the capsule keeps it when there is none.
        QWidget *focus = QApplication::focusWidget();
        const bool hadKeyboard = focus && m_stack->currentWidget() && m_stack->currentWidget()->isAncestorOf(focus);
        if (hadKeyboard)
            focus->clearFocus();
        m_stack->setCurrentWidget(page);
        // A turn later: the key that ended the editing (Return, Escape) is still on its way up
        // from the field and must not reach the capsule as its own.
        if (hadKeyboard && !editing) {
            QTimer::singleShot(0, this, [this] {
                if (m_model->editing() || !isVisible() || window()->focusWidget())
                    return;
                if (!focusActivePane(window(), m_app))
                    setFocus(Qt::OtherFocusReason);
            });
        }
    };
    connect(m_model, &BreadcrumbModel::editingChanged, this, showEditing);
    showEditing();
    //: The address bar as assistive technology names it
    setAccessibleName(CapsuleText::tr("Address"));
    // Reached with Tab it edits at once, and the field's outline shows the focus.
    setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);

    m_progress = new AddressBarProgress(state, time, this);
    m_pill = new CopyPill(m_model, this);
    // The pill shows over the end of the segments wherever the location offers it: the
    // segments keep its room, so that it never lies over the last crumb. Kept whether or not
    // it shows, since crumbs that moved as the pointer came would move under it.
    connect(m_model, &BreadcrumbModel::segmentsChanged, this, &Breadcrumb::keepPillRoom);
    if (state) {
        connect(state, &BrowserState::currentURLChanged, this, &Breadcrumb::keepPillRoom);
        connect(state, &BrowserState::isSearchingChanged, this, &Breadcrumb::keepPillRoom);
    }
    keepPillRoom();
    m_outline->setDuration(kOutlineFadeMilliseconds);
    m_outline->setStartValue(0.0);
    m_outline->setEndValue(1.0);
    m_outline->setEasingCurve(QEasingCurve::OutCubic);
    m_outline->setCurrentTime(m_model->editing() ? kOutlineFadeMilliseconds : 0);
    connect(m_outline, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(m_model, &BreadcrumbModel::editingChanged, this, [this] {
        m_outline->setDirection(m_model->editing() ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (m_outline->state() != QAbstractAnimation::Running)
            m_outline->start();
    });
    connect(m_model, &BreadcrumbModel::editingChanged, this, &Breadcrumb::followTip);
    connect(m_model, &BreadcrumbModel::activeTipChanged, this, &Breadcrumb::followTip);
    connect(m_model, &BreadcrumbModel::dropdownChanged, this, &Breadcrumb::placeTip);
    connect(m_model, &BreadcrumbModel::missingPlaceChanged, this, &Breadcrumb::followMissingPlace);
    connect(m_model, &BreadcrumbModel::missingPlaceChanged, this, &Breadcrumb::followTip);
    connect(m_model, &BreadcrumbModel::dropdownChanged, this, &Breadcrumb::placeNotice);
    followTheme(this);
    connect(m_model, &BreadcrumbModel::dropdownChanged, this, &Breadcrumb::followDropdown);
    connect(m_model, &BreadcrumbModel::editingChanged, this, &Breadcrumb::updateEventMonitors);
    connect(m_model, &BreadcrumbModel::showingHistoryChanged, this, &Breadcrumb::updateEventMonitors);
    watchAncestors();
}

Breadcrumb::~Breadcrumb()
{
    // The application would otherwise go on calling filters of a bar that is gone.
    removeEventMonitors();
    // The dropdown, the tip and the notice live in the window, which may outlast the bar.
    delete m_dropdown.data();
    delete m_tip.data();
    delete m_notice.data();
}

MissingPlaceNotice *Breadcrumb::missingPlaceNotice() const
{
    return m_notice.data();
}

void Breadcrumb::followMissingPlace()
{
    if (m_notice) {
        m_editor->setTabTarget(nullptr);
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    const std::optional<BreadcrumbModel::MissingPlace> &place = m_model->missingPlace();
    QWidget *host = window();
    if (!place || host == this)
        return;
    m_notice = new MissingPlaceNotice(m_model, *place, width(), host);
    m_notice->setReturnTarget(m_editor->field());
    m_editor->setTabTarget(m_notice->offer());
    watchAncestors();
    placeNotice();
    m_notice->show();
    m_notice->raise();
    shakeField();
}

QRect Breadcrumb::columnSlot(QSize size) const
{
    QWidget *host = window();
    const QPoint origin = mapTo(host, QPoint());
    int top = origin.y() + kColumnTop;
    if (m_dropdown && m_dropdown->isShown())
        top = m_dropdown->geometry().bottom() + 1 + kColumnSpacing;
    return {origin.x(), top, std::min(size.width(), width()), size.height()};
}

bool Breadcrumb::keepInWindow(QWidget *hanging)
{
    if (!hanging)
        return false;
    if (hanging->parentWidget() != window()) {
        // A bar out of every window has nowhere to hang anything.
        if (window() == this) {
            hanging->hide();
            return false;
        }
        hanging->setParent(window());
        hanging->show();
    }
    return true;
}

void Breadcrumb::placeNotice()
{
    if (keepInWindow(m_notice))
        m_notice->setGeometry(columnSlot(m_notice->sizeHint()));
}

void Breadcrumb::shakeField()
{
    // Nothing is there: the field shakes its head, as a refused password field does.
    if (!m_shake) {
        m_shake = new QVariantAnimation(this);
        m_shake->setDuration(kShakeMilliseconds);
        m_shake->setStartValue(0.0);
        m_shake->setEndValue(1.0);
        connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            const double t = value.toDouble();
            const int offset = int(std::lround(kShakeAmplitude * std::sin(t * 6 * M_PI) * (1 - t)));
            m_editor->move(m_shakeRest.x() + offset, m_shakeRest.y());
        });
        connect(m_shake, &QVariantAnimation::finished, this, [this] { m_editor->move(m_shakeRest); });
    }
    if (m_shake->state() != QAbstractAnimation::Running)
        m_shakeRest = m_editor->pos();
    m_shake->stop();
    m_shake->start();
}

TipBubble *Breadcrumb::tipBubble() const
{
    return m_tip.data();
}

void Breadcrumb::updateEventMonitors()
{
    if (!m_model->editing() && !m_model->showingHistory()) {
        removeEventMonitors();
        return;
    }
    if (!m_model->keyMonitor())
        m_model->setKeyMonitor(new AddressBarMonitor(AddressBarMonitor::Kind::keys, this));
    if (!m_model->mouseMonitor())
        m_model->setMouseMonitor(new AddressBarMonitor(AddressBarMonitor::Kind::clicks, this));
}

void Breadcrumb::removeEventMonitors()
{
    for (QObject *token : {m_model->keyMonitor(), m_model->mouseMonitor()}) {
        // Often removed from within its own filter call (Escape, a press outside): deleted later.
        if (auto *monitor = qobject_cast<AddressBarMonitor *>(token)) {
            monitor->uninstall();
            monitor->deleteLater();
        }
    }
    m_model->setKeyMonitor(nullptr);
    m_model->setMouseMonitor(nullptr);
}

void Breadcrumb::followGeometry()
{
    writeCapsuleFrame();
    placeDropdown();
    placeTip();
    placeNotice();
}

void Breadcrumb::writeCapsuleFrame()
{
    QWidget *host = window();
    if (host == this)
        return;
    m_model->capsuleFrameRef()->rect = QRectF(QRect(mapTo(host, QPoint()), size()));
}

void Breadcrumb::followDropdown()
{
    if (m_dropdown || !m_model->dropdownVisible())
        return;
    QWidget *host = window();
    if (host == this)
        return;
    m_dropdown = new HistoryDropdown(m_model, host);
    // Clicks where the dropdown was count as outside again.
    connect(m_dropdown, &HistoryDropdown::left, this, [this] { m_model->dropdownFrameRef()->rect = QRectF(); });
    m_dropdown->installEventFilter(this);
    watchAncestors();
    placeDropdown();
    m_dropdown->follow();
}

void Breadcrumb::placeDropdown()
{
    if (!m_dropdown)
        return;
    QWidget *host = window();
    if (m_dropdown->parentWidget() != host) {
        if (host == this) {
            m_dropdown->hide();
            return;
        }
        m_dropdown->setParent(host);
    }
    m_dropdown->placeUnder(QRect(mapTo(host, QPoint()), size()));
}

void Breadcrumb::watchAncestors()
{
    for (const QPointer<QWidget> &old : std::as_const(m_watched)) {
        if (old)
            old->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        m_watched.append(ancestor);
        if (ancestor->isWindow())
            break;
    }
}

void Breadcrumb::followLayoutEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        followGeometry();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        followGeometry();
        break;
    default:
        break;
    }
}

bool Breadcrumb::event(QEvent *event)
{
    followLayoutEvent(event);
    return QWidget::event(event);
}

bool Breadcrumb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dropdown.data()) {
        // The tip and the notice hang under the dropdown and follow its height.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Hide) {
            placeTip();
            placeNotice();
        }
        return QWidget::eventFilter(watched, event);
    }
    // An ancestor moved, resized or was put elsewhere.
    followLayoutEvent(event);
    return QWidget::eventFilter(watched, event);
}

// ---- The capsule -------------------------------------------------------------------------------

void Breadcrumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassChip{.tint = kTint}.paint(painter, rect());
    // The capsule with the keyboard wears the editing outline.
    const qreal outline = (hasFocus() ? 1.0 : m_outline->currentValue().toReal()) * kOutlineOpacity;
    if (outline <= 0)
        return;
    const qreal inset = kOutlineWidth / 2;
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), outline), kOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsulePath(QRectF(rect()).adjusted(inset, inset, -inset, -inset)));
}

void Breadcrumb::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_progress->setGeometry(rect());
    m_progress->raise();
    const QSize pill = m_pill->sizeHint();
    m_pill->setGeometry(width() - kPillTrailing - pill.width(), (height() - pill.height()) / 2, pill.width(), pill.height());
    m_pill->raise();
    updateMask();
}

void Breadcrumb::keepPillRoom()
{
    // The segments area ends where the reload button begins; the pill ends kPillTrailing
    // before the bar's end, with a gap before it.
    constexpr int kGap = 4;
    const int areaEnd = CrumbRow::kAfterHistory + ReloadButton::kWidth + HistoryButton::kWidth;
    const int room = kPillTrailing - areaEnd + m_pill->sizeHint().width() + kGap;
    m_row->setTrailingPadding(m_model->isSpecialLocation() ? CrumbRow::kSidePadding : std::max(int(CrumbRow::kSidePadding), room));
}

void Breadcrumb::updateMask()
{
    // The capsule's rounded shape is where the bar takes the pointer.
    setMask(QRegion(capsulePath(QRectF(rect())).toFillPolygon().toPolygon()));
}

void Breadcrumb::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Only the capsule's own: the field's Return comes up here once it has been submitted.
        if (hasFocus() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            m_model->addressEditRequested();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void Breadcrumb::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void Breadcrumb::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Breadcrumb::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_model->barHoverChanged(true);
}

void Breadcrumb::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_model->barHoverChanged(false);
}

void Breadcrumb::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void Breadcrumb::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = std::exchange(m_pressed, false);
    if (!pressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_model->barTapped();
}

QMenu *Breadcrumb::makeContextMenu(QWidget *parent)
{
    const QList<AddressBarActions::MenuItem> items = m_model->contextMenuItems();
    if (items.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("breadcrumb.contextMenu"));
    QPointer<BreadcrumbModel> model = m_model;
    const auto add = [&](const QString &text, std::function<void(BreadcrumbModel &)> act) {
        QObject::connect(menu->addAction(text), &QAction::triggered, menu, [model, act = std::move(act)] {
            if (model)
                act(*model);
        });
    };
    using Item = AddressBarActions::MenuItem;
    for (const Item item : items) {
        switch (item) {
        case Item::copyAddress:
            //: Address bar's context menu: copies the full path
            add(CapsuleText::tr("Copy Address"), [](BreadcrumbModel &m) { m.copyPath(false); });
            break;
        case Item::copyAddressAsText:
            //: Address bar's context menu: copies the path with the home folder written "~"
            add(CapsuleText::tr("Copy Address as Text"), [](BreadcrumbModel &m) { m.copyPath(true); });
            break;
        case Item::editAddress:
            //: Address bar's context menu: starts editing the address
            add(CapsuleText::tr("Edit Address"), [](BreadcrumbModel &m) { m.beginEditing(); });
            break;
        case Item::separator:
            menu->addSeparator();
            break;
        case Item::showInFileManager:
            //: Address bar's context menu: reveals the folder in the desktop's file manager
            add(CapsuleText::tr("Show in File Manager"), [](BreadcrumbModel &m) { m.showInFileManager(); });
            break;
        case Item::clearHistory:
            //: Address bar's context menu: forgets the remembered paths
            add(CapsuleText::tr("Clear History"), [](BreadcrumbModel &m) { m.clearTypedHistory(); });
            break;
        }
    }
    return menu;
}

void Breadcrumb::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    if (!menu)
        return;
    event->accept();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- The tip under the bar ---------------------------------------------------------------------

void Breadcrumb::followTip()
{
    const std::optional<NavbarCommand> &tip = m_model->activeTip();
    // The notice of a missing place takes the tip's place while it shows.
    const bool wanted = m_model->editing() && tip && !m_model->missingPlace();
    if (m_tip && (!wanted || m_tip->command().keyword != tip->keyword)) {
        TipBubble *leaving = m_tip;
        m_tip = nullptr;
        // A bubble still coming in stops coming: it leaves from where it is.
        for (QVariantAnimation *fade : leaving->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly))
            fade->stop();
        fadeTip(leaving, false);
    }
    if (!wanted || m_tip)
        return;
    QWidget *host = window();
    if (host == this)
        return;
    m_tip = new TipBubble(m_model, *tip, host);
    watchAncestors();
    fadeTip(m_tip, true);
}

QRect Breadcrumb::tipGeometry() const
{
    return columnSlot(m_tip ? m_tip->sizeHint() : QSize());
}

void Breadcrumb::placeTip()
{
    if (keepInWindow(m_tip) && !m_tip->graphicsEffect())
        m_tip->setGeometry(tipGeometry());
}

void Breadcrumb::stepTip(TipBubble *tip, qreal progress)
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(tip->graphicsEffect()))
        effect->setOpacity(progress);
    if (tip == m_tip)
        tip->setGeometry(tipGeometry().translated(0, -qRound(kTipSlide * (1 - progress))));
    if (QWidget *parent = tip->parentWidget())
        parent->update(tip->geometry().adjusted(-40, -40, 40, 40));
}

void Breadcrumb::fadeTip(TipBubble *tip, bool in)
{
    auto *effect = new QGraphicsOpacityEffect(tip);
    effect->setOpacity(in ? 0 : 1);
    tip->setGraphicsEffect(effect);
    if (in) {
        tip->setGeometry(tipGeometry().translated(0, -kTipSlide));
        tip->show();
        tip->raise();
    }
    auto *fade = new QVariantAnimation(tip);
    fade->setDuration(kTipFadeMilliseconds);
    fade->setStartValue(in ? 0.0 : 1.0);
    fade->setEndValue(in ? 1.0 : 0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    const QPointer<TipBubble> guard(tip);
    const QRect from = tip->geometry();
    if (in) {
        // Coming in, the bubble follows the bar, so the bar's end cuts the steps off too.
        connect(fade, &QVariantAnimation::valueChanged, this, [this, guard](const QVariant &value) {
            if (guard)
                stepTip(guard, value.toReal());
        });
        connect(fade, &QVariantAnimation::finished, this, [this, guard] {
            if (!guard)
                return;
            // At rest the bubble paints without the effect's off-screen pass.
            guard->setGraphicsEffect(nullptr);
            placeTip();
        });
    } else {
        // Leaving, it needs nothing of the bar, which may go first.
        connect(fade, &QVariantAnimation::valueChanged, tip, [guard, from](const QVariant &value) {
            if (!guard)
                return;
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(guard->graphicsEffect()))
                effect->setOpacity(value.toReal());
            guard->setGeometry(from.translated(0, -qRound(kTipSlide * (1 - value.toReal()))));
        });
        connect(fade, &QVariantAnimation::finished, tip, [guard] {
            if (guard)
                guard->deleteLater();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace wf
