#include "ui/widgets/CapsuleSegments.h"

#include "ui/SpringCurve.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

#include <cmath>
#include <numbers>

namespace wf {

namespace {

constexpr int kTextBadgeSpacing = 5;
constexpr int kBadgePadding = 5;
constexpr int kBadgeMinimum = 16;
constexpr int kSegmentSpacing = 2;
constexpr double kInactiveTextOpacity = 0.8;
constexpr double kFaintOpacity = 0.06;
/// A disabled control (or one inside a disabled row) is drawn faded whole, as the app's
/// switches and pills are.
constexpr double kDisabledOpacity = 0.4;

QColor primaryText()
{
    return themedColor(&ThemeColors::text, SystemColors::text);
}

qreal springEasing(qreal progress)
{
    if (progress >= 1)
        return 1;
    return CapsuleSegments::springProgress(progress * CapsuleSegments::kSlideMilliseconds / 1000.0);
}

} // namespace

CapsuleSegment::CapsuleSegment(const QVariant &value, bool compact, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
    , m_compact(compact)
{
    installControlAccessibility();
    setFocusPolicy(Qt::TabFocus);
}

void CapsuleSegment::setContent(const QString &label, std::optional<int> badge)
{
    setText(label);
    m_badge = badge;
    updateGeometry();
    update();
}

void CapsuleSegment::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateGeometry(); // the active text is bolder
    update();
}

QString CapsuleSegment::accessibleValue() const
{
    return showsBadge() ? QLocale().toString(*m_badge) : QString();
}

QFont CapsuleSegment::textFont() const
{
    return sizedFont(font(), m_compact ? 11.5 : 12, m_active ? QFont::DemiBold : QFont::Medium);
}

QFont CapsuleSegment::badgeFont() const
{
    return sizedFont(font(), m_compact ? 10 : 10.5, QFont::Bold);
}

QSize CapsuleSegment::badgeSize() const
{
    const QFontMetrics metrics(badgeFont());
    const int width = metrics.horizontalAdvance(QString::number(*m_badge)) + 2 * kBadgePadding;
    return {std::max(width, kBadgeMinimum), std::max(metrics.height(), kBadgeMinimum)};
}

QSize CapsuleSegment::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (showsBadge()) {
        const QSize badge = badgeSize();
        width += kTextBadgeSpacing + badge.width();
        height = std::max(height, badge.height());
    }
    const int horizontal = m_compact ? 10 : 12;
    const int vertical = m_compact ? 3 : 5;
    return {width + 2 * horizontal, height + 2 * vertical};
}

QSize CapsuleSegment::minimumSizeHint() const
{
    return sizeHint(); // never truncated
}

bool CapsuleSegment::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovered = event->type() == QEvent::Enter;
        update();
    }
    return QAbstractButton::event(event);
}

void CapsuleSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    const QRectF area = rect();
    const bool hovered = m_hovered && isEnabled(); // a disabled segment answers no pointer
    if (hovered && !m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryText(), kFaintOpacity));
        painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    }

    const QFont font = textFont();
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const QSize badge = showsBadge() ? badgeSize() : QSize();
    const int rowWidth = textWidth + (showsBadge() ? kTextBadgeSpacing + badge.width() : 0);
    const qreal left = area.left() + (area.width() - rowWidth) / 2;

    QColor textColor = m_active ? themedColor(&ThemeColors::onAccent, SystemColors::alternateSelectedText)
                                : withOpacity(primaryText(), hovered ? 1.0 : kInactiveTextOpacity);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(QRectF(left, area.top(), textWidth, area.height()), Qt::AlignCenter | Qt::TextSingleLine, text());

    if (showsBadge()) {
        const QRectF capsule(left + textWidth + kTextBadgeSpacing, area.center().y() - badge.height() / 2.0,
                             badge.width(), badge.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(themedColor(&ThemeColors::warning, SystemColors::orange));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(badgeFont());
        painter.setPen(QColor(Qt::white));
        painter.drawText(capsule, Qt::AlignCenter, QString::number(*m_badge));
    }

    // Segments take the focus from Tab only: a person on the keyboard sees where Space acts.
    if (hasFocus()) {
        // On the filled highlight the ring is drawn in the highlight's text colour, inside it.
        const QRectF ring = m_active ? area.adjusted(2.5, 2.5, -2.5, -2.5) : area.adjusted(1, 1, -1, -1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_active ? textColor : themedColor(&ThemeColors::keyboardFocus, SystemColors::accent), m_active ? 1.5 : 2));
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

CapsuleSegments::CapsuleSegments(const QVariantList &options, const QVariant &selection, LabelFunction label,
                                 BadgeFunction badge, bool compact, bool fillsWidth, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_selection(selection)
    , m_label(std::move(label))
    , m_badge(std::move(badge))
    , m_compact(compact)
    , m_fillsWidth(fillsWidth)
{
    auto *row = new QHBoxLayout(this);
    const int padding = compact ? 2 : 3;
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(kSegmentSpacing);
    for (const QVariant &value : options) {
        auto *segment = new CapsuleSegment(value, compact, this);
        segment->setSizePolicy(fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(segment, fillsWidth ? 1 : 0, Qt::AlignVCenter);
        connect(segment, &QAbstractButton::clicked, this, [this, value] { pick(value); });
        m_segments << segment;
    }
    setSizePolicy(fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
    showValue(m_selection);
    m_shown = QVariant(); // nothing is shown ahead of the selection until a pick
    followTheme(this, [this] {
        for (CapsuleSegment *segment : std::as_const(m_segments))
            segment->update();
    });
}

void CapsuleSegments::refresh()
{
    for (CapsuleSegment *segment : std::as_const(m_segments)) {
        const QVariant value = segment->value();
        segment->setContent(m_label ? m_label(value) : value.toString(),
                            m_badge ? m_badge(value) : std::nullopt);
    }
}

double CapsuleSegments::springProgress(double seconds, double response, double damping)
{
    return SpringCurve::progress(seconds, response, damping);
}

CapsuleSegment *CapsuleSegments::segmentFor(const QVariant &value) const
{
    for (CapsuleSegment *segment : m_segments) {
        if (segment->value() == value)
            return segment;
    }
    return nullptr;
}

bool CapsuleSegments::isSliding() const
{
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

QRectF CapsuleSegments::highlightRect() const
{
    const CapsuleSegment *target = segmentFor(displayed());
    if (!target)
        return {};
    const QRectF to = target->geometry();
    if (!isSliding() || m_slideFrom.isNull())
        return to;
    const double t = m_slide->currentValue().toDouble();
    const auto mix = [t](qreal from, qreal to) { return from + (to - from) * t; };
    return QRectF(QPointF(mix(m_slideFrom.left(), to.left()), mix(m_slideFrom.top(), to.top())),
                  QPointF(mix(m_slideFrom.right(), to.right()), mix(m_slideFrom.bottom(), to.bottom())));
}

void CapsuleSegments::showValue(const QVariant &value)
{
    if (m_slide)
        m_slide->stop();
    m_shown = value;
    for (CapsuleSegment *segment : std::as_const(m_segments))
        segment->setActive(segment->value() == value);
    update();
}

void CapsuleSegments::setSelection(const QVariant &value)
{
    if (value == m_selection)
        return;
    m_selection = value;
    showValue(value);
    Q_EMIT selectionChanged(value);
}

void CapsuleSegments::pick(const QVariant &value)
{
    if (value == displayed())
        return;
    const QRectF from = highlightRect(); // mid-flight when a slide is running
    if (m_slide)
        m_slide->stop();
    m_shown = value;
    for (CapsuleSegment *segment : std::as_const(m_segments))
        segment->setActive(segment->value() == value);
    m_slideFrom = from;

    auto *slide = new QVariantAnimation(this);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(kSlideMilliseconds);
    QEasingCurve spring;
    spring.setCustomType(springEasing);
    slide->setEasingCurve(spring);
    connect(slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Complete: commit only if no later pick took the highlight elsewhere.
    connect(slide, &QAbstractAnimation::finished, this, [this, value] {
        if (m_shown == value)
            commit(value);
    });
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void CapsuleSegments::finishSlide()
{
    if (!isSliding())
        return;
    const QVariant picked = m_shown;
    m_slide->stop(); // no finished() on a stop: the write is made here
    commit(picked);
    update();
}

void CapsuleSegments::commit(const QVariant &value)
{
    if (value == m_selection)
        return;
    m_selection = value;
    Q_EMIT selectionChanged(value);
}

void CapsuleSegments::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    const QColor faint = withOpacity(primaryText(), kFaintOpacity);
    const QRectF track = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const QRectF edge = track.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(faint, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);

    const QRectF highlight = highlightRect();
    if (!highlight.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(themedColor(&ThemeColors::selection, SystemColors::accent));
        painter.drawRoundedRect(highlight, highlight.height() / 2, highlight.height() / 2);
    }
}

} // namespace wf
