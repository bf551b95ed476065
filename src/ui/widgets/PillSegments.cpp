/*
 * Builds a row of exclusive choices with a highlight that slides to the chosen one. A click emits
 * picked() with the option's value, and an arrow key gets there by moving the focus to the next
 * enabled segment and clicking it. The stored selection, the tab stop and the highlight follow
 * once setSelection() is called with a new value. Options and segments are parallel lists matched
 * by index. Layout, show and resize events place the highlight without a slide, since the
 * segments' rectangles may have changed.
 */
#include "ui/widgets/PillSegments.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kSymbolSize = 9;
constexpr int kSymbolGap = 4;
constexpr qreal kLabelPixels = 12;

} // namespace

ChoiceButton::ChoiceButton(QWidget *parent)
    : QRadioButton(parent)
{
    // Exclusive, so that assistive tools read a radio button; what is checked is the owner's.
    setAutoExclusive(true);
    setCheckable(true);
}

void ChoiceButton::setChosen(bool chosen)
{
    if (isChecked() == chosen)
        return;
    // An exclusive button refuses to be unchecked while it is the checked one.
    setAutoExclusive(false);
    // With exclusivity off, checking this button leaves its siblings as they are, so the owner has
    // to call this on each button of the row, as follow() does.
    setChecked(chosen);
    setAutoExclusive(true);
}

bool ChoiceButton::hitButton(const QPoint &position) const
{
    // The whole rectangle takes clicks, where QRadioButton itself asks the style for the area of
    // its indicator and label.
    return rect().contains(position);
}

// Left and Up step back, Right and Down forward. In a right-to-left layout Left and Right swap,
// while Up and Down keep their sense. Arrow keys do not reach the base class, which would move the
// focus by its own rules.
void ChoiceButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        Q_EMIT stepRequested(layoutDirection() == Qt::RightToLeft && event->key() == Qt::Key_Left ? 1 : -1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        Q_EMIT stepRequested(layoutDirection() == Qt::RightToLeft && event->key() == Qt::Key_Right ? -1 : 1);
        return;
    default:
        QRadioButton::keyPressEvent(event);
    }
}

// Leaves the row a single tab stop: the checked choice if it is enabled, else the first enabled
// one. With the first of three checked but disabled, the stop is the second. The others keep click
// focus and are reached by arrow keys. If no choice is enabled, there is no stop.
void setChoiceTabStop(const QList<ChoiceButton *> &choices)
{
    ChoiceButton *stop = nullptr;
    for (ChoiceButton *choice : choices) {
        if (choice->isChecked() && choice->isEnabled())
            stop = choice;
    }
    for (ChoiceButton *choice : choices) {
        if (!stop && choice->isEnabled())
            stop = choice;
    }
    for (ChoiceButton *choice : choices)
        choice->setFocusPolicy(choice == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Finds the next enabled choice in the direction of step, going round at the ends. The result is
// null if from is not in the list or no other choice is enabled; from itself is not offered.
ChoiceButton *choiceStep(const QList<ChoiceButton *> &choices, ChoiceButton *from, int step)
{
    const qsizetype count = choices.size();
    const qsizetype start = choices.indexOf(from);
    if (start < 0 || count < 2)
        return nullptr;
    for (qsizetype moved = 1; moved < count; ++moved) {
        // C++ keeps the sign of the dividend in a remainder, hence the added count: from index 0
        // of 4 with step -1, -1 % 4 is -1, plus 4 is 3, the last choice.
        ChoiceButton *candidate = choices.at(((start + moved * step) % count + count) % count);
        if (candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

void stepChoice(const QList<ChoiceButton *> &choices, ChoiceButton *from, int step)
{
    if (ChoiceButton *next = choiceStep(choices, from, step)) {
        next->setFocus(Qt::TabFocusReason);
        // click() emits clicked() as the mouse would, so a step picks the choice as well as
        // focusing it.
        next->click();
    }
}

void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    // The caller may have lowered the opacity for its own content; the ring is drawn in full
    // regardless.
    painter.setOpacity(1);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.8), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Half the 1.5 pen, so that the stroke stays within rect.
    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    painter.restore();
}

SlidingHighlight::SlidingHighlight(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(kMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_rect = value.toRectF();
        m_owner->update();
    });
}

void SlidingHighlight::moveTo(const std::optional<QRectF> &target, bool animate)
{
    // Returns before stop(), so a layout or resize event that leaves the target where it was does
    // not cut a running slide short.
    if (m_target == target && target)
        return;
    m_target = target;
    m_animation->stop();
    // Without a place to start from or to go to, or with the owner hidden, there is nothing to
    // slide: the highlight jumps, or goes away when the target is empty.
    if (!target || !m_rect || !animate || !m_owner->isVisible()) {
        m_rect = target;
        m_owner->update();
        return;
    }
    // m_rect is where the highlight is drawn now, so a target that changes mid-slide is approached
    // from there.
    m_animation->setStartValue(*m_rect);
    m_animation->setEndValue(*target);
    m_animation->start();
}

bool SlidingHighlight::isSliding() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

PillSegment::PillSegment(const PillSegments::Option &option, QWidget *parent)
    : ChoiceButton(parent)
    , m_option(option)
{
    setText(option.label);
    setEnabled(option.enabled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QColor PillSegment::labelColor() const
{
    return isChecked() ? ControlColors::primary() : ControlColors::secondary();
}

QFont PillSegment::labelFont() const
{
    return controlFont(kLabelPixels, isChecked() ? QFont::DemiBold : QFont::Normal);
}

QSize PillSegment::sizeHint() const
{
    // Measured in the chosen weight, so that choosing never changes the width.
    const int label = QFontMetrics(controlFont(kLabelPixels, QFont::DemiBold)).horizontalAdvance(m_option.label);
    const int symbol = m_option.symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
    return {PillSegments::kSidePadding * 2 + symbol + label, PillSegments::kHeight};
}

void PillSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QColor color = labelColor();
    // Symbol and label start at the left padding and are not centred. An unchosen label, drawn in
    // the lighter weight, leaves the spare room of the measured width on its right.
    int x = PillSegments::kSidePadding;
    if (!m_option.symbol.isEmpty()) {
        const QPixmap symbol = symbolPixmap(m_option.symbol, kSymbolSize, color, devicePixelRatioF(), true);
        painter.drawPixmap(QPointF(x, (height() - kSymbolSize) / 2.0), symbol);
        x += kSymbolSize + kSymbolGap;
    }
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_option.label);
    if (hasFocus())
        paintFocusRing(painter, rect(), height() / 2.0);
}

PillSegments::PillSegments(QList<Option> options, QVariant selection, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selection(std::move(selection))
    , m_highlight(new SlidingHighlight(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::Grouping);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    for (const Option &option : m_options) {
        // Segments are added in the order of the options, as follow() and chosenRect() pair the
        // two lists by index.
        auto *segment = new PillSegment(option, this);
        m_segments << segment;
        row->addWidget(segment, 0, Qt::AlignVCenter);
        connect(segment, &QAbstractButton::clicked, this, [this, value = option.value] { Q_EMIT picked(value); });
        connect(segment, &ChoiceButton::stepRequested, this, [this, segment](int step) { stepChoice(m_segments, segment, step); });
    }
    followTheme(this);
    // The layout has not run yet: this settles the checked states and the tab stop, and the
    // highlight gets its proper rectangle with a later layout, show or resize event.
    follow(false);
}

void PillSegments::setSelection(const QVariant &value)
{
    if (m_selection == value)
        return;
    m_selection = value;
    follow(true);
}

// The checked states come first because setChoiceTabStop() reads them. A selection that matches no
// option unchecks every segment, removes the highlight and puts the tab stop on the first enabled
// segment.
void PillSegments::follow(bool animate)
{
    for (qsizetype at = 0; at < m_segments.size(); ++at)
        m_segments.at(at)->setChosen(m_options.at(at).value == m_selection);
    setChoiceTabStop(m_segments);
    m_highlight->moveTo(chosenRect(), animate);
}

std::optional<QRectF> PillSegments::chosenRect() const
{
    for (qsizetype at = 0; at < m_segments.size(); ++at) {
        if (m_options.at(at).value == m_selection)
            return QRectF(m_segments.at(at)->geometry());
    }
    return std::nullopt;
}

QSize PillSegments::sizeHint() const
{
    int width = kPadding * 2;
    for (ChoiceButton *segment : m_segments)
        width += segment->sizeHint().width();
    // The lower bound is for an empty row, where size() - 1 would be -1 and take one spacing off
    // the width.
    width += kSpacing * std::max<qsizetype>(0, m_segments.size() - 1);
    return {width, kHeight + kPadding * 2};
}

void PillSegments::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_highlight->moveTo(chosenRect(), false);
}

bool PillSegments::event(QEvent *event)
{
    // The segments' places are known once the layout ran.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        const bool handled = QWidget::event(event);
        // Not animated: the highlight goes along with its segment at once, and sliding is kept for
        // a new selection.
        m_highlight->moveTo(chosenRect(), false);
        return handled;
    }
    return QWidget::event(event);
}

void PillSegments::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track lies under the highlight, and both lie under the segments, child widgets that
    // paint their labels on top.
    GlassChip{kTrackTint}.paint(painter, rect());
    if (const std::optional<QRectF> chosen = m_highlight->rect())
        GlassChip{highlightTint(ControlColors::scheme())}.paint(painter, *chosen);
}

} // namespace wf
