#include "operations/widgets/TransferGauges.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QEnterEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr int kSlideMs = 250;
constexpr double kRingLine = 2.5;
constexpr int kRingGlyph = 11;
constexpr int kTrackHeight = 3;
constexpr int kTrackGap = 3;
constexpr double kMinimumFill = 3;
/// The spinner's turn in 30 steps a second.
constexpr double kDegreesPerStep = 12;

/// A linear animation of a fraction that calls `step` with each value.
QVariantAnimation *linearSlide(QObject *owner, std::function<void(double)> step)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(kSlideMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step = std::move(step)](const QVariant &value) { step(value.toDouble()); });
    return animation;
}

/// Moves a shown fraction toward `progress` (clamped to 0…1): sliding while the widget is on
/// screen, at once while it is not, so that a row made with its progress does not grow in.
void retarget(QWidget *owner, QVariantAnimation *animation, double &target, double &shown, double progress)
{
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == target)
        return;
    target = progress;
    if (owner->isVisible()) {
        animation->stop();
        animation->setStartValue(shown);
        animation->setEndValue(progress);
        animation->start();
    } else {
        shown = progress;
        owner->update();
    }
}

} // namespace

SmallSpinner::SmallSpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    m_turn->setEasingCurve(QEasingCurve::Linear);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The arc moves in whole steps: each repaint of this small widget repaints the
        // translucent island and the pane under it, on the thread that also runs the servers'
        // transfers, and a frame for every tick of the animation clock held up a run of many
        // small files.
        const double stepped = std::floor(value.toDouble() / kDegreesPerStep) * kDegreesPerStep;
        if (stepped == m_angle)
            return;
        m_angle = stepped;
        update();
    });
    m_turn->start();
}

void SmallSpinner::setColor(std::function<QColor()> color)
{
    m_color = std::move(color);
    update();
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color ? m_color() : ControlColors::secondary(), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // A three-quarter arc, turned clockwise as the angle grows.
    painter.drawArc(box, int((90 - m_angle) * 16), -270 * 16);
}

ProgressTrack::ProgressTrack(QWidget *parent)
    : QWidget(parent)
    , m_slide(linearSlide(this, [this](double value) {
        m_shown = value;
        update();
    }))
{
    setFixedHeight(kTrackGap + kTrackHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double ProgressTrack::progressOf(const FileTransferOperation &operation)
{
    qint64 total = 0;
    qint64 done = 0;
    for (const FileTransferItem &item : operation.items) {
        total += item.totalBytes;
        done += item.bytesTransferred;
    }
    if (total <= 0)
        return 0;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

void ProgressTrack::setProgress(double progress)
{
    retarget(this, m_slide, m_target, m_shown, progress);
}

void ProgressTrack::setPaused(bool paused)
{
    m_paused = paused;
    update();
}

double ProgressTrack::fillWidth() const
{
    return std::max(m_target * width(), kMinimumFill);
}

void ProgressTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, kTrackGap, width(), kTrackHeight);
    const double radius = kTrackHeight / 2.0;
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(m_paused ? ControlColors::secondary() : ControlColors::accent());
    painter.drawRoundedRect(QRectF(0, kTrackGap, std::max(m_shown * width(), kMinimumFill), kTrackHeight), radius,
                            radius);
}

TransferRing::TransferRing(const QString &symbol, const QColor &tint, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_sweep(linearSlide(this, [this](double value) {
        m_shown = value;
        update();
    }))
    , m_spinner(new SmallSpinner(this))
{
    setFixedSize(kSize, kSize);
    m_spinner->move((kSize - SmallSpinner::kSize) / 2, (kSize - SmallSpinner::kSize) / 2);
    m_spinner->hide();
}

void TransferRing::setProgress(double progress)
{
    retarget(this, m_sweep, m_target, m_shown, progress);
}

void TransferRing::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    m_spinner->setVisible(indeterminate);
    update();
}

void TransferRing::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void TransferRing::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void TransferRing::paintEvent(QPaintEvent *)
{
    if (m_indeterminate)
        return; // the spinner alone
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kRingLine / 2, kRingLine / 2, -kRingLine / 2, -kRingLine / 2);
    QPen track(ControlColors::withOpacity(m_tint, 0.22), kRingLine);
    track.setCapStyle(Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(box);
    if (m_shown > 0) {
        QPen arc(m_tint, kRingLine);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        if (m_shown >= 1)
            painter.drawEllipse(box);
        else
            painter.drawArc(box, 90 * 16, -int(std::lround(m_shown * 360 * 16)));
    }
    const double at = (kSize - kRingGlyph) / 2.0;
    painter.drawPixmap(QPointF(at, at), symbolPixmap(m_symbol, kRingGlyph, m_tint, devicePixelRatioF()));
}

IslandCircleButton::IslandCircleButton(const QString &symbol, const QString &help, std::optional<QColor> tint,
                                       QWidget *parent)
    : RoundButton(parent)
    , m_symbol(symbol)
    , m_tint(std::move(tint))
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::ArrowCursor);
    setToolTip(help);
    setAccessibleName(help);
    followTheme(this);
}

QColor IslandCircleButton::textColor()
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->text;
    return SystemColors::text.in(ControlColors::scheme());
}

QColor IslandCircleButton::fillColor() const
{
    return ControlColors::withOpacity(textColor(), isHovered() ? 0.16 : 0.08);
}

QColor IslandCircleButton::symbolColor() const
{
    return m_tint.value_or(textColor());
}




void IslandCircleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(QRectF(rect()));
    const double at = (kSize - kRingGlyph) / 2.0;
    painter.drawPixmap(QPointF(at, at), symbolPixmap(m_symbol, kRingGlyph, symbolColor(), devicePixelRatioF()));
}

} // namespace wf
