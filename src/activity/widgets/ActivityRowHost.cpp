#include "activity/widgets/ActivityRowHost.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityDetailViews.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QToolTip>

namespace wf {

ActivityRowHost::ActivityRowHost(Row row, ActivityRowActions actions, std::function<void()> undoAll, QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_actions(std::move(actions))
    , m_undoAll(std::move(undoAll))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    build();
}

namespace {

bool isExpanded(const ActivityRowHost::Row &row)
{
    return std::visit([](const auto &painter) { return painter.line().isExpanded; }, row);
}

} // namespace

void ActivityRowHost::setRow(Row row)
{
    const bool was = isExpanded(m_row);
    m_row = std::move(row);
    delete m_detail;
    m_detail = nullptr;
    build();
    if (was != isExpanded(m_row)) {
        if (!m_turn) {
            m_turn = new QVariantAnimation(this);
            m_turn->setDuration(150);
            m_turn->setEasingCurve(QEasingCurve::InOutQuad);
            connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_state.disclosureTurn = value.toReal();
                update();
            });
            connect(m_turn, &QVariantAnimation::finished, this, [this] {
                m_state.disclosureTurn.reset();
                update();
            });
        }
        m_turn->stop();
        m_turn->setStartValue(was ? 1.0 : 0.0);
        m_turn->setEndValue(was ? 0.0 : 1.0);
        m_turn->start();
    }
    resizeEvent(nullptr);
    update();
}

void ActivityRowHost::build()
{
    if (const auto *entry = std::get_if<ActivityEntryRowPainter>(&m_row)) {
        setObjectName(QStringLiteral("activity.row"));
        setAccessibleName(activityAccessibleText(entry->accessibleName()));
        setAccessibleDescription(activityAccessibleText(entry->accessibleValue()));
        if (entry->line().isExpanded && entry->line().canExpand) {
            m_detail = new QWidget(this);
            auto *stack = new QVBoxLayout(m_detail);
            stack->setContentsMargins(entry->isStep() ? 22 : 0, 0, 0, 0);
            stack->setSpacing(0);
            if (entry->entry().receipt)
                stack->addWidget(new ActivityReceiptView(entry->entry(), *entry->entry().receipt, m_detail));
            stack->addWidget(new ActivityFilesTable(entry->entry(), entry->facts().now, false, m_detail));
        }
    } else {
        const auto &session = std::get<ActivitySessionRowPainter>(m_row);
        setObjectName(QStringLiteral("activity.session"));
        setAccessibleName(activityAccessibleText(session.accessibleName()));
    }
    const int height = lineHeight() + (m_detail ? m_detail->sizeHint().height() : 0);
    setFixedHeight(height);
}

int ActivityRowHost::lineHeight() const
{
    return std::visit([](const auto &row) { return row.sizeHint().height(); }, m_row);
}

QRect ActivityRowHost::lineRect() const { return QRect(0, 0, width(), lineHeight()); }

QSize ActivityRowHost::sizeHint() const
{
    return {std::visit([](const auto &row) { return row.sizeHint().width(); }, m_row), height()};
}

ActivityRowPart ActivityRowHost::partAt(const QPoint &point) const
{
    if (!lineRect().contains(point))
        return ActivityRowPart::row;
    return std::visit([&](const auto &row) { return row.hitTest(point, lineRect(), m_state); }, m_row);
}

void ActivityRowHost::act(ActivityRowPart part)
{
    const auto call = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    switch (part) {
    case ActivityRowPart::row: call(m_actions.select); break;
    case ActivityRowPart::disclosure:
        call(m_actions.select);
        call(m_actions.toggle);
        break;
    case ActivityRowPart::show: call(m_actions.show); break;
    case ActivityRowPart::retry: call(m_actions.retry); break;
    case ActivityRowPart::undo:
    case ActivityRowPart::redo: call(m_actions.undo); break;
    case ActivityRowPart::undoAll: call(m_undoAll); break;
    }
}

void ActivityRowHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    std::visit([&](const auto &row) { row.paint(painter, lineRect(), m_state); }, m_row);
}

void ActivityRowHost::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const ActivityRowPart part = partAt(event->position().toPoint());
    if (part == ActivityRowPart::row || part == ActivityRowPart::disclosure) {
        act(part);
        return;
    }
    m_state.pressed = part;
    update();
}

void ActivityRowHost::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_state.pressed)
        return;
    const ActivityRowPart pressed = *m_state.pressed;
    m_state.pressed.reset();
    update();
    // A press and a release on the same button.
    if (partAt(event->position().toPoint()) == pressed)
        act(pressed);
}

void ActivityRowHost::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const ActivityRowPart part = partAt(event->position().toPoint());
    if (part == ActivityRowPart::row) {
        // The second click of a double click opens.
        if (m_actions.show)
            m_actions.show();
        return;
    }
    mousePressEvent(event);
}

void ActivityRowHost::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    if (m_detail)
        m_detail->setGeometry(0, lineHeight(), width(), height() - lineHeight());
}

void ActivityRowHost::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_state.hovered = true;
    update();
}

void ActivityRowHost::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_state.hovered = false;
    m_state.pressed.reset();
    update();
}

void ActivityRowHost::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        m_state.active = isActiveWindow();
        update();
    }
    QWidget::changeEvent(event);
}

bool ActivityRowHost::event(QEvent *event)
{
    if (event->type() == QEvent::Show)
        m_state.active = isActiveWindow();
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = std::visit([&](const auto &row) { return row.toolTipAt(help->pos(), lineRect()); }, m_row);
        if (tip.isEmpty() || !lineRect().contains(help->pos()))
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, lineRect());
        return true;
    }
    return QWidget::event(event);
}

} // namespace wf
