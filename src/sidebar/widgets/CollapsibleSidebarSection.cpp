/*
 * Builds a sidebar section from an optional header and a content widget, folds the content with a
 * fade, and takes drops that reorder sections or pin files. A click on the header only writes to
 * AppState; the change signal then leads back to applyCollapsed(), so the section follows the
 * app's state wherever a change began. A dragged header carries its section id as plain text. The
 * drop edge is kept in the shared SidebarSectionDragState, and an overlay above the rows reads it,
 * together with the section's pin flag, each time it paints.
 */
#include "sidebar/widgets/CollapsibleSidebarSection.h"

#include "app/AppState.h"
#include "sidebar/SidebarMetrics.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QMimeData>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kHeaderPaddingX = 10, kHeaderTop = 4, kHeaderBottom = 6, kHeaderSpacing = 4, kChevron = 8;
constexpr int kFadeMs = 120;
constexpr double kLineInset = 8, kLineHeight = 2, kLineRadius = 1.5, kRingWidth = 2, kRingRadius = 7;

double titleSize()
{
    switch (SidebarMetrics::shared().size()) {
    case SidebarIconSize::small: return 10;
    case SidebarIconSize::medium: return 11;
    case SidebarIconSize::large: return 12;
    }
    // Reached only for a value outside the enumerators above; it gives the medium size.
    return 11;
}

/// Draws what lies over a section's rows: the drop line and the pin ring.
class SectionOverlay : public QWidget
{
public:
    SectionOverlay(CollapsibleSidebarSection *section)
        : QWidget(section)
        , m_section(section)
    {
        // The overlay covers the whole section, so without this it would take the clicks meant for
        // the header and rows. The next attribute keeps it from filling its background over them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The section's height includes the gap below it, which the ring and the line must not
        // reach into.
        const double body = height() - CollapsibleSidebarSection::kGap;
        if (m_section->isPinTargeted()) {
            QPen pen(ControlColors::accent(), kRingWidth);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A stroke is centred on its path, so the rectangle is inset by half the pen: in a
            // section 200 wide it runs from 1 to 199 and the stroke covers 0 to 200.
            const double half = kRingWidth / 2;
            painter.drawRoundedRect(QRectF(half, half, width() - kRingWidth, body - kRingWidth), kRingRadius, kRingRadius);
        }
        const std::optional<SidebarRowDrop::Edge> edge = SidebarSectionDragState::shared().edge(m_section->id());
        if (!edge)
            return;
        // At the edge of the section's stack: the gap below lies outside it.
        const double top = *edge == SidebarRowDrop::Edge::top ? 0 : body - kLineHeight;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::accent());
        painter.drawRoundedRect(QRectF(kLineInset, top, width() - 2 * kLineInset, kLineHeight), kLineRadius, kLineRadius);
    }

private:
    CollapsibleSidebarSection *m_section;
};

} // namespace

// ---- Header ---------------------------------------------------------------------------------

SidebarSectionHeader::SidebarSectionHeader(QString id, const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_id(std::move(id))
    , m_fade(new QVariantAnimation(this))
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // The animated value is the chevron's opacity itself, so each step stores it and repaints.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_chevronOpacity = value.toDouble();
        update();
    });
    // The title's font size follows the sidebar size, which changes both the size hint and the
    // drawing.
    connect(&SidebarMetrics::shared(), &SidebarMetrics::sizeChanged, this, [this] {
        updateGeometry();
        update();
    });
    updateAccessibleName();
}

// Changes only what the header shows and announces. The state itself is in AppState and is pushed
// in here by applyCollapsed().
void SidebarSectionHeader::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    updateAccessibleName();
    update();
}

void SidebarSectionHeader::updateAccessibleName()
{
    const QString state = m_collapsed
                              //: Accessibility state for a collapsed sidebar section
                              ? tr("collapsed")
                              //: Accessibility state for an expanded sidebar section
                              : tr("expanded");
    setAccessibleName(text() + QStringLiteral(", ") + state);
}

// A title 60 wide and 14 high gives 20 + 60 + 4 + 8 = 92 by 4 + 14 + 6 = 24. paintEvent() uses the
// same font and constants, so the two have to change together.
QSize SidebarSectionHeader::sizeHint() const
{
    const QFontMetricsF metrics(controlFont(titleSize(), QFont::DemiBold));
    return QSize(int(std::ceil(2 * kHeaderPaddingX + metrics.horizontalAdvance(text()) + kHeaderSpacing + kChevron)),
                 int(std::ceil(kHeaderTop + std::max<double>(metrics.height(), kChevron) + kHeaderBottom)));
}

void SidebarSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = controlFont(titleSize(), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double lineTop = kHeaderTop;
    const double lineHeight = std::max<double>(metrics.height(), kChevron);
    // Capped so that the chevron always keeps its place after the text: a header 120 wide leaves
    // 120 - 20 - 4 - 8 = 88, and a longer title is elided to that.
    const double textWidth = std::min(metrics.horizontalAdvance(text()),
                                      double(width() - 2 * kHeaderPaddingX - kHeaderSpacing - kChevron));
    painter.setFont(font);
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRectF(kHeaderPaddingX, lineTop, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textWidth));
    if (m_chevronOpacity <= 0)
        return;
    const QPointF centre(kHeaderPaddingX + textWidth + kHeaderSpacing + kChevron / 2.0, lineTop + lineHeight / 2);
    painter.setOpacity(m_chevronOpacity);
    // The origin moves to the chevron's centre first, so the rotation turns it in place. It points
    // right when collapsed and, turned by 90 degrees, down when expanded.
    painter.translate(centre);
    painter.rotate(m_collapsed ? 0 : 90);
    painter.drawPixmap(QPointF(-kChevron / 2.0, -kChevron / 2.0),
                       symbolPixmap(QStringLiteral("chevron.right"), kChevron, ControlColors::tertiary(), devicePixelRatioF()));
}

// Starts from the current opacity, so a pointer that leaves halfway through the fade in sends it
// back from there without a jump.
void SidebarSectionHeader::fadeChevron(bool in)
{
    m_fade->stop();
    m_fade->setStartValue(m_chevronOpacity);
    m_fade->setEndValue(in ? 1.0 : 0.0);
    m_fade->start();
}

void SidebarSectionHeader::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    fadeChevron(true);
}

void SidebarSectionHeader::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    fadeChevron(false);
}

void SidebarSectionHeader::mousePressEvent(QMouseEvent *event)
{
    // Kept for two uses in mouseMoveEvent(): measuring how far the pointer has moved, and the spot
    // at which the drag picture hangs from it.
    m_pressPosition = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void SidebarSectionHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Below the system's drag distance, or without the left button, the move stays ordinary button
    // handling and the press can still become a click.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // The press becomes a drag of the section, not a click.
    setDown(false);
    // setMimeData() hands this object over to the drag, which deletes it.
    auto *data = new QMimeData;
    data->setText(m_id);
    QDrag drag(this);
    drag.setMimeData(data);
    drag.setPixmap(grab());
    drag.setHotSpot(m_pressPosition);
    // Blocks until the drag ends, and any drop on a section is handled inside this call. The
    // clearing below therefore comes after the drop and also runs for a cancelled drag.
    drag.exec(Qt::MoveAction);
    // Our drag is over wherever it ended: its line goes with it.
    SidebarSectionDragState::shared().clear();
}

// ---- Section --------------------------------------------------------------------------------

CollapsibleSidebarSection::CollapsibleSidebarSection(AppState &app, QString id, QString title, bool pinsFiles,
                                                     ReorderDrop onReorderDrop, const Content &content, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_id(std::move(id))
    , m_title(std::move(title))
    , m_pinsFiles(pinsFiles)
    , m_onReorderDrop(std::move(onReorderDrop))
{
    setObjectName(QStringLiteral("sidebarSection.") + m_id);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    // The gap to the next section is a margin inside this widget, which is why the overlay
    // subtracts it from the height.
    layout->setContentsMargins(0, 0, 0, kGap);
    layout->setSpacing(1);
    if (!m_title.isEmpty()) {
        m_header = new SidebarSectionHeader(m_id, m_title, this);
        connect(m_header, &QAbstractButton::clicked, this, &CollapsibleSidebarSection::toggle);
        layout->addWidget(m_header);
    }
    // dropProxy() reads m_id and m_onReorderDrop, both already set by the initializer list. If
    // there is no content function or it returns null, an empty widget takes its place, so the
    // rest of the class can use m_content without a check.
    m_content = content ? content(dropProxy()) : nullptr;
    if (!m_content)
        m_content = new QWidget(this);
    m_content->setParent(this);
    layout->addWidget(m_content);
    m_collapse = new QVariantAnimation(this);
    m_collapse->setDuration(kAnimationMs);
    m_collapse->setEasingCurve(QEasingCurve::OutCubic);
    // The value is the share of the content that shows: at 0.5, content with a height hint of 200
    // is limited to 100 and drawn at half opacity.
    connect(m_collapse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double shown = value.toDouble();
        if (m_opacity)
            m_opacity->setOpacity(shown);
        m_content->setMaximumHeight(int(std::ceil(shown * m_content->sizeHint().height())));
    });
    connect(m_collapse, &QVariantAnimation::finished, this, [this] {
        // The fade's effect lives only while it runs: effects nested in the column's own fade
        // would misplace what they draw.
        m_content->setGraphicsEffect(nullptr);
        // Taking the effect off the widget deletes it, so the pointer is cleared to make the next
        // run create a new one.
        m_opacity = nullptr;
        m_content->setVisible(!m_shownCollapsed);
        // The limit is lifted so that expanded content can grow later; collapsed content takes no
        // space because it is hidden.
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        // Qualified because the constructor's local variable `layout` hides the member function of
        // that name.
        QWidget::layout()->invalidate();
        updateGeometry();
    });
    m_overlay = new SectionOverlay(this);
    connect(&app, &AppState::collapsedSidebarSectionsChanged, this, [this] { applyCollapsed(true); });
    connect(&SidebarSectionDragState::shared(), &SidebarSectionDragState::targetChanged, m_overlay,
            qOverload<>(&QWidget::update));
    // The stored state is applied at once, so a new section appears folded or open without an
    // animation.
    applyCollapsed(false);
}

bool CollapsibleSidebarSection::isCollapsed() const
{
    return m_app.collapsedSidebarSections().contains(m_id);
}

// Asks about visibility relative to the section, so a hidden sidebar does not change the answer.
// While the content is folding it still counts as shown, until the animation finishes.
bool CollapsibleSidebarSection::showsContent() const
{
    return m_content->isVisibleTo(this);
}

// Touches no widget: the fold follows from the signal AppState sends when its set changes.
void CollapsibleSidebarSection::toggle()
{
    m_app.setSidebarSection(m_id, !isCollapsed());
}

void CollapsibleSidebarSection::applyCollapsed(bool animated)
{
    // A section without a header cannot be folded, whatever the set says.
    const bool collapsed = m_header && isCollapsed();
    if (m_header)
        m_header->setCollapsed(collapsed);
    // The signal covers the whole set, so this also runs when another section was folded; a
    // settled section whose state is unchanged stops here.
    if (collapsed == m_shownCollapsed && m_collapse->state() != QAbstractAnimation::Running)
        return;
    m_shownCollapsed = collapsed;
    m_collapse->stop();
    if (!animated) {
        m_content->setVisible(!collapsed);
        return;
    }
    // Needed in both directions: content that unfolds has to be visible from the first step, and
    // content that folds stays visible until the last.
    m_content->setVisible(true);
    // stop() does not emit finished(), so an interrupted run leaves its effect in place and the
    // next one reuses it.
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(m_opacity);
    }
    m_collapse->setStartValue(collapsed ? 1.0 : 0.0);
    m_collapse->setEndValue(collapsed ? 0.0 : 1.0);
    m_collapse->start();
}

// Gives the content what it needs to pass drags over its rows on to the section. The callbacks
// hold copies and a guarded pointer, so they can outlive the section, whose height then reads 0.
// Without a reorder callback there is no proxy.
std::optional<SectionDropProxy> CollapsibleSidebarSection::dropProxy()
{
    if (!m_onReorderDrop)
        return std::nullopt;
    const QPointer<CollapsibleSidebarSection> self(this);
    const QString id = m_id;
    const ReorderDrop reorder = m_onReorderDrop;
    return SectionDropProxy{
        QStringLiteral("sidebarSection.") + id,
        [self] { return self ? double(self->height()) : 0.0; },
        [id](std::optional<SidebarRowDrop::Edge> edge) { SidebarSectionDragState::shared().setTarget(id, edge); },
        [id, reorder](const QString &dragged, bool after) {
            // Text can be dragged in from anywhere, so only a known section id counts, and a
            // section dropped on itself changes nothing.
            if (dragged != id && isKnownSectionID(dragged))
                reorder(dragged, after);
        },
    };
}

// Built anew for each event, so it carries the current height. It points at m_pinTargeted and is
// meant to last only for the event; the flag and the shared edge carry the state from one event to
// the next.
SectionReorderDrop CollapsibleSidebarSection::reorderDrop()
{
    SectionReorderDrop drop;
    drop.sectionID = m_id;
    drop.height = height();
    const QString id = m_id;
    drop.setEdge = [id](std::optional<SidebarRowDrop::Edge> edge) { SidebarSectionDragState::shared().setTarget(id, edge); };
    drop.perform = m_onReorderDrop;
    drop.pinsFiles = m_pinsFiles;
    drop.pinTargeted = &m_pinTargeted;
    return drop;
}

// The overlay is not in the layout, so it is resized here by hand and raised above the header and
// content.
void CollapsibleSidebarSection::resizeEvent(QResizeEvent *)
{
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void CollapsibleSidebarSection::dragEnterEvent(QDragEnterEvent *event)
{
    SectionReorderDrop drop = reorderDrop();
    if (!event->mimeData() || !drop.validate(*event->mimeData())) {
        event->ignore();
        return;
    }
    drop.entered(*event->mimeData(), event->position().y());
    event->setDropAction(drop.updated(*event->mimeData(), event->position().y()));
    event->accept();
    // The pin flag is a plain bool that sends no signal, so the overlay is repainted here; a
    // changed edge reaches it through targetChanged.
    m_overlay->update();
}

void CollapsibleSidebarSection::dragMoveEvent(QDragMoveEvent *event)
{
    SectionReorderDrop drop = reorderDrop();
    if (!event->mimeData() || !drop.validate(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(drop.updated(*event->mimeData(), event->position().y()));
    event->accept();
    m_overlay->update();
}

void CollapsibleSidebarSection::dragLeaveEvent(QDragLeaveEvent *)
{
    // No data comes with a leave event, so nothing is validated before the target state is left.
    reorderDrop().exited();
    m_overlay->update();
}

void CollapsibleSidebarSection::dropEvent(QDropEvent *event)
{
    SectionReorderDrop drop = reorderDrop();
    // The order matters: performDrop() runs only for data that is present and valid, and its own
    // result decides whether the drop is accepted.
    const bool taken = event->mimeData() && drop.validate(*event->mimeData()) && drop.performDrop(*event->mimeData(), event->position().y());
    m_overlay->update();
    if (!taken) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace wf
