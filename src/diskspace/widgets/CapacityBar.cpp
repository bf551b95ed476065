#include "diskspace/widgets/CapacityBar.h"

#include "diskspace/CapacityGeometry.h"
#include "diskspace/widgets/SegmentFill.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {

using Segment = DiskSpaceService::Segment;

constexpr int kGlideMs = 250;

} // namespace

CapacityBar::CapacityBar(int height, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("capacityBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    // Read, not used: reachable by Tab so that a screen reader comes to its description.
    setFocusPolicy(Qt::TabFocus);
    // A screen reader reads it as the chart of the disk's parts it is, not as a filler.
    setAccessibleRole(this, QAccessible::Chart);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kGlideMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_from.clear();
        update();
    });
    // Still sorting and Available take the theme's colours.
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void CapacityBar::setSegments(const QList<Segment> &segments)
{
    if (segments == m_segments)
        return;
    // A glide starts from where the bar stands now, also when a glide is under way.
    m_from = shownSegments();
    // The first fill glides in from a bar that is all Available.
    if (m_from.isEmpty() && !segments.isEmpty())
        m_from = {Segment{Segment::Kind::available, capacityTotal(segments)}};
    m_segments = segments;
    setAccessibleName(spokenText(segments));
    m_animation->stop();
    if (isVisible() && !m_from.isEmpty())
        m_animation->start();
    else
        m_from.clear();
    update();
}

bool CapacityBar::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QString CapacityBar::spokenText(const QList<Segment> &segments)
{
    QStringList parts;
    for (const Segment &segment : segments)
        parts << SegmentFill::spokenLabel(segment.kind) + u' ' + platform::formattedByteCount(segment.bytes);
    return parts.join(QStringLiteral(", "));
}

QSize CapacityBar::sizeHint() const
{
    return {200, m_height};
}

QSize CapacityBar::minimumSizeHint() const
{
    return {0, m_height};
}

QList<Segment> CapacityBar::shownSegments() const
{
    if (m_from.isEmpty() || !isAnimating())
        return m_segments;
    // Kinds are the segments' identity: a kind that comes grows from nothing, one that goes
    // shrinks to nothing, in the new list's order followed by the ones leaving.
    const double t = m_animation->currentValue().toDouble();
    const auto bytesIn = [](const QList<Segment> &list, Segment::Kind kind) -> qint64 {
        for (const Segment &segment : list)
            if (segment.kind == kind)
                return segment.bytes;
        return 0;
    };
    QList<Segment> shown;
    for (const Segment &segment : m_segments) {
        const double from = double(bytesIn(m_from, segment.kind));
        shown << Segment{segment.kind, qint64(from + (double(segment.bytes) - from) * t)};
    }
    for (const Segment &segment : m_from) {
        bool kept = false;
        for (const Segment &now : m_segments)
            kept = kept || now.kind == segment.kind;
        if (!kept)
            shown << Segment{segment.kind, qint64(double(segment.bytes) * (1.0 - t))};
    }
    return shown;
}

void CapacityBar::paintEvent(QPaintEvent *)
{
    const QList<Segment> shown = shownSegments();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal h = m_height;
    const QRectF bar(bounds.left(), bounds.top() + (bounds.height() - h) / 2, bounds.width(), h);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, h / 2, h / 2);
    painter.save();
    painter.setClipPath(capsule);
    const QList<qreal> widths = capacitySegmentWidths(shown, bar.width());
    qreal x = bar.left();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (widths[i] > 0)
            SegmentFill::paint(painter, QRectF(x, bar.top(), widths[i], h), shown[i].kind);
        x += widths[i] + kCapacitySegmentGap;
    }
    painter.restore();
    if (hasFocus() && m_keyboardFocus) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(themedColor(&ThemeColors::accent, SystemColors::accent), 2));
        painter.drawRoundedRect(bar.adjusted(1, 1, -1, -1), h / 2 - 1, h / 2 - 1);
    }
}

void CapacityBar::focusInEvent(QFocusEvent *event)
{
    // The ring marks where Tab went, not a window that merely became active.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void CapacityBar::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
    update();
}

bool CapacityBar::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    return QWidget::event(event);
}

} // namespace wf
