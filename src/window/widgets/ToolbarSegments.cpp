#include "window/widgets/ToolbarSegments.h"

#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "model/locations/VirtualLocations.h"
#include "share/ShareLinkService.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

constexpr int kSymbolOnly = 13;
constexpr int kLabelled = 12;
constexpr int kPadding = 11;
constexpr int kIconTextGap = 5;

QFont labelFont()
{
    return controlFont(kLabelled, QFont::DemiBold);
}

qreal discEasing(qreal progress)
{
    if (progress >= 1)
        return 1;
    return CapsuleSegments::springProgress(progress * ToolbarSegmentedControl::kSlideMilliseconds / 1000.0,
                                           ToolbarSegmentedControl::kSpringResponse, ToolbarSegmentedControl::kSpringDamping);
}

} // namespace

ToolbarSegment::ToolbarSegment(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_title(title)
{
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    // One of the row is chosen at a time: read as a radio button, checked while selected.
    setAccessibleRole(this, QAccessible::RadioButton);
    setFixedSize(sizeHint());
    prepareSymbol(symbol, title.isEmpty() ? kSymbolOnly : kLabelled, devicePixelRatioF());
    // The title is drawn, not the button's text: a screen reader is told it here.
    if (!title.isEmpty())
        setAccessibleName(title);
}

void ToolbarSegment::setSelected(bool selected)
{
    // setChecked repaints the segment.
    setChecked(selected);
}

void ToolbarSegment::nextCheckState()
{
    // Only the control's selection checks a segment: a click on the chosen one keeps it chosen,
    // and a click whose choice the pane refuses leaves the old one checked.
}

QColor ToolbarSegment::foreground() const
{
    return isChecked() ? ControlColors::onAccent() : ControlColors::withOpacity(ControlColors::primary(), 0.8);
}

QSize ToolbarSegment::sizeHint() const
{
    if (m_title.isEmpty())
        return {kHeight, kHeight};
    const int text = QFontMetrics(labelFont()).horizontalAdvance(m_title);
    return {kPadding + kLabelled + kIconTextGap + text + kPadding, kHeight};
}

bool ToolbarSegment::hitButton(const QPoint &pos) const
{
    // The circle or capsule is where it takes clicks.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return shape.contains(pos);
}

void ToolbarSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = foreground();
    const double ratio = devicePixelRatioF();
    if (m_title.isEmpty()) {
        painter.drawPixmap(QPointF((width() - kSymbolOnly) / 2.0, (height() - kSymbolOnly) / 2.0),
                           symbolPixmap(m_symbol, kSymbolOnly, color, ratio));
        return;
    }
    painter.drawPixmap(QPointF(kPadding, (height() - kLabelled) / 2.0), symbolPixmap(m_symbol, kLabelled, color, ratio));
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRect(kPadding + kLabelled + kIconTextGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

ToolbarSegmentedControl::ToolbarSegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(kSlideMilliseconds);
    QEasingCurve curve;
    curve.setCustomType(discEasing);
    m_slide.setEasingCurve(curve);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_disc = value.toRectF();
        update();
    });
    connect(&m_slide, &QAbstractAnimation::finished, this, [this] {
        m_disc = targetRect();
        update();
    });
}

ToolbarSegment *ToolbarSegmentedControl::addSegment(const QString &symbol, const QString &title)
{
    auto *segment = new ToolbarSegment(symbol, title, this);
    layout()->addWidget(segment);
    m_segments << segment;
    return segment;
}

ToolbarSegment *ToolbarSegmentedControl::selectedSegment() const
{
    for (ToolbarSegment *segment : m_segments) {
        if (segment->isSelected())
            return segment;
    }
    return nullptr;
}

QRectF ToolbarSegmentedControl::targetRect() const
{
    const ToolbarSegment *segment = selectedSegment();
    return segment ? QRectF(segment->geometry()) : QRectF();
}

void ToolbarSegmentedControl::select(int index, bool animated)
{
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setSelected(i == index);
    const QRectF to = targetRect();
    m_slide.stop();
    if (animated && !m_disc.isNull() && !to.isNull() && to != m_disc && isVisible()) {
        m_slide.setStartValue(m_disc);
        m_slide.setEndValue(to);
        m_slide.start();
        return;
    }
    m_disc = to;
    update();
}

void ToolbarSegmentedControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isSliding())
        m_disc = targetRect();
}

void ToolbarSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassChip{.tint = 0.1}.paint(painter, rect());
    if (m_disc.isNull())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::selection());
    painter.drawRoundedRect(m_disc, m_disc.height() / 2, m_disc.height() / 2);
}

ViewModeControl::ViewModeControl(BrowserState *state, QWidget *parent)
    : ToolbarSegmentedControl(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("toolbar.viewModes"));
    const bool network = state && isNetworkPageLocation(state->currentURL());
    static constexpr auto all = allCases<ViewMode>();
    m_modes = network ? QList<ViewMode>{ViewMode::grid, ViewMode::list} : QList<ViewMode>(all.begin(), all.end());
    for (const ViewMode mode : std::as_const(m_modes)) {
        ToolbarSegment *segment = addSegment(symbolFor(mode), QString());
        segment->setObjectName(QStringLiteral("view.") + rawValue(mode));
        segment->setToolTip(title(mode));
        segment->setAccessibleName(title(mode));
        connect(segment, &QAbstractButton::clicked, this, [this, mode] {
            if (m_state)
                m_state->chooseViewMode(mode);
        });
    }
    if (state) {
        connect(state, &BrowserState::viewModeChanged, this, [this] { follow(true); });
        connect(state, &BrowserState::currentURLChanged, this, [this] { follow(false); });
    }
    follow(false);
}

QString ViewModeControl::symbolFor(ViewMode mode)
{
    switch (mode) {
    case ViewMode::grid:
        return QStringLiteral("square.grid.2x2");
    case ViewMode::list:
        return QStringLiteral("list.bullet");
    case ViewMode::columns:
        return QStringLiteral("rectangle.split.3x1");
    case ViewMode::gallery:
        return QStringLiteral("squares.below.rectangle");
    }
    return {};
}

ViewMode ViewModeControl::effectiveMode() const
{
    const ViewMode mode = m_state ? m_state->viewMode() : ViewMode::grid;
    return m_modes.contains(mode) ? mode : ViewMode::grid;
}

void ViewModeControl::follow(bool animated)
{
    select(int(m_modes.indexOf(effectiveMode())), animated);
    // The links page lays out its own list: a mode chosen there would change nothing seen.
    setEnabled(!m_state || standardizedPath(m_state->currentURL()) != ShareLinkService::pageURL().path());
}

FreeUpSpaceSwitch::FreeUpSpaceSwitch(BrowserState *state, QWidget *parent)
    : ToolbarSegmentedControl(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("toolbar.freeUpSpace"));
    //: Free Up Space toolbar: show the suggestions
    ToolbarSegment *suggestions = addSegment(QStringLiteral("list.bullet"), tr("Suggestions"));
    //: Free Up Space toolbar: show the disk map
    ToolbarSegment *map = addSegment(QStringLiteral("square.grid.3x3.square"), tr("Disk map"));
    suggestions->setObjectName(QStringLiteral("freeUpSpace.suggestions"));
    map->setObjectName(QStringLiteral("freeUpSpace.diskMap"));
    for (ToolbarSegment *segment : {suggestions, map}) {
        const bool value = segment == map;
        connect(segment, &QAbstractButton::clicked, this, [this, value] {
            if (m_state)
                m_state->setShowsDiskMap(value);
        });
    }
    if (state)
        connect(state, &BrowserState::showsDiskMapChanged, this, [this] { follow(true); });
    follow(false);
}

void FreeUpSpaceSwitch::follow(bool animated)
{
    select(m_state && m_state->showsDiskMap() ? 1 : 0, animated);
}

} // namespace wf
